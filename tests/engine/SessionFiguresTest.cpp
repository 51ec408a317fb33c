// What views read of a session from engine/SessionFigures.h and the record itself.
#include "engine/SessionFigures.h"

#include "engine/FocusLevelRules.h"

#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tamlo;
using namespace tamlo::test;

namespace {

FocusSession saved(double active, QMap<QString, double> usage, std::optional<AppCategory> primaryCategory = {},
                   std::optional<QString> primaryApp = {})
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = localTime(2026, 3, 10, 11, 24, 54);
    session.endTime = session.startTime.addSecs(2092);
    session.activeDuration = active;
    session.maxLevel = FocusLevel::warmUp;
    if (!usage.isEmpty())
        session.appUsageBreakdown = std::move(usage);
    session.primaryCategory = primaryCategory;
    session.primaryApp = std::move(primaryApp);
    return session;
}

} // namespace

// The running session's clock, its countdown and its bar come from its focus time:
// clock and countdown add up to the minute the next level begins, and the bar moves
// with them (it stood at a quarter from 0:06 to 7:57 beside a moving countdown).
TEST(SessionFigures, TheRunningClockCountdownAndBarAgree)
{
    struct Case
    {
        double active;
        double elapsed; // half of it at half weight: more than the focus time
        FocusLevel level;
    };
    const Case cases[] = {
        {6, 12, FocusLevel::warmUp},      {98, 196, FocusLevel::warmUp},   {477, 954, FocusLevel::warmUp},
        {1500, 3000, FocusLevel::deep1},  {2699, 5000, FocusLevel::deep1}, {2700, 5400, FocusLevel::deep2},
        {5399, 10798, FocusLevel::deep2},
    };
    double lastBar = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.active);
        FakeFocusEngine engine;
        engine.setSessionStartTime(localTime(2026, 3, 10, 9));
        engine.setSessionActive(true);
        engine.setActiveSeconds(c.active);
        engine.setElapsedSeconds(c.elapsed);
        engine.setFocusLevel(c.level);
        engine.setTimeToNextLevel(decideFocusLevel(c.active, 0).secondsToNextMark);
        const RunningSessionFigures figures = runningSessionFigures(engine);
        EXPECT_EQ(figures.focusSeconds, c.active);
        ASSERT_TRUE(figures.secondsToNextLevel);
        const double arrival = figures.focusSeconds + *figures.secondsToNextLevel;
        EXPECT_GT(rawValue(decideFocusLevel(arrival, 0).level), rawValue(c.level));
        EXPECT_EQ(decideFocusLevel(arrival - 0.5, 0).level, c.level);
        EXPECT_GT(figures.levelProgress, lastBar);
        lastBar = figures.levelProgress;
    }
}

TEST(SessionFigures, TheRunningSessionNamesWhatIsWorkedIn)
{
    FakeFocusEngine engine;
    engine.setSessionStartTime(localTime(2026, 3, 10, 9));
    engine.setSessionActive(false); // paused: still a session with its figures
    engine.setActiveSeconds(300);
    engine.setElapsedSeconds(400);
    engine.setEffectiveDisplay(QStringLiteral("XTerm"), AppCategory::coding);
    engine.setInTamlo(true);
    engine.setCurrentSessionActivityBreakdown({{AppCategory::coding, 300}, {AppCategory::tamlo, 100}});
    const RunningSessionFigures figures = runningSessionFigures(engine);
    EXPECT_TRUE(figures.exists);
    EXPECT_TRUE(figures.isPaused);
    EXPECT_EQ(figures.subject, (SessionSubject{AppCategory::coding, QStringLiteral("XTerm")}));
    EXPECT_TRUE(figures.inTamlo);
    ASSERT_EQ(figures.categories.size(), 2);
    EXPECT_EQ(figures.categories[0], (RunningCategory{AppCategory::coding, 225, 75}));
    EXPECT_EQ(figures.categories[1], (RunningCategory{AppCategory::tamlo, 75, 25}));

    FakeFocusEngine none;
    EXPECT_FALSE(runningSessionFigures(none).exists);
    EXPECT_EQ(runningSessionFigures(none).focusSeconds, 0);
}

