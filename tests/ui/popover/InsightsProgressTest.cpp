// The progress section's figures: the locale's weeks and the months as half-open
// periods, the change in per cent, and the bars with their minimum width.
#include "FakeClock.h"
#include "insights/InsightSessions.h"

#include "CaseName.h"
#include "engine/TextFormatting.h"
#include "ui/popover/InsightsProgress.h"

#include <gtest/gtest.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// One session at start, of the given active seconds, at one fixed focus level.
FocusSession worked(const QDateTime &start, double activeSeconds)
{
    return insightSession(start, activeSeconds, FocusLevel::deep1);
}

struct PeriodCase
{
    const char *name;
    QDateTime now;
    QList<FocusSession> sessions;
    // An unset value means that period has no comparison.
    std::optional<PeriodComparison> week;
    std::optional<PeriodComparison> month;
};

class Periods : public ::testing::TestWithParam<PeriodCase>
{};

TEST_P(Periods, WeeksAndMonthsAreHalfOpenAndNeedASessionOnBothSides)
{
    const PeriodCase &c = GetParam();
    // Works the periods out from now and the sessions alone, with no clock or page model.
    const ProgressData data = progressData(c.sessions, c.now);
    EXPECT_EQ(data.week, c.week);
    EXPECT_EQ(data.month, c.month);
    // hasData holds exactly when either period has a comparison.
    EXPECT_EQ(data.hasData, c.week.has_value() || c.month.has_value());
}

// The pinned locale (en_US) starts its weeks on Sunday. Thursday 12 March 2026:
// this week from Sunday 8 March, last week from 1 March; this month from 1 March,
// last month February.
const QDateTime kThursday = localTime(2026, 3, 12, 15);

// Worked totals: on 2 April this week starts 29 March, so 30 March (3600) and 1 April (1200) give
// 4800 against 600 on 25 March; March's month total is 4200 against April's 1200. A session
// starting exactly at now is not yet counted. Negative or infinite durations add 0, yet the week
// still exists with a current total of 0, since a session on each side is what counts. On 1 April
// at 08:00 April has no session yet, so there is no month.
INSTANTIATE_TEST_SUITE_P(
    InsightsProgress, Periods,
    ::testing::Values(PeriodCase{"NothingAnywhere", kThursday, {}, {}, {}},
                      PeriodCase{"ThisWeekOnlyGivesNoWeekButAMonth",
                                 kThursday,
                                 {worked(localTime(2026, 3, 9, 9), 3600), worked(localTime(2026, 2, 20, 9), 1800)},
                                 {},
                                 PeriodComparison{1800, 3600}},
                      PeriodCase{"BothWeeks",
                                 kThursday,
                                 // Sunday 8 March 00:00 starts this week; 1 March 00:00 last week.
                                 {worked(localTime(2026, 3, 8, 0), 5400), worked(localTime(2026, 3, 7, 23, 59), 3600),
                                  worked(localTime(2026, 3, 1, 0), 100)},
                                 PeriodComparison{3700, 5400},
                                 {}},
                      // This week began on Sunday 29 March, the day the clocks go forward: its
                      // sessions of March count for the week and for last month.
                      PeriodCase{"AWeekThatBeganLastMonth",
                                 localTime(2026, 4, 2, 12),
                                 {worked(localTime(2026, 3, 30, 9), 3600), worked(localTime(2026, 4, 1, 9), 1200),
                                  worked(localTime(2026, 3, 25, 9), 600)},
                                 PeriodComparison{600, 4800},
                                 PeriodComparison{4200, 1200}},
                      PeriodCase{"FirstOfTheMonthWithoutASessionYet",
                                 localTime(2026, 4, 1, 8),
                                 {worked(localTime(2026, 3, 31, 9), 3600), worked(localTime(2026, 3, 24, 9), 3600)},
                                 PeriodComparison{3600, 3600},
                                 {}},
                      PeriodCase{"ASessionStartingNowIsNotYetThisWeek",
                                 kThursday,
                                 {worked(kThursday, 3600), worked(localTime(2026, 3, 2, 9), 60)},
                                 {},
                                 {}},
                      PeriodCase{"DamagedDurationsAddNothing",
                                 kThursday,
                                 {worked(localTime(2026, 3, 10, 9), -500), worked(localTime(2026, 3, 10, 10), qInf()),
                                  worked(localTime(2026, 3, 3, 9), 60)},
                                 PeriodComparison{60, 0},
                                 {}}),
    test::CaseName());

