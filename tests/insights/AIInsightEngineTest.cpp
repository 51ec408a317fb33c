/*
 * Tests the AI insight engine, mostly through the fixture's backend double. Each `Engine` test
 * builds its own engine over the fixture's clock, manual scheduler and an `InsightCache`, and the
 * double answers every "ai-insights" call with a headline "About <type>" whose fingerprint pattern
 * type is that type. Single requests are checked for what they send and when they give no insight.
 * Weekly runs are driven by hand: the scheduler is advanced one second per throttled request, and
 * the tests check when the one completion fires, which answers it keeps, and what the cache
 * accepts.
 */
#include "AIFixture.h"
#include "InsightSessions.h"

#include "insights/AIInsightEngine.h"
#include "insights/InsightCache.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The five types a weekly run always asks for, in the order requests are sent and results are
// listed; "location" can only be added after them.
const QStringList kFixedTypes{QStringLiteral("app_sabotage"), QStringLiteral("time_window"),
                              QStringLiteral("session_quality"), QStringLiteral("weekly_momentum"),
                              QStringLiteral("behavioral_patterns")};

// A 30-minute deep2 session at a fixed morning whose app breakdown, primary category and primary
// app are chosen by the caller.
FocusSession categorized(AppCategory category, QMap<QString, double> apps,
                         std::optional<QString> primaryApp = std::nullopt)
{
    FocusSession s = withApps(insightSession(localTime(2026, 3, 9, 9), 1800, FocusLevel::deep2, 300), std::move(apps));
    s.primaryCategory = category;
    s.primaryApp = std::move(primaryApp);
    return s;
}

// What a weekly run's completion received, and how often it ran.
struct WeeklyReceived
{
    // Counted separately from `result` so a test can catch a second report, which would only
    // overwrite `result`.
    int calls = 0;
    std::optional<WeeklyHeadlines> result;
};

// Because the reply names the requested type, every answer can be matched to the request that
// caused it.
class Engine : public AIFixture
{
protected:
    Engine()
    {
        // Each type gets its own headline and fingerprint.
        reply = [](const BackendDouble::Call &call) {
            // A request without an "insightType" key is answered with the type "none", so its
            // headline is "About none".
            const QString type =
                call.payload.toObject().value(QStringLiteral("insightType")).toString(QStringLiteral("none"));
            return HttpResponse::json(200, insightReply(QStringLiteral("About ") + type, type));
        };
    }

    // Passing no service gives an engine without a client, which the tests expect to answer at
    // once with nothing.
    std::unique_ptr<AIInsightEngine> makeEngine(bool withClient = true)
    {
        return std::make_unique<AIInsightEngine>(withClient ? makeService() : nullptr,
                                                 AIInsightEngine::Services{clock, scheduler, cache});
    }

    // Held by shared pointer and captured by value, so the completion can write to it even if it
    // runs after the engine is gone.
    std::shared_ptr<WeeklyReceived> startWeekly(AIInsightEngine &engine, const QList<FocusSession> &sessions = {})
    {
        auto received = std::make_shared<WeeklyReceived>();
        engine.generateWeeklyHeadlines(sessions, {}, [received](WeeklyHeadlines result) {
            ++received->calls;
            received->result = std::move(result);
        });
        return received;
    }

    WeeklyHeadlines awaitWeekly(const std::shared_ptr<WeeklyReceived> &received)
    {
        EXPECT_TRUE(spinUntil([&] { return received->result.has_value(); })) << "the run never reported";
        // Runs the queued events once more after the result appears, so a second report would be
        // caught by the count check below.
        settle();
        EXPECT_EQ(received->calls, 1);
        return received->result.value_or(WeeklyHeadlines{});
    }

    // Lets the throttle send one request a second until `count` have been answered
    // and handed to the run.
    void answerRequests(AIInsightEngine &engine, int count)
    {
        // Requests already answered in earlier calls are skipped, so calls can be chained: 4 and
        // then 5 answers only the fifth.
        const int answered = int(arrivals.size());
        // The service's pending count on entry; each answered request must bring it one lower. For
        // example, with 0 answered and 5 pending, the third request is done once 3 have arrived
        // and at most 2 are pending.
        const int pending = engine.supabaseAI()->pendingCallCount();
        for (int sent = answered + 1; sent <= count; ++sent) {
            // The first request goes out without waiting; each later one needs the throttle's next
            // second.
            if (sent > 1)
                scheduler.advance(1);
            ASSERT_TRUE(spinUntil([&] {
                return arrivals.size() >= sent &&
                       engine.supabaseAI()->pendingCallCount() <= pending - (sent - answered);
            })) << "request "
                << sent << " never came back";
            settle();
        }
    }

