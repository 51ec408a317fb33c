// The Insights page's loading against a fake insight engine: the seven-active-days
// gate, what the cache answers, the week's run and what is stored of it, the
// regeneration and its cool-down, and replies for a page that is gone.
#include "CaseName.h"
#include "InsightsFixture.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

QStringList headlines(const QList<StructuredInsight> &insights)
{
    QStringList out;
    for (const StructuredInsight &i : insights)
        out << i.headline;
    return out;
}

class InsightsLoading : public ::testing::Test, public InsightsFixture
{
protected:
    void storeWeek(const QList<StructuredInsight> &insights)
    {
        ASSERT_TRUE(cache.saveWeeklyStructuredInsights({insights, true}));
    }
};

// --- The first load

struct LoadCase
{
    const char *name;
    // Number of days before today that get one session each, through the fixture's workOn; seven
    // is the smallest count that passes the page's gate.
    int activeDays;
    bool storedLookingAhead;
    // Unset means nothing is saved for the patterns; an empty list saves an empty list, which the
    // cases treat as an answer already stored.
    std::optional<QStringList> storedPatterns;
    std::optional<QStringList> storedWeek; // headlines; an empty list is a stored empty week
    // Expected results: whether looking ahead is shown, how many patterns and which week headlines
    // appear.
    bool showsLookingAhead;
    int patternsShown;
    QStringList weekShown;
    // Single requests the engine receives (looking ahead and patterns); zero also covers a model
    // that never made an engine.
    int singleRequests;
    bool weeklyRun;
};

class LoadTable : public InsightsLoading, public ::testing::WithParamInterface<LoadCase>
{};

// Sets up the stored state the case describes, loads once, then checks what the model shows, what
// the engine was asked and how many engines were made.
TEST_P(LoadTable, WhatTheFirstLoadShowsAndAsks)
{
    const LoadCase &c = GetParam();
    workOn(c.activeDays);
    if (c.storedLookingAhead)
        cache.saveLookingAhead(QStringLiteral("You had 3 sessions. Your best hour is 10:00."));
    if (c.storedPatterns)
        cache.saveObservedPatterns(*c.storedPatterns);
    if (c.storedWeek) {
        QList<StructuredInsight> week;
        for (const QString &headline : *c.storedWeek)
            week << weeklyInsight(headline);
        storeWeek(week);
    }

    const auto model = makeModel();
    model->loadInsights();

    EXPECT_TRUE(model->hasLoadedInsights());
    EXPECT_EQ(model->cachedLookingAhead().has_value(), c.showsLookingAhead);
    EXPECT_EQ(model->cachedObservedPatterns().size(), c.patternsShown);
    EXPECT_EQ(headlines(model->cachedWeeklyInsights()), c.weekShown);
    // engine stays null when the factory was never called, so the request counts are read as zero
    // then.
    EXPECT_EQ(engine ? int(engine->single.size()) : 0, c.singleRequests);
    EXPECT_EQ(engine ? !engine->weekly.isEmpty() : false, c.weeklyRun);
    EXPECT_EQ(model->isGeneratingWeeklyInsights(), c.weeklyRun);
    // One engine for any request at all and none when nothing is asked; a second engine would mean
    // the factory ran twice.
    EXPECT_EQ(enginesMade, c.singleRequests > 0 || c.weeklyRun ? 1 : 0) << "one engine, made only when needed";
}

const QStringList kTwoPatterns{QStringLiteral("Mornings win"), QStringLiteral("Fridays fade")};
const QStringList kWeek{QStringLiteral("One"), QStringLiteral("Two")};

