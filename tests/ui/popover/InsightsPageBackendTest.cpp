// The Insights page's loading through the real insight engine and AI client against
// the backend double's "ai-insights" function: the page asks for several insights at
// once, the client lets one request leave a second, and every one is answered.
#include "FakeFocusEngine.h"
#include "insights/AIFixture.h"
#include "insights/InsightSessions.h"

#include "insights/AIInsightEngine.h"
#include "insights/InsightCache.h"
#include "ui/popover/InsightsPageModel.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

class InsightsPageBackend : public AIFixture
{
protected:
    InsightsPageBackend()
    {
        // Each type its own headline and fingerprint, so none is a repeat.
        reply = [](const BackendDouble::Call &call) {
            const QString type =
                call.payload.toObject().value(QStringLiteral("insightType")).toString(QStringLiteral("none"));
            return HttpResponse::json(200, insightReply(QStringLiteral("About ") + type, type));
        };
        QList<FocusSession> sessions;
        for (int day = 1; day <= 7; ++day)
            sessions << insightSession(calendarDaysBefore(clock.now(), day), 3600, FocusLevel::deep2, 600);
        focus.setSessionHistory(sessions);
    }

    std::unique_ptr<InsightsPageModel> makeModel()
    {
        return std::make_unique<InsightsPageModel>(
            InsightsPageModel::Services{clock, scheduler, &cache,
                                        [this] {
                                            return std::make_unique<AIInsightEngine>(
                                                makeService(), AIInsightEngine::Services{clock, scheduler, cache});
                                        }},
            &focus);
    }

    InsightCache cache{env.defaults(), clock};
    FakeFocusEngine focus;
};

TEST_F(InsightsPageBackend, QueuedRequestsWaitTheirTurnAndAllComplete)
{
    const auto model = makeModel();
    model->loadInsights();

    // Looking ahead, the patterns and five weekly types: seven requests asked at once.
    constexpr int kRequests = 7;
    for (int sent = 1; sent <= kRequests; ++sent) {
        if (sent > 1)
            scheduler.advance(1);
        ASSERT_TRUE(spinUntil([&] { return arrivals.size() >= sent; })) << "request " << sent << " never left";
        settle();
    }
    ASSERT_TRUE(spinUntil([&] { return !model->isGeneratingWeeklyInsights(); }));
    settle();

    ASSERT_EQ(arrivals.size(), kRequests);
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(secondsBetween(arrivals[i - 1], arrivals[i]), 1.0) << "request " << i + 1 << " came too soon";
    EXPECT_EQ(model->cachedWeeklyInsights().size(), 5) << "no type failed for the throttle";
    ASSERT_TRUE(cache.cachedWeeklyStructuredInsights());
    EXPECT_EQ(cache.cachedWeeklyStructuredInsights()->size(), 5);
    ASSERT_TRUE(cache.cachedLookingAhead());
    EXPECT_TRUE(cache.cachedLookingAhead()->startsWith(QStringLiteral("About none\n\n")));
    ASSERT_TRUE(cache.cachedObservedPatterns());
    EXPECT_EQ(cache.cachedObservedPatterns()->size(), 1);
}

TEST_F(InsightsPageBackend, APageThatGoesWhileItsRequestsWaitStoresNothing)
{
    // Answers wait until the page has gone, however quickly the double would reply.
    backend.http().hold();
    auto model = makeModel();
    model->loadInsights();
    ASSERT_TRUE(spinUntil([&] { return arrivals.size() >= 1; }));
    model.reset(); // the popover goes with its engine and client
    scheduler.advance(10);
    settle();
    settle();
    EXPECT_FALSE(cache.cachedLookingAhead());
    EXPECT_FALSE(cache.cachedObservedPatterns());
    EXPECT_FALSE(cache.cachedWeeklyStructuredInsights());
}

} // namespace