    std::optional<StructuredInsight> single(AIInsightEngine &engine, const QList<FocusSession> &sessions = {},
                                            const QList<GeneratedInsight> &previous = {},
                                            const std::optional<QString> &type = std::nullopt)
    {
        int calls = 0;
        // The outer optional tells "not reported yet" apart from "reported with no insight".
        std::optional<std::optional<StructuredInsight>> received;
        engine.generateSonnetInsight(sessions, previous, {}, type, [&](std::optional<StructuredInsight> insight) {
            ++calls;
            received = std::move(insight);
        });
        EXPECT_TRUE(spinUntil([&] { return received.has_value(); }));
        settle();
        EXPECT_EQ(calls, 1);
        return received.value_or(std::nullopt);
    }

    static QStringList headlines(const QList<StructuredInsight> &insights)
    {
        QStringList out;
        for (const StructuredInsight &i : insights)
            out << i.headline;
        return out;
    }

    // Lists each recorded body's "insightType", giving an empty string for a body that has none.
    QStringList requestedTypes() const
    {
        QStringList out;
        for (const QJsonObject &body : bodies)
            out << body.value(QStringLiteral("insightType")).toString();
        return out;
    }

    // A session in the last week at a place category.
    FocusSession at(const QString &category, int daysAgo = 1) const
    {
        // Given 3600 active seconds at deep2 and placed by its `finalCategory`, so it counts for
        // the location gate as long as `daysAgo` is within the week.
        FocusSession s = insightSession(addSeconds(clock.now(), -86400.0 * daysAgo), 3600, FocusLevel::deep2, 600);
        s.finalCategory = category;
        return s;
    }

    // Shares the fixture's defaults and clock, so entries the test saves here are what the engine
    // reads.
    InsightCache cache{env.defaults(), clock};
};

} // namespace

// --- Preferences

TEST(AppPreferencesFromSessions, ProductiveAndLeisureApplicationsThenTheKnownNames)
{
    const double minute = 60;
    const AppPreferences coding = AIInsightEngine::buildAppPreferences(
        {categorized(AppCategory::coding, {{QStringLiteral("Xcode"), minute}, {QStringLiteral("Safari"), minute}})});
    // Two session apps add only one entry to the 20 that an uncategorized session yields, so one
    // of Xcode and Safari is already among the fixed names.
    EXPECT_EQ(coding.size(), 21);
    EXPECT_EQ(coding.value(QStringLiteral("xcode")), 1);
    EXPECT_EQ(coding.value(QStringLiteral("safari")), 1);
    EXPECT_EQ(coding.value(QStringLiteral("visual studio code")), 1);
    EXPECT_EQ(coding.value(QStringLiteral("adobe photoshop")), 1);
    // Besides the productive names marked 1, the fixed set has leisure names marked -1.
    EXPECT_EQ(coding.value(QStringLiteral("discord")), -1);
    EXPECT_EQ(coding.value(QStringLiteral("netflix")), -1);

    const AppPreferences later = AIInsightEngine::buildAppPreferences(
        {categorized(AppCategory::coding, {{QStringLiteral("Xcode"), minute}, {QStringLiteral("Safari"), minute}}),
         categorized(AppCategory::leisure, {{QStringLiteral("Safari"), minute}}),
         categorized(AppCategory::writing, {{QStringLiteral("Discord"), minute}}, QStringLiteral("ÉDITEUR ")),
         categorized(AppCategory::communication, {{QStringLiteral("Slack"), minute}}, QStringLiteral("Mail"))});
    // Leisure marks apps -1 and writing marks them 1. Sessions are applied in order, so Safari
    // ends at the leisure value.
    EXPECT_EQ(later.value(QStringLiteral("safari")), -1) << "a later session overwrites";
    EXPECT_EQ(later.value(QStringLiteral("discord")), 1) << "a session's value beats the fixed one";
    EXPECT_EQ(later.value(QStringLiteral("éditeur ")), 1) << "lower-cased, blanks kept";
    // A communication session adds neither its apps nor its primary app.
    EXPECT_FALSE(later.contains(QStringLiteral("slack")));
    EXPECT_FALSE(later.contains(QStringLiteral("mail")));

    FocusSession uncategorized =
        categorized(AppCategory::coding, {{QStringLiteral("Vim"), minute}}, QStringLiteral("Vim"));
    uncategorized.primaryCategory.reset();
    // Without a primary category a session adds nothing, not even its primary app, leaving only
    // the 20 fixed names.
    EXPECT_EQ(AIInsightEngine::buildAppPreferences({uncategorized}).size(), 20);
}

