// One session, one reading: the figures every view takes from engine/SessionFigures.h.
#include "engine/SessionFigures.h"

#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include <gtest/gtest.h>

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

double sum(const QList<UsageShare> &shares)
{
    double total = 0;
    for (const UsageShare &share : shares)
        total += share.seconds;
    return total;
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

// A saved session reads the same everywhere: its application is the key with the
// most time (not a 13 % key of another category), and its parts add up to its
// focus time (a donut of 59 minutes beside a total of 42 could not happen).
TEST(SessionFigures, ASavedSessionReadsTheSameEverywhere)
{
    struct Case
    {
        const char *name;
        FocusSession session;
        SessionSubject subject;
        QList<std::pair<AppCategory, double>> categories;
    };
    const Case cases[] = {
        {"the key with the most time",
         saved(1020, {{"XTerm", 1820}, {"Tamlo", 272}}, AppCategory::coding, QStringLiteral("XTerm")),
         {AppCategory::coding, QStringLiteral("XTerm")},
         {{AppCategory::coding, 1020 * 1820.0 / 2092}, {AppCategory::tamlo, 1020 * 272.0 / 2092}}},
        {"a generic name keeps the category it was saved with",
         saved(600, {{"Terminal", 600}}, AppCategory::coding, QStringLiteral("Terminal")),
         {AppCategory::coding, QStringLiteral("Terminal")},
         {{AppCategory::coding, 600}}},
        {"system processes and empty keys left out",
         saved(100, {{"Dock", 500}, {"Slack", 100}, {"Zed", 0}}),
         {AppCategory::communication, QStringLiteral("Slack")},
         {{AppCategory::communication, 100}}},
        {"no breakdown: the saved primary pair",
         saved(900, {}, AppCategory::writing, QStringLiteral("Pages")),
         {AppCategory::writing, QStringLiteral("Pages")},
         {{AppCategory::writing, 900}}},
        {"nothing known: all of it as Other", saved(300, {}), {}, {{AppCategory::other, 300}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sessionSubject(c.session), c.subject);
        const QList<std::pair<AppCategory, double>> categories = focusByCategory(c.session);
        ASSERT_EQ(categories.size(), c.categories.size());
        double total = 0;
        for (qsizetype i = 0; i < categories.size(); ++i) {
            EXPECT_EQ(categories[i].first, c.categories[i].first);
            EXPECT_NEAR(categories[i].second, c.categories[i].second, 1e-9);
            total += categories[i].second;
        }
        EXPECT_NEAR(total, c.session.activeDuration, 1e-9);
        const QList<UsageShare> keys = focusByUsageKey(c.session);
        if (!keys.isEmpty()) {
            EXPECT_NEAR(sum(keys), c.session.activeDuration, 1e-9);
        }
    }
}

TEST(SessionFigures, UsageSharesKeepTheShareOfTimeAndCarryFocusTime)
{
    const QList<UsageShare> shares = focusByUsageKey(saved(1000, {{"XTerm", 870}, {"Tamlo", 130}}));
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].key, "XTerm");
    EXPECT_EQ(shares[0].category, AppCategory::coding);
    EXPECT_NEAR(shares[0].percentage, 87, 1e-9);
    EXPECT_NEAR(shares[0].seconds, 870, 1e-9);
    EXPECT_EQ(shares[1].category, AppCategory::tamlo);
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
