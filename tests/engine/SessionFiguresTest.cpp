// What views read of a session from engine/SessionFigures.h and the record itself.
#include "engine/SessionFigures.h"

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

// A session begun at 9:00 that runs with these elapsed and weighted active seconds.
void run(FakeFocusEngine &engine, double elapsed, double active)
{
    engine.setSessionStartTime(localTime(2026, 3, 10, 9));
    engine.setSessionActive(true);
    engine.setElapsedSeconds(elapsed);
    engine.setActiveSeconds(active);
}

} // namespace

// The running session's clock is its elapsed time, its countdown the engine's, and
// its level bar a quarter per level, whatever the active time within the level (it
// stood still a quarter from 0:06 to 7:57 as the level's bar should).
TEST(SessionFigures, TheRunningClockIsElapsedTimeAndTheBarAQuarterPerLevel)
{
    struct Case
    {
        FocusLevel level;
        double active;
        double elapsed; // half of it at half weight: more than the active time
        std::optional<double> toNext;
        double fill;
    };
    const Case cases[] = {
        {FocusLevel::idle, 0, 0, 1500, 0},
        {FocusLevel::warmUp, 6, 12, 1494, 0.25},
        {FocusLevel::warmUp, 477, 954, 1023, 0.25},
        {FocusLevel::warmUp, 1499, 2998, 1, 0.25},
        {FocusLevel::deep1, 1500, 3000, 1500, 0.5},
        {FocusLevel::deep1, 2699, 5000, 301, 0.5},
        {FocusLevel::deep2, 2700, 5400, 300, 0.75},
        {FocusLevel::deep2, 5399, 10798, 1, 0.75},
        {FocusLevel::deep3, 5400, 10800, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.active);
        FakeFocusEngine engine;
        run(engine, c.elapsed, c.active);
        engine.setFocusLevel(c.level);
        engine.setTimeToNextLevel(c.toNext);
        const RunningSessionFigures figures = runningSessionFigures(engine);
        EXPECT_EQ(figures.level, c.level);
        EXPECT_EQ(figures.elapsedSeconds, c.elapsed);
        EXPECT_EQ(figures.secondsToNextLevel, c.toNext);
        EXPECT_EQ(figures.levelFill, c.fill);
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
    EXPECT_EQ(figures.subject, (SessionSubject{AppCategory::coding, QStringLiteral("XTerm")}));
    EXPECT_TRUE(figures.inTamlo);
    ASSERT_EQ(figures.categories.size(), 2);
    EXPECT_EQ(figures.categories[0], (RunningCategory{AppCategory::coding, 300, 75}));
    EXPECT_EQ(figures.categories[1], (RunningCategory{AppCategory::tamlo, 100, 25}));

    FakeFocusEngine none;
    EXPECT_FALSE(runningSessionFigures(none).exists);
    EXPECT_EQ(runningSessionFigures(none).elapsedSeconds, 0);
}

// Each category's row holds its own seconds of the session and their share of the
// elapsed time: a category left in the background keeps its seconds while the
// session goes on elsewhere (Writing read 8m58s, then 8m7s, then 8m5s).
TEST(SessionFigures, TheActivityRowsAreEachCategorysSecondsAndItsShareOfTheElapsedTime)
{
    struct Case
    {
        const char *what;
        QMap<AppCategory, double> breakdown;
        double elapsed;
        double active;
        QList<RunningCategory> rows;
    };
    const Case cases[] = {
        {"writing, then the program itself",
         {{AppCategory::writing, 538}, {AppCategory::tamlo, 300}},
         838,
         688,
         {{AppCategory::writing, 538, 538 / 838.0 * 100}, {AppCategory::tamlo, 300, 300 / 838.0 * 100}}},
        {"a minute later, writing untouched",
         {{AppCategory::writing, 538}, {AppCategory::tamlo, 360}},
         898,
         718,
         {{AppCategory::writing, 538, 538 / 898.0 * 100}, {AppCategory::tamlo, 360, 360 / 898.0 * 100}}},
        {"time without an application counts in the whole only",
         {{AppCategory::coding, 150}},
         200,
         200,
         {{AppCategory::coding, 150, 75}}},
        {"equal shares in category order",
         {{AppCategory::research, 50}, {AppCategory::writing, 50}},
         100,
         100,
         {{AppCategory::writing, 50, 50}, {AppCategory::research, 50, 50}}},
        {"nothing elapsed: no shares, so no rows", {{AppCategory::coding, 5}}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeFocusEngine engine;
        run(engine, c.elapsed, c.active);
        engine.setCurrentSessionActivityBreakdown(c.breakdown);
        const QList<RunningCategory> rows = runningSessionFigures(engine).categories;
        ASSERT_EQ(rows.size(), c.rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].category, c.rows[i].category);
            EXPECT_EQ(rows[i].seconds, c.rows[i].seconds);
            EXPECT_NEAR(rows[i].share, c.rows[i].share, 1e-9);
        }
    }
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
        {"the primary application, other by its name, reads as saved",
         saved(600, {{"Terminal", 600}}, AppCategory::coding, QStringLiteral("Terminal")),
         AppCategory::coding,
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

// Today's focus time adds the running session's elapsed time while it runs (not
// while it is paused), whichever day it began on.
TEST(SessionFigures, TodaysFocusTimeAddsTheRunningSessionsElapsedTimeWhileItRuns)
{
    const QList<FocusSession> today{saved(1200, {}), saved(600, {})};
    struct Case
    {
        const char *what;
        bool engine;
        std::optional<QDateTime> start;
        bool running;
        double total;
    };
    const Case cases[] = {
        {"no engine", false, std::nullopt, false, 1800},
        {"no session", true, std::nullopt, false, 1800},
        {"running: its elapsed time, not its active time", true, localTime(2026, 3, 10, 11, 50), true, 2400},
        {"paused", true, localTime(2026, 3, 10, 11, 50), false, 1800},
        {"running since yesterday", true, localTime(2026, 3, 9, 23, 50), true, 2400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeFocusEngine engine;
        engine.setSessionStartTime(c.start);
        engine.setActiveSeconds(300);
        engine.setElapsedSeconds(600);
        engine.setSessionActive(c.running);
        EXPECT_EQ(todaysFocusSeconds(today, c.engine ? &engine : nullptr), c.total);
    }
}

// What the running session adds to today's deep work: its deep-work total while it
// runs at a deep level, nothing otherwise (7m42s at deep focus read "Deep Work 0m").
TEST(SessionFigures, TheRunningSessionAddsItsDeepWorkTotalOnlyWhileInDeepFocus)
{
    struct Case
    {
        const char *what;
        bool running;
        FocusLevel level;
        double deepTotal;
        std::optional<double> added;
    };
    const Case cases[] = {
        {"no session", false, FocusLevel::idle, 0, std::nullopt},
        {"warming up", true, FocusLevel::warmUp, 0, std::nullopt},
        {"deep focus", true, FocusLevel::deep1, 462, 462},
        {"sustained deep focus", true, FocusLevel::deep2, 1500, 1500},
        {"extended deep focus", true, FocusLevel::deep3, 3000, 3000},
        {"knocked back to warming up", true, FocusLevel::warmUp, 900, std::nullopt},
        {"paused at deep focus", false, FocusLevel::deep1, 462, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeFocusEngine engine;
        engine.setSessionStartTime(localTime(2026, 3, 10, 9));
        engine.setSessionActive(c.running);
        engine.setFocusLevel(c.level);
        engine.setActiveSeconds(1800);
        // When deep focus began says nothing of the deep-work total.
        engine.setDeep1ReachedTime(localTime(2026, 3, 10, 9, 40));
        engine.setCurrentDeepWorkTotal(c.deepTotal);
        EXPECT_EQ(runningDeepWorkSeconds(engine), c.added);
    }
}