// --- The place gate

TEST_F(Engine, TheLocationTypeNeedsSixPlacedSessionsInTwoWellVisitedCategories)
{
    auto engine = makeEngine();
    const QString home = QStringLiteral("home");
    const QString cafe = QStringLiteral("cafe");
    const QString office = QStringLiteral("office");
    // Each case lists its sessions and whether "location" should follow the fixed types. The cases
    // show the rule: six placed sessions within the week, and at least two categories with two or
    // more sessions each.
    const struct
    {
        const char *name;
        QList<FocusSession> sessions;
        bool open;
    } cases[] = {
        {"3 and 3", {at(home), at(home), at(home), at(cafe), at(cafe), at(cafe)}, true},
        {"5 placed",
         {at(home), at(home), at(home), at(cafe), at(cafe), insightSession(clock.now(), 60, FocusLevel::idle)},
         false},
        {"5 and 1", {at(home), at(home), at(home), at(home), at(home), at(cafe)}, false},
        {"one category", {at(home), at(home), at(home), at(home), at(home), at(home)}, false},
        {"2, 2 and 2", {at(home), at(home), at(cafe), at(cafe), at(office), at(office)}, true},
        {"one of them older than a week", {at(home), at(home), at(home), at(cafe), at(cafe), at(cafe, 8)}, false},
        {"no place", {insightSession(clock.now(), 60, FocusLevel::idle)}, false},
        {"no sessions", {}, false},
    };
    for (const auto &c : cases) {
        QStringList expected = kFixedTypes;
        if (c.open)
            expected << QStringLiteral("location");
        EXPECT_EQ(engine->weeklyInsightTypes(c.sessions), expected) << c.name;
    }
}

// --- Single request

TEST_F(Engine, WithoutAClientTheAnswerIsNoInsightBeforeReturning)
{
    auto engine = makeEngine(false);
    int calls = 0;
    engine->generateSonnetInsight({}, {}, {}, QStringLiteral("time_window"),
                                  [&](const std::optional<StructuredInsight> &insight) {
                                      ++calls;
                                      EXPECT_FALSE(insight.has_value());
                                  });
    // The completion has already run by the time the call returns, without any event processing.
    EXPECT_EQ(calls, 1);
    settle();
    EXPECT_TRUE(arrivals.isEmpty());
}

TEST_F(Engine, ASingleRequestSendsTheWholeRecordAndRecentTexts)
{
    auto engine = makeEngine();
    const QList<FocusSession> sessions{at(QStringLiteral("home")), at(QStringLiteral("cafe"), 3),
                                       categorized(AppCategory::coding, {{QStringLiteral("Xcode"), 600}})};
    const QDateTime now = clock.now();
    // A template whose text and timestamp are replaced per previous insight. Its pattern gives no
    // fingerprint, as the empty "previousFingerprints" shows.
    const GeneratedInsight base{QString(), QString(), DetectedPattern::fromAiReply(), GeneratedInsight::AiSource{},
                                now};
    auto previous = [&](const char *text, double age) {
        GeneratedInsight g = base;
        g.text = QString::fromUtf8(text);
        g.timestamp = addSeconds(now, -age);
        return g;
    };
    // Ages of 0 s, exactly 30 days and one second under 30 days. Only the texts younger than 30
    // days are sent, so the cut-off is exclusive.
    const auto insight =
        single(*engine, sessions,
               {previous("fresh", 0), previous("thirty days", 2592000), previous("a second younger", 2591999)});
    ASSERT_TRUE(insight.has_value());
    EXPECT_EQ(insight->headline, QStringLiteral("About none"));
    EXPECT_EQ(insight->timestamp, now);
    EXPECT_EQ(insight->pattern.priority, 10);

    ASSERT_EQ(bodies.size(), 1);
    const QJsonObject body = bodies.first();
    // With no type given, no "insightType" key is sent and the reply's header becomes "About
    // none".
    EXPECT_FALSE(body.contains(QStringLiteral("insightType")));
    EXPECT_EQ(body.value(QStringLiteral("previousInsights")),
              (QJsonArray{QStringLiteral("fresh"), QStringLiteral("a second younger")}));
    EXPECT_EQ(body.value(QStringLiteral("previousFingerprints")), QJsonArray{});
    const QJsonObject data = body.value(QStringLiteral("comprehensiveData")).toObject();
    // The sent data must be exactly the engine's own `buildInsightData`, so any change there shows
    // up in requests. The home and cafe sessions make it carry "locationPatterns".
    EXPECT_EQ(data, engine->buildInsightData(sessions, {}).toJson());
    EXPECT_TRUE(data.contains(QStringLiteral("locationPatterns")));
    EXPECT_FALSE(data.contains(QStringLiteral("userContext")));
}