// Worked cases: with six days nothing is asked and looking ahead stays hidden even when stored,
// while stored patterns and a stored week still show. With seven days and nothing stored, two
// single requests go out and the week runs. "OnlyTheWeekMissing" runs the week alone and asks no
// single request.
INSTANTIATE_TEST_SUITE_P(
    InsightsLoading, LoadTable,
    ::testing::Values(LoadCase{"SixDaysNothingStored", 6, false, {}, {}, false, 0, {}, 0, false},
                      LoadCase{"SevenDaysNothingStored", 7, false, {}, {}, false, 0, {}, 2, true},
                      LoadCase{"SixDaysAllStored", 6, true, kTwoPatterns, kWeek, false, 2, kWeek, 0, false},
                      LoadCase{"SevenDaysAllStored", 7, true, kTwoPatterns, kWeek, true, 2, kWeek, 0, false},
                      LoadCase{"StoredEmptyWeek", 7, true, kTwoPatterns, QStringList{}, true, 2, {}, 0, false},
                      LoadCase{"StoredEmptyPatterns", 7, true, QStringList{}, kWeek, true, 0, kWeek, 0, false},
                      LoadCase{"OnlyTheWeekMissing", 7, true, kTwoPatterns, {}, true, 2, {}, 0, true}),
    test::CaseName());

TEST_F(InsightsLoading, TheLoadRunsOnceAndAsksWithTheRightSessions)
{
    QList<FocusSession> sessions;
    for (int day = 1; day <= 10; ++day)
        sessions << sessionAt(calendarDaysBefore(clock.now(), day));
    // Exactly seven calendar days old still counts for the week.
    sessions[6].startTime = calendarDaysBefore(clock.now(), 7);
    focus.setSessionHistory(sessions);

    const auto model = makeModel();
    model->loadInsights();
    // The second load must not ask again: the counts below stay at two single requests and one
    // weekly run.
    model->loadInsights();

    ASSERT_EQ(engine->single.size(), 2);
    // single[0] is looking ahead and reads all ten sessions; single[1] is the patterns and reads
    // days one to seven only.
    EXPECT_EQ(engine->single[0].sessions.size(), 10) << "looking ahead reads the whole history";
    EXPECT_EQ(engine->single[1].sessions.size(), 7) << "the patterns read the last seven days";
    ASSERT_EQ(engine->weekly.size(), 1);
    EXPECT_EQ(engine->weekly[0].sessions.size(), 7);
}

// --- What the requests bring back

TEST_F(InsightsLoading, SingleAnswersAreStoredForTheNextLoadAndChangeNothingShown)
{
    workOn(7);
    const auto model = makeModel();
    model->loadInsights();
    ASSERT_EQ(engine->single.size(), 2);

    // The fake keeps each completion, so the test calls them by hand; settle then runs what they
    // queued on the main thread.
    engine->single[0].completion(weeklyInsight(QStringLiteral("Ahead")));
    engine->single[1].completion(weeklyInsight(QStringLiteral("Pattern")));
    settle();

    // The model's shown values stay empty: single answers only go to the cache.
    EXPECT_FALSE(model->cachedLookingAhead());
    EXPECT_TRUE(model->cachedObservedPatterns().isEmpty());
    // Headline, what, how and action from weeklyInsight, joined with blank lines.
    EXPECT_EQ(cache.cachedLookingAhead(),
              QStringLiteral("Ahead\n\nFocus drops after 90 minutes\n\nLong blocks fade.\n\nBreak at 60 minutes."));
    ASSERT_TRUE(cache.cachedObservedPatterns());
    EXPECT_EQ(cache.cachedObservedPatterns()->size(), 1);
    EXPECT_TRUE(cache.cachedObservedPatterns()->first().startsWith(QStringLiteral("Pattern\n\n")));

    // A later root view shows both.
    const auto next = makeModel();
    // A new model reads the cache saved above, so both texts now appear, each with its own icon
    // name.
    next->loadInsights();
    ASSERT_TRUE(next->cachedLookingAhead());
    EXPECT_EQ(next->cachedLookingAhead()->icon, QStringLiteral("sparkles"));
    ASSERT_EQ(next->cachedObservedPatterns().size(), 1);
    EXPECT_EQ(next->cachedObservedPatterns().first().icon, QStringLiteral("chart.line.uptrend.xyaxis"));
}

