// One session, one reading: the figures every view takes from engine/SessionFigures.h.
#include "engine/SessionFigures.h"

#include "engine/FocusLevelRules.h"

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

double sum(const QList<UsageShare> &shares)
{
    double total = 0;
    for (const UsageShare &share : shares)
        total += share.seconds;
    return total;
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
    EXPECT_EQ(shares[0].category, AppCategory::other);
    EXPECT_NEAR(shares[0].percentage, 87, 1e-9);
    EXPECT_NEAR(shares[0].seconds, 870, 1e-9);
    EXPECT_EQ(shares[1].category, AppCategory::tamlo);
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