TEST_F(Engine, TheWeekIncludesASessionExactlySevenDaysOld)
{
    auto engine = makeEngine();
    // 604800 s is exactly seven days. That session counts, while one a second older does not.
    const FocusSession edge = insightSession(addSeconds(clock.now(), -604800), 1800, FocusLevel::deep2, 300);
    const FocusSession older = insightSession(addSeconds(clock.now(), -604801), 1800, FocusLevel::deep2, 300);
    EXPECT_EQ(engine->buildInsightData({edge}, {}).sessionQuality.totalSessions, 1);
    EXPECT_EQ(engine->buildInsightData({older}, {}).sessionQuality.totalSessions, 0);
    // With no sessions, the location patterns are absent rather than empty.
    EXPECT_FALSE(engine->buildInsightData({}, {}).locationPatterns.has_value());
}

TEST_F(Engine, FailedAndRejectedAnswersAreNoInsight)
{
    auto engine = makeEngine();
    // A 503 is not retried: only two requests arrive over both parts of the test.
    reply = [](const BackendDouble::Call &) { return HttpResponse::json(503, QJsonObject{}); };
    EXPECT_FALSE(single(*engine).has_value());

    // Lets the throttle release the next request a second later.
    scheduler.advance(1);
    reply = [](const BackendDouble::Call &) {
        QJsonObject body = insightReply(QStringLiteral("No action"));
        QJsonObject insight = body.value(QStringLiteral("insight")).toObject();
        // An action of only blanks is rejected even though the reply is otherwise well formed.
        insight.insert(QStringLiteral("action"), QStringLiteral("   "));
        body.insert(QStringLiteral("insight"), insight);
        return HttpResponse::json(200, body);
    };
    EXPECT_FALSE(single(*engine).has_value());
    EXPECT_EQ(arrivals.size(), 2);
}

TEST_F(Engine, AnAnswerForAReleasedEngineIsNoInsight)
{
    auto engine = makeEngine();
    // Holding the reply keeps the request in flight until after the engine is destroyed.
    backend.http().hold();
    int calls = 0;
    std::optional<std::optional<StructuredInsight>> received;
    engine->generateSonnetInsight({}, {}, {}, QStringLiteral("time_window"),
                                  [&](std::optional<StructuredInsight> insight) {
                                      ++calls;
                                      received = std::move(insight);
                                  });
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    engine.reset();
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return received.has_value(); }));
    settle();
    EXPECT_EQ(calls, 1);
    // The completion still runs exactly once, with no insight, once the engine is gone.
    EXPECT_FALSE(received->has_value());
}

// --- Weekly run