TEST_F(InsightsLoading, NoSingleAnswerStoresNothing)
{
    workOn(7);
    const auto model = makeModel();
    model->loadInsights();
    // No answer for either single request, so the cache stays without both entries.
    engine->single[0].completion(std::nullopt);
    engine->single[1].completion(std::nullopt);
    settle();
    EXPECT_FALSE(cache.cachedLookingAhead());
    EXPECT_FALSE(cache.cachedObservedPatterns());
}

struct WeeklyCase
{
    const char *name;
    QStringList insights;
    // The flag handed to the completion beside the list; a false flag means no request got a
    // reply.
    bool receivedReplies;
    // Whether the cache should hold a week after the run.
    bool stored;
};

class WeeklyTable : public InsightsLoading, public ::testing::WithParamInterface<WeeklyCase>
{};

TEST_P(WeeklyTable, TheWeeksRunIsShownAndStoredOnlyWhenItIsAnAnswer)
{
    const WeeklyCase &c = GetParam();
    workOn(7);
    const auto model = makeModel();
    model->loadInsights();
    ASSERT_EQ(engine->weekly.size(), 1);
    QList<StructuredInsight> week;
    for (const QString &headline : c.insights)
        week << weeklyInsight(headline);

    engine->weekly[0].completion({week, c.receivedReplies});
    // The completion alone does not apply the result; only the event loop run by settle clears the
    // flag.
    EXPECT_TRUE(model->isGeneratingWeeklyInsights()) << "applied on a later turn";
    settle();

    EXPECT_FALSE(model->isGeneratingWeeklyInsights());
    EXPECT_EQ(headlines(model->cachedWeeklyInsights()), c.insights);
    EXPECT_EQ(cache.cachedWeeklyStructuredInsights().has_value(), c.stored);

    // The next root view asks again only when nothing was stored.
    engine = nullptr;
    const auto next = makeModel();
    next->loadInsights();
    ASSERT_TRUE(engine);
    // A stored week, even an empty one, stops the next weekly run.
    EXPECT_EQ(engine->weekly.size(), c.stored ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    InsightsLoading, WeeklyTable,
    ::testing::Values(WeeklyCase{"Insights", {QStringLiteral("One"), QStringLiteral("Two")}, true, true},
                      WeeklyCase{"EmptyWithReplies", {}, true, true},
                      // Every request failed: an empty list is not the week's answer.
                      WeeklyCase{"EmptyWithoutReplies", {}, false, false}),
    test::CaseName());

// --- Regeneration

TEST_F(InsightsLoading, ARegenerationClearsTheTextsAndReadsTheStoredWeekAgainAllClosed)
{
    workOn(7);
    cache.saveLookingAhead(QStringLiteral("Ahead"));
    cache.saveObservedPatterns(kTwoPatterns);
    storeWeek({weeklyInsight(QStringLiteral("One")), weeklyInsight(QStringLiteral("Two"))});
    const auto model = makeModel();
    model->loadInsights();
    const QUuid first = model->cachedWeeklyInsights().first().id;
    // Opens the first card so the regeneration below can be seen to close it.
    model->toggleInsightExpansion(first, false);
    ASSERT_TRUE(model->isExpanded(first));

    model->regenerateInsights();

    EXPECT_TRUE(model->isRegeneratingInsights());
    EXPECT_FALSE(model->cachedLookingAhead()) << "gone for the rest of the popover's life";
    EXPECT_EQ(model->cachedObservedPatterns().size(), 2);
    EXPECT_EQ(headlines(model->cachedWeeklyInsights()), kWeek);
    EXPECT_FALSE(model->isExpanded(model->cachedWeeklyInsights().first().id)) << "new ids: every card closed";
    // With all three texts stored and seven days worked, no engine is made at all.
    EXPECT_FALSE(engine) << "nothing asked";
}

TEST_F(InsightsLoading, RegenerationsWithinTheCoolDownAreIgnoredAndItDoesNotWaitForTheRun)
{
    workOn(7);
    const auto model = makeModel();
    model->loadInsights();
    ASSERT_EQ(engine->weekly.size(), 1);

    // While the week's run is under way: the list stays empty and no second run starts.
    model->regenerateInsights();
    EXPECT_TRUE(model->cachedWeeklyInsights().isEmpty());
    EXPECT_EQ(engine->weekly.size(), 1);

    // After 1.9 seconds the cool-down still holds and a second regeneration does nothing; the
    // extra 0.1 seconds reaches 2.0 and ends it.
    scheduler.advance(1.9);
    EXPECT_TRUE(model->isRegeneratingInsights());
    model->regenerateInsights(); // ignored: nothing changes
    scheduler.advance(0.1);
    // The weekly run started by the load is still unanswered here.
    EXPECT_FALSE(model->isRegeneratingInsights()) << "the cool-down ends while the run still goes";

    // The running generation fills the list.
    engine->weekly[0].completion({{weeklyInsight(QStringLiteral("One"))}, true});
    settle();
    EXPECT_EQ(headlines(model->cachedWeeklyInsights()), QStringList{QStringLiteral("One")});

    // Once the cool-down is over a regeneration runs again: the week is stored now.
    model->regenerateInsights();
    EXPECT_TRUE(model->isRegeneratingInsights());
    EXPECT_EQ(headlines(model->cachedWeeklyInsights()), QStringList{QStringLiteral("One")});
    EXPECT_EQ(engine->weekly.size(), 1);
}

TEST_F(InsightsLoading, ARegenerationAfterAFailedRunAsksAgain)
{
    workOn(7);
    const auto model = makeModel();
    model->loadInsights();
    // A failed run stores nothing, so the regeneration below has to ask for the week again.
    engine->weekly[0].completion({{}, false});
    settle();

    model->regenerateInsights();
    EXPECT_EQ(engine->weekly.size(), 2);
    EXPECT_TRUE(model->isGeneratingWeeklyInsights());
}

// The popover lives for the whole sign-in: its Insights page loads again on a new
// day, and asks again for a week's run that reached nobody, each time it comes on
// screen.
struct ReloadCase
{
    const char *name;
    bool runReachedSomeone;
    int daysLater;
    // The weekly runs counted after the second load.
    qsizetype weeklyRuns; // after the second appearance
    // The single requests counted after the second load: two per load that asks.
    qsizetype singleAsks;
};

class ReloadTable : public InsightsLoading, public ::testing::WithParamInterface<ReloadCase>
{};

TEST_P(ReloadTable, ThePageLoadsAgainOnANewDayAndRetriesAFailedWeek)
{
    const ReloadCase &c = GetParam();
    workOn(7);
    const auto model = makeModel();
    model->loadInsights();
    ASSERT_EQ(engine->weekly.size(), 1);
    // A run that reached nobody brings nothing back.
    QList<StructuredInsight> week;
    if (c.runReachedSomeone)
        week << weeklyInsight(QStringLiteral("One"));
    engine->weekly[0].completion({week, c.runReachedSomeone});
    settle();

    // From Thursday 12 March: one day later is Friday 13 in the same Sunday-started week; seven
    // days later is the next Thursday, a new week. The single requests are asked again on any new
    // day, while the weekly run repeats only in a new week or after a failed run.
    clock.advance(c.daysLater * 86400.0);
    model->loadInsights();
    EXPECT_EQ(engine->weekly.size(), c.weeklyRuns);
    EXPECT_EQ(engine->single.size(), c.singleAsks);
    // Generating again only when the second load started a weekly run.
    EXPECT_EQ(model->isGeneratingWeeklyInsights(), c.weeklyRuns == 2);
}

INSTANTIATE_TEST_SUITE_P(InsightsLoading, ReloadTable,
                         ::testing::Values(ReloadCase{"SameDayAfterAStoredWeek", true, 0, 1, 2},
                                           ReloadCase{"SameDayAfterARunThatReachedNobody", false, 0, 2, 2},
                                           ReloadCase{"NextDaySameWeek", true, 1, 1, 4},
                                           ReloadCase{"ANewWeek", true, 7, 2, 4}),
                         test::CaseName());

// --- A page that is gone

TEST_F(InsightsLoading, RepliesForAPageThatIsGoneChangeNothing)
{
    workOn(7);
    auto model = makeModel();
    model->loadInsights();
    // The model owns the engine: keep the completions before it goes.
    auto weekly = engine->weekly[0].completion;
    auto ahead = engine->single[0].completion;
    auto pattern = engine->single[1].completion;

    // Called while the page is still there, but its delivery waits in the queue until settle runs
    // after the reset.
    ahead(weeklyInsight(QStringLiteral("Ahead"))); // queued, then the page goes
    model.reset();
    pattern(weeklyInsight(QStringLiteral("Pattern")));
    weekly({{weeklyInsight(QStringLiteral("One"))}, true});
    settle();

    EXPECT_FALSE(cache.cachedLookingAhead());
    EXPECT_FALSE(cache.cachedObservedPatterns());
    EXPECT_FALSE(cache.cachedWeeklyStructuredInsights());
}

TEST_F(InsightsLoading, WithoutAnEngineNothingIsAskedAndNothingWaits)
{
    workOn(7);
    // An empty factory: the model has no way to make an engine.
    InsightsPageModel model({clock, scheduler, &cache, {}}, &focus);
    model.loadInsights();
    EXPECT_FALSE(model.isGeneratingWeeklyInsights());
    EXPECT_TRUE(model.cachedWeeklyInsights().isEmpty());
    // Regenerating without an engine starts nothing either.
    model.regenerateInsights();
    EXPECT_FALSE(model.isGeneratingWeeklyInsights());
}

// --- Counting days

TEST(InsightsActiveDays, CalendarDaysInTheLocalZone)
{
    // The fixture's clock and localTime read this zone until the guard goes out of scope.
    const ScopedTimeZone berlin;
    // 29 March 2026: the clocks go forward in Berlin. Late evening UTC is the next local day.
    const QList<FocusSession> sessions{
        sessionAt(localTime(2026, 3, 29, 1, 30)), sessionAt(localTime(2026, 3, 29, 23, 0)),
        sessionAt(QDateTime(QDate(2026, 3, 29), QTime(22, 30), QTimeZone::utc())), // 00:30 on the 30th
        sessionAt(localTime(2026, 3, 28, 23, 59))};
    // Local days: 28 March (23:59), 29 March (01:30 and 23:00) and 30 March (the 22:30 UTC session
    // is 00:30 local after the clocks moved forward): three days.
    EXPECT_EQ(activeDayCount(sessions), 3);
    EXPECT_EQ(activeDayCount({}), 0);
}

TEST(InsightsActiveDays, TheLastSevenDaysKeepTheClockTimeAcrossTheTimeChange)
{
    // The clocks go forward in Berlin on 29 March.
    const ScopedTimeZone berlin;
    const QDateTime now = localTime(2026, 4, 2, 10);
    const QList<FocusSession> sessions{sessionAt(localTime(2026, 3, 26, 10)), sessionAt(localTime(2026, 3, 26, 9, 59)),
                                       sessionAt(localTime(2026, 4, 1, 8))};
    // From 2 April 10:00 the window starts on 26 March at 10:00 local, seven calendar days back
    // rather than 7 × 24 hours, so 10:00 on the 26th counts and 09:59 does not.
    const QList<FocusSession> week = sessionsOfLastSevenDays(sessions, now);
    ASSERT_EQ(week.size(), 2);
    EXPECT_EQ(week[0].startTime, sessions[0].startTime);
    // The kept sessions stay in their input order.
    EXPECT_EQ(week[1].startTime, sessions[2].startTime);
}

} // namespace
