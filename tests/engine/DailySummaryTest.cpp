/*
 * Tests DailySummaryViewModel, which reads an app tracker and a focus engine and publishes one
 * DailySummary for the clock's local day. The summary holds total focus time, a session count,
 * per-category times with their deep-work, neutral and leisure sums, the top apps and the longest
 * productive app session. The fixture fixes the clock at 10:00 local on 10 March 2026 and feeds
 * fakes. calculate() runs calculateSummary and returns what was published. The last test pins the
 * group of each AppCategory.
 */
#include "engine/DailySummary.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tamlo;

namespace {

// Both identifier fields of the app are org.example. plus the name. The start time defaults to
// 08:00 on the fixture's day, and totalTime is the seconds the app has accumulated.
TrackedApp app(const char *name, AppCategory category, double totalTime,
               QDateTime startTime = test::localTime(2026, 3, 10, 8, 0))
{
    const QString id = QStringLiteral("org.example.") + QString::fromLatin1(name);
    return TrackedApp{id, QString::fromLatin1(name), id, category, std::move(startTime), totalTime};
}

// The end lies 60 s past start plus the active seconds, so wall time always exceeds
// activeDuration; the totals below come from activeDuration.
FocusSession session(const QDateTime &start, double activeSeconds)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = addSeconds(start, activeSeconds + 60);
    s.activeDuration = activeSeconds;
    s.maxLevel = FocusLevel::warmUp;
    return s;
}

class DailySummaryTest : public ::testing::Test
{
protected:
    // EXPECT_TRUE records a failure without stopping, and value_or then hands back a default
    // summary so the caller's comparisons still run.
    DailySummary calculate()
    {
        viewModel.calculateSummary(tracker, engine);
        EXPECT_TRUE(viewModel.summary());
        return viewModel.summary().value_or(DailySummary{});
    }

    test::FakeClock clock{test::localTime(2026, 3, 10, 10, 0)};
    test::FakeAppTracker tracker;
    test::FakeFocusEngine engine;
    // Takes the clock by reference, so it must be declared after clock: members are initialised in
    // declaration order.
    DailySummaryViewModel viewModel{clock};
};

} // namespace

TEST_F(DailySummaryTest, NothingYet)
{
    EXPECT_FALSE(viewModel.summary());
    int published = 0;
    QObject::connect(&viewModel, &DailySummaryViewModel::summaryChanged, [&] { ++published; });

    // With no history and no apps, one calculation publishes once, and the date is local midnight
    // of the clock's day.
    const DailySummary summary = calculate();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(summary.date, test::localTime(2026, 3, 10, 0, 0));
    EXPECT_EQ(summary.totalFocusTime, 0);
    EXPECT_EQ(summary.sessionCount, 0);
    EXPECT_TRUE(summary.categoryBreakdown.isEmpty());
    EXPECT_TRUE(summary.topApps.isEmpty());
    EXPECT_FALSE(summary.longestSession);
    EXPECT_EQ(summary.deepWorkTime + summary.neutralTime + summary.leisureTime, 0);

    // The application in front has an entry even while no session runs, with 0 seconds.
    tracker.setCurrentApp(app("Xcode", AppCategory::coding, 0, test::localTime(2026, 3, 10, 9, 0)));
    // The front app gets a 0 entry even with no time, and every calculation emits summaryChanged
    // again.
    EXPECT_EQ(calculate().categoryBreakdown, (QMap<AppCategory, double>{{AppCategory::coding, 0}}));
    EXPECT_EQ(published, 2);
}

TEST_F(DailySummaryTest, FocusTimeIsTodaysSessionsPlusTheRunningOne)
{
    engine.setSessionHistory({
        session(test::localTime(2026, 3, 9, 23, 30), 3000), // started yesterday, ended today
        session(test::localTime(2026, 3, 10, 0, 30), 600),  // still yesterday in UTC
        session(test::localTime(2026, 3, 10, 8, 0), 1200),
        session(test::localTime(2026, 3, 11, 8, 0), 5000), // a clock set back: not today either
    });
    // The running session counts with its elapsed seconds, not its weighted active
    // seconds, and only while it runs.
    engine.setElapsedSeconds(180);
    engine.setActiveSeconds(90);
    engine.setSessionStartTime(test::localTime(2026, 3, 10, 9, 0));

    // Only the sessions starting on 10 March local count: 600 + 1200 = 1800. The engine's own
    // session is not active yet.
    EXPECT_EQ(calculate().totalFocusTime, 1800);
    engine.setSessionActive(true);
    // While active, the running session adds its elapsed 180 s, not its 90 active seconds: 1800 +
    // 180 = 1980.
    EXPECT_EQ(calculate().totalFocusTime, 1980);
    // Paused, it adds nothing until it runs again.
    engine.setSessionActive(false);
    EXPECT_EQ(calculate().totalFocusTime, 1800);
    // Begun yesterday, it still adds its elapsed seconds while it runs.
    engine.setSessionStartTime(test::localTime(2026, 3, 9, 23, 50));
    engine.setSessionActive(true);
    // Its 9 March start does not exclude it; the running session is added whenever it is active.
    EXPECT_EQ(calculate().totalFocusTime, 1980);
}