TEST_F(Engine, EveryTypeAnsweredReportsRightAfterTheLast)
{
    // Saved patterns go into every weekly request as "previousInsights".
    cache.saveObservedPatterns({QStringLiteral("Earlier pattern")});
    auto engine = makeEngine();
    const QDateTime t0 = clock.now();
    const auto received = startWeekly(*engine);
    // The completion is never run inside `generateWeeklyHeadlines`, even though the first request
    // can go out at once.
    EXPECT_EQ(received->calls, 0) << "never inside the call";
    answerRequests(*engine, 4);
    EXPECT_FALSE(received->result.has_value());
    answerRequests(*engine, 5);
    const WeeklyHeadlines result = awaitWeekly(received);
    // Requests leave at seconds 0 to 4, so the run reports as soon as the fifth is answered and
    // does not wait for its deadline.
    EXPECT_EQ(clock.now(), t0.addSecs(4)) << "not at the deadline";
    EXPECT_TRUE(result.receivedReplies);
    QStringList expected;
    for (const QString &type : kFixedTypes)
        expected << QStringLiteral("About ") + type;
    EXPECT_EQ(headlines(result.insights), expected);
    EXPECT_EQ(requestedTypes(), kFixedTypes);
    for (const QJsonObject &body : bodies)
        EXPECT_EQ(body.value(QStringLiteral("previousInsights")), QJsonArray{QStringLiteral("Earlier pattern")});

    scheduler.advance(60);
    settle();
    EXPECT_EQ(received->calls, 1);
    // Once the run has reported, nothing is left on the scheduler, so its deadline task is gone as
    // well.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(Engine, ATypeThatNeverAnswersEndsTheRunAtTheDeadline)
{
    auto engine = makeEngine();
    const QDateTime t0 = clock.now();
    const auto received = startWeekly(*engine);
    answerRequests(*engine, 4);
    // The fifth request is held so that it can never be answered before the deadline.
    backend.http().hold();
    scheduler.advance(1);
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    settle();
    // Advances to 1 ms before t0 + 30 s. The run's deadline is 30 s after it starts, and nothing
    // may report before then.
    scheduler.advance(secondsBetween(clock.now(), t0.addSecs(30)) - 0.001);
    settle();
    EXPECT_FALSE(received->result.has_value()) << "still waiting before 30 s";
    scheduler.advance(0.001);
    const WeeklyHeadlines result = awaitWeekly(received);
    EXPECT_EQ(clock.now(), t0.addSecs(30));
    // The four answered types are kept. `receivedReplies` is true because at least one answer came
    // back.
    EXPECT_EQ(result.insights.size(), 4);
    EXPECT_TRUE(result.receivedReplies);

    // The late answer arrives and is dropped; nothing is reported again.
    backend.http().release();
    // Two rounds give the released late reply time to arrive and be handled.
    settle();
    settle();
    EXPECT_EQ(received->calls, 1);
    EXPECT_EQ(received->result->insights.size(), 4);
}

TEST_F(Engine, RepeatsWithinARunAreDropped)
{
    // Each case answers two types with the same content in one way. The later of the two in
    // `kFixedTypes` order is the one dropped.
    const struct
    {
        const char *name;
        std::function<QJsonObject(const QString &type)> answer;
        QString dropped;
    } cases[] = {
        {"the same fingerprint for two types",
         [](const QString &type) {
             const bool twin = type == u"time_window" || type == u"session_quality";
             return insightReply(QStringLiteral("About ") + type, twin ? QStringLiteral("twin") : type);
         },
         QStringLiteral("About session_quality")},
        {"the same figures for two types",
         [](const QString &type) {
             QJsonObject body = insightReply(QStringLiteral("About ") + type, type);
             if (type == u"app_sabotage" || type == u"weekly_momentum") {
                 QJsonObject insight = body.value(QStringLiteral("insight")).toObject();
                 insight.insert(
                     QStringLiteral("what"),
                     QStringLiteral("Monday: 5 deep blocks against Friday: 1 this week, the widest gap of the month."));
                 body.insert(QStringLiteral("insight"), insight);
             }
             return body;
         },
         QStringLiteral("About weekly_momentum")},
    };
    for (const auto &c : cases) {
        // Each case uses a fresh engine, so arrivals are cleared for `answerRequests` to count
        // from zero.
        arrivals.clear();
        reply = [&c](const BackendDouble::Call &call) {
            return HttpResponse::json(
                200, c.answer(call.payload.toObject().value(QStringLiteral("insightType")).toString()));
        };
        auto engine = makeEngine();
        const auto received = startWeekly(*engine);
        answerRequests(*engine, 5);
        const WeeklyHeadlines result = awaitWeekly(received);
        EXPECT_EQ(result.insights.size(), 4) << c.name;
        EXPECT_FALSE(headlines(result.insights).contains(c.dropped)) << c.name;
        scheduler.advance(1);
    }
}

TEST_F(Engine, WithoutAClientTheRunReportsAnEmptyListPromptly)
{
    auto engine = makeEngine(false);
    const auto received = startWeekly(*engine, {at(QStringLiteral("home"))});
    EXPECT_EQ(received->calls, 0);
    const WeeklyHeadlines result = awaitWeekly(received);
    EXPECT_TRUE(result.insights.isEmpty());
    EXPECT_FALSE(result.receivedReplies);
    EXPECT_EQ(scheduler.pendingCount(), 0) << "no deadline to wait for";
}

TEST_F(Engine, ARunWhoseEveryRequestFailedIsNotTheWeeksAnswer)
{
    // A 401 is sent twice per type, because the fake account allows one retry after renewing the
    // session. The other failures are sent once.
    const struct
    {
        const char *name;
        std::function<HttpResponse(const BackendDouble::Call &)> reply;
        int sendsPerType;
        bool receivedReplies;
    } cases[] = {
        {"server errors", [](const BackendDouble::Call &) { return HttpResponse::json(503, QJsonObject{}); }, 1, false},
        {"signed out", [](const BackendDouble::Call &) { return HttpResponse::json(401, QJsonObject{}); }, 2, false},
        {"every reply rejected",
         [](const BackendDouble::Call &) { return HttpResponse::json(200, insightReply(QString())); }, 1, true},
    };
    for (const auto &c : cases) {
        arrivals.clear();
        reply = c.reply;
        auto engine = makeEngine();
        const auto received = startWeekly(*engine);
        for (int type = 1; type <= 5; ++type) {
            // Waits for every send of this type, including a retry, before letting the throttle
            // move on to the next type.
            ASSERT_TRUE(spinUntil([&] { return arrivals.size() >= type * c.sendsPerType; })) << c.name;
            settle();
            if (type < 5)
                scheduler.advance(1);
        }
        const WeeklyHeadlines result = awaitWeekly(received);
        EXPECT_TRUE(result.insights.isEmpty()) << c.name;
        EXPECT_EQ(result.receivedReplies, c.receivedReplies) << c.name;
        // The cache stores a weekly result only when it got replies, so an empty run made only of
        // failures never replaces the week's answer.
        EXPECT_EQ(cache.saveWeeklyStructuredInsights(result), c.receivedReplies) << c.name;
        EXPECT_EQ(cache.cachedWeeklyStructuredInsights().has_value(), c.receivedReplies) << c.name;
        scheduler.advance(1);
    }
}

TEST_F(Engine, AnOfflineRunIsNotTheWeeksAnswer)
{
    // With no server listening, every request fails to connect.
    backend.http().stopListening();
    auto engine = makeEngine();
    const auto received = startWeekly(*engine);
    // Whether the failures come before the deadline or not, the run reaches nobody.
    for (int second = 0; second < 30 && !received->result; ++second) {
        // Steps a second at a time so the throttled sends can fail, stopping at the 30 s deadline
        // or as soon as the run reports.
        settle();
        scheduler.advance(1);
    }
    const WeeklyHeadlines result = awaitWeekly(received);
    EXPECT_TRUE(result.insights.isEmpty());
    EXPECT_FALSE(result.receivedReplies);
    EXPECT_FALSE(cache.saveWeeklyStructuredInsights(result));
    EXPECT_EQ(cache.cachedWeeklyStructuredInsights(), std::nullopt);
}

TEST_F(Engine, ARunStillReportsWhenTheEngineIsReleased)
{
    auto engine = makeEngine();
    const QDateTime t0 = clock.now();
    const auto received = startWeekly(*engine);
    answerRequests(*engine, 2);
    backend.http().hold();
    // Two answers are in. The engine is released while the rest are still queued.
    engine.reset();
    // The client's throttled calls go on without the engine, one a second, each sent
    // while others are still waiting or in flight.
    for (int held = 1; held <= 3; ++held) {
        // One more request leaves each second even though the engine is gone and earlier replies
        // are held.
        scheduler.advance(1);
        ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == held; })) << held;
    }
    settle();
    // The run waits for the held replies and has not reached its deadline, so it has not reported
    // yet.
    EXPECT_FALSE(received->result.has_value()) << "the run waits for their answers";
    backend.http().release();
    const WeeklyHeadlines result = awaitWeekly(received);
    // The last request left at t0 + 4 s, and releasing the replies ends the run then, well before
    // 30 s.
    EXPECT_EQ(clock.now(), t0.addSecs(4)) << "not at the deadline";
    EXPECT_EQ(requestedTypes(), kFixedTypes);
    // All five types were asked for, but only the two answered before the release count.
    EXPECT_EQ(headlines(result.insights),
              (QStringList{QStringLiteral("About app_sabotage"), QStringLiteral("About time_window")}))
        << "answers for a released engine are no insight";
    EXPECT_TRUE(result.receivedReplies);
    scheduler.advance(60);
    settle();
    EXPECT_EQ(received->calls, 1);
}