struct ChangeCase
{
    const char *name;
    // Previous total first, then current, in seconds.
    PeriodComparison comparison;
    QString text;
    bool increase;
    // Expected bar fill fractions: the larger total fills the bar and the smaller is its share.
    BarFractions bars;
    QString before;
    QString after;
};

class Changes : public ::testing::TestWithParam<ChangeCase>
{};

TEST_P(Changes, PercentDirectionBarsAndDurations)
{
    const ChangeCase &c = GetParam();
    // The sign is always written and the percent is rounded to a whole number; with nothing
    // before, it reads +0%.
    EXPECT_EQ(changeText(c.comparison), c.text);
    EXPECT_EQ(isIncrease(c.comparison), c.increase);
    const BarFractions bars = barFractions(c.comparison);
    EXPECT_NEAR(bars.before, c.bars.before, 1e-9);
    EXPECT_NEAR(bars.after, c.bars.after, 1e-9);
    // The totals shown beside the bars, in whole hours and minutes.
    EXPECT_EQ(formatDuration(c.comparison.previousTotal), c.before);
    EXPECT_EQ(formatDuration(c.comparison.currentTotal), c.after);
}

// Percent: 5400 to 1800 is −66.7, shown −67; 1000 to 1124 is +12.4, shown +12; 800 to 1300 is
// exactly +62.5, shown +62, the even neighbour. Equal totals are not an increase. Durations drop
// leftover seconds: 1124 s is 18.7 minutes and shows 18m, and 59 s shows 0m.
INSTANTIATE_TEST_SUITE_P(
    InsightsProgress, Changes,
    ::testing::Values(ChangeCase{"HalfAgainAsMuch", {3600, 5400}, "+50%", true, {2.0 / 3, 1}, "1h 0m", "1h 30m"},
                      ChangeCase{"TwoThirdsLess", {5400, 1800}, "-67%", false, {1, 1.0 / 3}, "1h 30m", "30m"},
                      ChangeCase{"EqualWeeksReadAsADecrease", {2700, 2700}, "+0%", false, {1, 1}, "45m", "45m"},
                      ChangeCase{"AllZeroGivesSlivers", {0, 0}, "+0%", false, {0, 0}, "0m", "0m"},
                      ChangeCase{"NothingBeforeIsNoPercent", {0, 59}, "+0%", true, {0, 1}, "0m", "0m"},
                      ChangeCase{"RoundedByTheFormatter", {1000, 1124}, "+12%", true, {1000.0 / 1124, 1}, "16m", "18m"},
                      ChangeCase{"AnExactHalfGoesToEven", {800, 1300}, "+62%", true, {800.0 / 1300, 1}, "13m", "21m"},
                      ChangeCase{"TwoHoursEven", {7200, 3600}, "-50%", false, {1, 0.5}, "2h 0m", "1h 0m"}),
    test::CaseName());

TEST(InsightsProgressBars, ATinyOrZeroTotalStillShowsASliver)
{
    // A zero fraction still draws kMinimumBarWidth; 0.01 × 120 = 1.2 pixels is below it and is
    // raised to the minimum too.
    EXPECT_DOUBLE_EQ(filledBarWidth(120, 0), kMinimumBarWidth);
    EXPECT_DOUBLE_EQ(filledBarWidth(120, 0.01), kMinimumBarWidth);
    // Above the minimum the width is the plain product: 120 × 2/3 = 80.
    EXPECT_DOUBLE_EQ(filledBarWidth(120, 2.0 / 3), 80);
    EXPECT_DOUBLE_EQ(filledBarWidth(120, 1), 120);
}

} // namespace