TEST_F(DailySummaryTest, CategoryTimesAndGroups)
{
    tracker.setTrackedApps({
        app("Xcode", AppCategory::coding, 600),
        app("Slack", AppCategory::communication, 300),
        app("Netflix", AppCategory::leisure, 200),
        app("Tamlo", AppCategory::tamlo, 100),
        app("Terminal", AppCategory::other, 50),
        app("Finder", AppCategory::admin, 25),
        app("Notes", AppCategory::writing, 400),
        app("Pages", AppCategory::writing, 10),
    });
    // In front for the last two minutes.
    tracker.setCurrentApp(app("Xcode", AppCategory::coding, 600, test::localTime(2026, 3, 10, 9, 58)));

    // Totals come from the tracked apps: writing is 400 + 10 = 410, deep work is 600 + 410 = 1010,
    // neutral is 300 + 100 + 50 + 25 = 475, and leisure is 200. sessionCount is the three tracked
    // apps in deep-work categories.
    DailySummary summary = calculate();
    EXPECT_EQ(summary.categoryBreakdown.value(AppCategory::coding), 600);
    EXPECT_EQ(summary.categoryBreakdown.value(AppCategory::writing), 410);
    EXPECT_EQ(summary.deepWorkTime, 1010);
    EXPECT_EQ(summary.neutralTime, 475);
    EXPECT_EQ(summary.leisureTime, 200);
    EXPECT_EQ(summary.sessionCount, 3);

    // The running app session counts only while a focus session is active, and never in the rankings.
    engine.setSessionActive(true);
    // With a focus session active, the front app's 120 s since its 09:58 start is added to coding
    // (720) and to deep work (1130). topApps and longestSession still use the tracked 600.
    summary = calculate();
    EXPECT_EQ(summary.categoryBreakdown.value(AppCategory::coding), 720);
    EXPECT_EQ(summary.deepWorkTime, 1130);
    EXPECT_EQ(summary.topApps.first().time, 600);
    EXPECT_EQ(summary.longestSession->duration, 600);
}

TEST_F(DailySummaryTest, RankingsUseTotalsAndKeepFirstSeenOrderOnTies)
{
    tracker.setTrackedApps({
        app("Slack", AppCategory::communication, 900),
        app("Notes", AppCategory::writing, 300),
        app("Xcode", AppCategory::coding, 300),
        app("Figma", AppCategory::contentCreation, 300),
        app("Netflix", AppCategory::leisure, 100),
    });
    // topApps takes the three largest totals across all categories, and list order breaks the
    // three-way tie at 300, so the content-creation app drops out.
    const DailySummary summary = calculate();

    ASSERT_EQ(summary.topApps.size(), 3);
    EXPECT_EQ(summary.topApps[0].app.name, QStringLiteral("Slack"));
    EXPECT_EQ(summary.topApps[1].app.name, QStringLiteral("Notes"));
    EXPECT_EQ(summary.topApps[2].app.name, QStringLiteral("Xcode"));
    EXPECT_EQ(summary.topApps[2].time, 300);

    // Communication leads in time but is never productive; the earlier of the tied ones wins.
    ASSERT_TRUE(summary.longestSession);
    // The communication app's 900 is skipped as not productive; the writing app, first of the tied
    // ones, becomes the longest session with its own start time.
    EXPECT_EQ(*summary.longestSession, (DailySummary::LongestSession{AppCategory::writing, QStringLiteral("Notes"), 300,
                                                                     test::localTime(2026, 3, 10, 8, 0)}));
}

TEST_F(DailySummaryTest, ProductiveAppsWithoutTimeCountButAreNoLongestSession)
{
    // A coding app with 0 seconds still counts toward sessionCount and still appears in topApps,
    // which has only two entries here, but it cannot be the longest session.
    tracker.setTrackedApps({app("Xcode", AppCategory::coding, 0), app("Slack", AppCategory::communication, 500)});
    const DailySummary summary = calculate();
    EXPECT_EQ(summary.sessionCount, 1);
    EXPECT_FALSE(summary.longestSession);
    EXPECT_EQ(summary.topApps.size(), 2);
}

TEST(CategoryGroup, DeepWorkNeutralAndLeisure)
{
    const std::pair<AppCategory, CategoryGroup> cases[] = {
        {AppCategory::writing, CategoryGroup::deepWork},
        {AppCategory::coding, CategoryGroup::deepWork},
        {AppCategory::contentCreation, CategoryGroup::deepWork},
        {AppCategory::research, CategoryGroup::deepWork},
        {AppCategory::ai, CategoryGroup::deepWork},
        {AppCategory::tamlo, CategoryGroup::neutral},
        {AppCategory::communication, CategoryGroup::neutral},
        {AppCategory::admin, CategoryGroup::neutral},
        {AppCategory::other, CategoryGroup::neutral},
        {AppCategory::leisure, CategoryGroup::leisure},
    };
    // Five categories are deep work, only leisure is leisure, and the other four are neutral; the
    // category's raw value labels any failure.
    for (const auto &[category, group] : cases)
        EXPECT_EQ(categoryGroup(category), group) << rawValue(category).toStdString();
}