// A saved session is read from its record: the header's category passes over
// Other when another category holds at least 5 % (70 % in an uncategorised tool and
// 28 % in a notes tool read as Writing, not Other), its application is that
// category's, and the shares are of all the recorded seconds.
TEST(SessionFigures, ASavedSessionIsReadFromItsRecord)
{
    struct Case
    {
        const char *name;
        FocusSession session;
        std::optional<AppCategory> category;
        std::optional<QString> application;
        std::vector<AppShare> shares;
    };
    const Case cases[] = {
        {"other passed over for a category of at least 5 %",
         saved(2900, {{"Qwerty Zed", 2100}, {"Alpha Notes", 840}, {"Tamlo", 60}}, AppCategory::other,
               QStringLiteral("Qwerty Zed")),
         AppCategory::writing,
         QStringLiteral("Alpha Notes"),
         {{"Qwerty Zed", 70}, {"Alpha Notes", 28}, {"Tamlo", 2}}},
        {"a generic name reads as its name says, not as saved",
         saved(600, {{"Terminal", 600}}, AppCategory::coding, QStringLiteral("Terminal")),
         AppCategory::other,
         QStringLiteral("Terminal"),
         {{"Terminal", 100}}},
        {"system processes count in the shares, never as the application",
         saved(100, {{"Dock", 500}, {"Slack", 100}, {"Zed", 0}}),
         AppCategory::communication,
         QStringLiteral("Slack"),
         {{"Dock", 500 / 6.0}, {"Slack", 100 / 6.0}, {"Zed", 0}}},
        {"no breakdown: the primary category, no application",
         saved(900, {}, AppCategory::writing, QStringLiteral("Pages")),
         AppCategory::writing,
         std::nullopt,
         {}},
        {"nothing known", saved(300, {}), std::nullopt, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AppCategory> category = c.session.dominantCategory();
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(category ? c.session.topApp(*category) : std::nullopt, c.application);
        const std::vector<AppShare> shares = c.session.topApps();
        EXPECT_EQ(shares.size(), c.shares.size());
        for (std::size_t i = 0; i < std::min(shares.size(), c.shares.size()); ++i) {
            EXPECT_EQ(shares[i].name, c.shares[i].name);
            EXPECT_NEAR(shares[i].percentage, c.shares[i].percentage, 1e-9);
        }
        EXPECT_EQ(sessionFocusSeconds(c.session), c.session.activeDuration);
    }
}

// A saved session's focus time is its active duration as saved; a damaged record
// reads 0, never a negative or absurd figure.
TEST(SessionFigures, ASavedSessionsFocusTimeIsItsActiveDuration)
{
    const FocusSession session = saved(1000, {{"Xcode", 870}, {"Tamlo", 130}});
    EXPECT_EQ(sessionFocusSeconds(session), 1000);
    // The breakdown's shares leave the focus time as it is.
    ASSERT_EQ(session.topApps().size(), 2u);
    EXPECT_EQ(session.topApps()[0], (AppShare{"Xcode", 87}));
    EXPECT_EQ(sessionFocusSeconds(saved(-5, {})), 0);
    EXPECT_EQ(sessionFocusSeconds(saved(std::nan(""), {})), 0);
}

// Today's focus time counts the running session with its focus time, also while it
// is paused, and only on the day it began.
TEST(SessionFigures, TodaysFocusTimeCountsTheRunningSessionOnce)
{
    const QList<FocusSession> today{saved(1200, {}), saved(600, {})};
    FakeFocusEngine engine;
    const QDateTime now = localTime(2026, 3, 10, 12);
    EXPECT_EQ(todaysFocusSeconds(today, &engine, now), 1800);
    engine.setSessionStartTime(localTime(2026, 3, 10, 11, 50));
    engine.setActiveSeconds(300);
    engine.setElapsedSeconds(600);
    EXPECT_EQ(todaysFocusSeconds(today, &engine, now), 2100); // paused counts too
    engine.setSessionActive(true);
    EXPECT_EQ(todaysFocusSeconds(today, &engine, now), 2100);
    engine.setSessionStartTime(localTime(2026, 3, 9, 23, 50)); // began yesterday
    EXPECT_EQ(todaysFocusSeconds(today, &engine, now), 1800);
    EXPECT_EQ(todaysFocusSeconds(today, nullptr, now), 1800);
}

TEST(SessionFigures, RunningDeepWorkIsWhatTheSessionWillBeSavedWith)
{
    FakeFocusEngine engine;
    EXPECT_FALSE(runningDeepWorkSeconds(engine));
    engine.setSessionStartTime(localTime(2026, 3, 10, 9));
    engine.setActiveSeconds(1800);
    EXPECT_FALSE(runningDeepWorkSeconds(engine));
    engine.setDeep1ReachedTime(localTime(2026, 3, 10, 9, 25));
    EXPECT_EQ(runningDeepWorkSeconds(engine), 300);
    engine.setDeep1ReachedTime(localTime(2026, 3, 10, 9, 40)); // later than its focus time
    EXPECT_EQ(runningDeepWorkSeconds(engine), 0);
}
