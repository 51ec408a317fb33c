// The analytics page's rules: the metric strip, the top applications, the day series
// and its summary, the places, the categories and the donut's geometry.
#include "ui/mainwindow/analytics/AnalyticsRules.h"

#include "engine/TextFormatting.h"
#include "tracking/AppTracker.h"
#include "ui/components/StatStrip.h"

#include "ScopedTimeZone.h"
#include "SessionFixtures.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <algorithm>

using namespace tamlo;

namespace {

// Builds a local wall time in the machine's zone, noon by default, converted to UTC, so day
// boundaries in the rules follow local midnight.
QDateTime local(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toUTC();
}

// The session ends at its start plus its active seconds. timeToDeep1, when given, decides its
// deep-work share in the metric strip.
FocusSession session(const QDateTime &start, double active, std::optional<double> timeToDeep1 = std::nullopt)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = start.addSecs(qint64(active));
    s.activeDuration = active;
    s.timeToDeep1 = timeToDeep1;
    return s;
}

FocusSession withApps(FocusSession s, QMap<QString, double> apps)
{
    s.appUsageBreakdown = std::move(apps);
    return s;
}

// Both names are optional; the location tests show that the final place name wins whenever it is
// present.
FocusSession atPlace(FocusSession s, std::optional<QString> finalPlaceName, std::optional<QString> location)
{
    s.finalPlaceName = std::move(finalPlaceName);
    s.location = std::move(location);
    return s;
}

// 15:00 local on Saturday 14 March 2026, so the seven-day window runs from 8 to 14 March.
const QDateTime kNow = local(2026, 3, 14, 15, 0);

} // namespace

// --- Metric strip -------------------------------------------------------------------

struct MetricsCase
{
    const char *what;
    QList<FocusSession> sessions;
    // Expected texts, in the strip's order.
    QStringList values; // Total Focus, Deep Work, Sessions, Avg Session
};

TEST(AnalyticsMetricStrip, ShowsTotalDeepShareCountAndAverage)
{
    // Deep work is the active time after deep 1: 1800 − 600 = 1200 of 1800 gives 67%, and a deep 1
    // past the end gives none. Three sessions total 3660 s, "1h 1m", and average 1220 s, shown
    // without its seconds as "20m". In the last case 3000 of 7200 s is 41.7%, "42%".
    const QList<MetricsCase> cases{
        {"no sessions", {}, {"0m", "0%", "0", "0m"}},
        {"30 minutes, deep 1 after 10", {session(kNow, 1800, 600)}, {"30m", "67%", "1", "30m"}},
        {"deep 1 later than the active time adds nothing", {session(kNow, 600, 900)}, {"10m", "0%", "1", "10m"}},
        {"10, 20 and 31 minutes average 20m 20s",
         {session(kNow, 600), session(kNow, 1200), session(kNow, 1860)},
         {"1h 1m", "0%", "3", "20m"}},
        {"only sessions with deep 1 count towards deep work",
         {session(kNow, 3600, 600), session(kNow, 3600)},
         {"2h 0m", "42%", "2", "1h 0m"}},
    };
    for (const MetricsCase &c : cases) {
        // The strip always has four items, even with no sessions.
        const QList<StatStripItem> items = metricStrip(c.sessions);
        ASSERT_EQ(items.size(), 4) << c.what;
        QStringList values;
        for (const StatStripItem &item : items)
            values << item.value;
        EXPECT_EQ(values, c.values) << c.what;
    }
    const QList<StatStripItem> items = metricStrip({});
    EXPECT_EQ(items[0].label, "Total Focus");
    EXPECT_EQ(items[1].label, "Deep Work");
    EXPECT_EQ(items[2].label, "Sessions");
    EXPECT_EQ(items[3].label, "Avg Session");
    EXPECT_EQ(items[1].icon, "flame.fill");
    // The total carries no trend.
    EXPECT_FALSE(items[0].trend);
}

// --- Top apps -----------------------------------------------------------------------

TEST(AnalyticsAppTotals, SumsAppsLeavesOutSystemProcessesAndKeepsFirstSeenOrderForTies)
{
    // System processes left out.
    const QList<FocusSession> sessions{
        withApps(session(kNow, 420), {{"Zed Notes", 300}, {"Dock", 900}, {"Terminal", 120}}),
        withApps(session(kNow, 300), {{"Alpha Editor", 300}, {"mdworker_shared", 50}, {"My Spotlight Tool", 60}}),
        withApps(session(kNow, 600), {}), session(kNow, 900), // no breakdown: nothing, not even its primary application
    };
    // Only three bars remain: Dock, mdworker_shared and My Spotlight Tool are all left out, and
    // the empty and missing breakdowns add none.
    const QList<AppUsageBar> bars = appTotals(sessions);
    ASSERT_EQ(bars.size(), 3);
    // Zed Notes was seen first (in the newest session), so it leads the tie.
    EXPECT_EQ(bars[0].appName, "Zed Notes");
    // Alpha Editor would lead by name, so the tie at 300 seconds is decided by which session came
    // first in the list.
    EXPECT_EQ(bars[1].appName, "Alpha Editor");
    EXPECT_EQ(bars[2].appName, "Terminal");
    EXPECT_DOUBLE_EQ(bars[0].duration, 300);
    // Each bar gets its own id.
    EXPECT_NE(bars[0].id, bars[1].id);
}

// The bars are the breakdowns' recorded seconds, not a share of the active time;
// every name but a system process's is listed, and sorted by the application rules
// or, where they say Other, as the session sorts its primary application.
TEST(AnalyticsAppTotals, RecordedSecondsByName)
{
    // Terminal's name alone sorts as other, so the session's saved primary category is what makes
    // it coding.
    FocusSession generic = withApps(session(kNow, 600), {{"Terminal", 600}, {"Qwerty", 100}});
    generic.primaryCategory = AppCategory::coding;
    generic.primaryApp = QStringLiteral("Terminal");
    const FocusSession quill = test::quillSession(kNow);
    // Quill first appears here, where only Xcode's category is given. The later Quill session
    // supplies writing, and the two add up to 20 + 86 = 106 seconds.
    FocusSession quillAside = withApps(session(kNow, 600), {{"Quill", 20}, {"Xcode", 500}});
    quillAside.primaryCategory = AppCategory::coding;
    quillAside.primaryApp = QStringLiteral("Xcode");
    struct Bar
    {
        const char *name;
        AppCategory category;
        double seconds;
    };
    struct Row
    {
        const char *name;
        QList<FocusSession> sessions;
        QList<Bar> bars;
    };
    // Zed Notes' 300 and Qwerty's 100 in a 600-second session are taken as recorded, not as
    // shares. Slack at 0 seconds still gets a bar, and github.com is treated as a plain name, so
    // it falls to other.
    const QList<Row> rows{
        {"recorded seconds, not a share of the active time",
         {withApps(session(kNow, 600), {{"Zed Notes", 300}, {"Qwerty", 100}})},
         {{"Zed Notes", AppCategory::writing, 300}, {"Qwerty", AppCategory::other, 100}}},
        {"an application of 0 seconds is listed",
         {withApps(session(kNow, 60), {{"Xcode", 60}, {"Slack", 0}})},
         {{"Xcode", AppCategory::coding, 60}, {"Slack", AppCategory::communication, 0}}},
        {"a site's domain sorted as a name",
         {withApps(session(kNow, 400), {{"github.com", 400}})},
         {{"github.com", AppCategory::other, 400}}},
        {"the primary application, other by its name, as the session was saved; another key by its name",
         {generic},
         {{"Terminal", AppCategory::coding, 600}, {"Qwerty", AppCategory::other, 100}}},
        {"as its card and today's summary sort it",
         {quill},
         {{"Quill", AppCategory::writing, 86}, {"Tamlo", AppCategory::tamlo, 4}}},
        {"a name first seen where nothing is known of it takes a category known later",
         {quillAside, quill},
         {{"Xcode", AppCategory::coding, 500}, {"Quill", AppCategory::writing, 106}, {"Tamlo", AppCategory::tamlo, 4}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<AppUsageBar> bars = appTotals(row.sessions);
        EXPECT_EQ(bars.size(), row.bars.size());
        // The shorter length bounds the loop, so a size mismatch fails above without indexing past
        // either list.
        for (qsizetype i = 0; i < std::min(bars.size(), row.bars.size()); ++i) {
            EXPECT_EQ(bars[i].appName, QString::fromUtf8(row.bars[i].name));
            EXPECT_EQ(bars[i].category, row.bars[i].category);
            EXPECT_EQ(bars[i].duration, row.bars[i].seconds);
        }
    }
}

TEST(AnalyticsAppTotals, KeepsTheTenLargestAndCategorisesDottedNamesAsBundleIdentifiers)
{
    // A dotted name whose category changes when it is also passed as the bundle identifier.
    const QString bundleLike = QStringLiteral("com.todesktop.230313mzl4w4u92");
    // Guards the premise: if both calls agreed, the category check below could not tell which
    // reading appTotals used.
    ASSERT_NE(AppTracker::categorize(bundleLike), AppTracker::categorize(bundleLike, bundleLike));
    QMap<QString, double> apps;
    double recorded = 5000;
    for (int i = 0; i < 12; ++i) {
        // Names are zero-padded to two digits, App 00 to App 11, each with 100 + i seconds.
        apps.insert(QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0')), 100 + i);
        // recorded ends at 5000 + 1266 = 6266, matching the breakdown.
        recorded += 100 + i;
    }
    apps.insert(bundleLike, 5000);
    const QList<AppUsageBar> bars = appTotals({withApps(session(kNow, recorded), apps)});
    // Thirteen names go in and only the ten largest remain: the bundle name at 5000, then App 11
    // down to App 03.
    ASSERT_EQ(bars.size(), 10);
    EXPECT_EQ(bars[0].appName, bundleLike);
    EXPECT_EQ(bars[0].category, AppTracker::categorize(bundleLike, bundleLike));
    EXPECT_EQ(bars[1].appName, "App 11");
    EXPECT_EQ(bars[9].appName, "App 03");
    // The tooltip's share is of the listed bars only.
    double total = 0;
    for (const AppUsageBar &bar : bars)
        total += bar.duration;
    // The listed bars total 5000 + 103 + … + 111 = 5963 seconds. So 5000 s is 83.8%, shown as
    // "84%", and reads "1h 23m" with its seconds dropped.
    EXPECT_EQ(appTooltipDetail(bars[0], total), "1h 23m · " + rawValue(bars[0].category) + " · 84%");
    // A zero total gives 0% rather than dividing by zero.
    EXPECT_EQ(appTooltipDetail(bars[0], 0), "1h 23m · " + rawValue(bars[0].category) + " · 0%");
}

// --- Daily trend --------------------------------------------------------------------

TEST(AnalyticsDailyPoints, OnePointPerLocalDayOldestFirstForEachPeriod)
{
    // Periods count back inclusively from today: 14 March minus 6 days is 8 March, minus 13 is 1
    // March, and minus 29 is 13 February, since February 2026 has 28 days.
    for (const auto &[period, count, first] : {std::tuple{AnalyticsPeriod::sevenDays, 7, QDate(2026, 3, 8)},
                                               std::tuple{AnalyticsPeriod::fourteenDays, 14, QDate(2026, 3, 1)},
                                               std::tuple{AnalyticsPeriod::thirtyDays, 30, QDate(2026, 2, 13)}}) {
        const QList<DailyFocusPoint> points = dailyFocusPoints({}, period, kNow);
        ASSERT_EQ(points.size(), count);
        EXPECT_EQ(points.first().date, first.startOfDay().toUTC());
        EXPECT_EQ(points.last().date, QDate(2026, 3, 14).startOfDay().toUTC());
        // With no sessions, every day is still present at zero hours.
        for (const DailyFocusPoint &point : points)
            EXPECT_EQ(point.hours, 0);
    }
}

TEST(AnalyticsDailyPoints, ASessionCountsForTheDayItStartedOn)
{
    // The 23:30 session runs mostly into the 14th, yet its whole two hours go to the 13th. The
    // window starts at 8 March 00:00 rather than now minus seven days, so the 7 March session is
    // left out even though it started less than seven days ago.
    const QList<FocusSession> sessions{
        session(local(2026, 3, 13, 23, 30), 7200),          // across midnight: yesterday
        session(local(2026, 3, 14, 0, 0), 1800),            // today's first minute
        session(local(2026, 3, 7, 16, 0), 3600),            // seven days ago, later than now: no point
        session(local(2026, 3, 8, 0, 0).addSecs(-1), 3600), // the second before the first day
    };
    const QList<DailyFocusPoint> points = dailyFocusPoints(sessions, AnalyticsPeriod::sevenDays, kNow);
    ASSERT_EQ(points.size(), 7);
    // points[5] is 13 March and points[6] is today.
    EXPECT_DOUBLE_EQ(points[5].hours, 2.0);
    EXPECT_DOUBLE_EQ(points[6].hours, 0.5);
    double total = 0;
    for (const DailyFocusPoint &point : points)
        total += point.hours;
    EXPECT_DOUBLE_EQ(total, 2.5);
}

TEST(AnalyticsDailyPoints, DaysAcrossADaylightSavingChangeStartAtLocalMidnight)
{
    // The test runs under the Berlin zone for its scope.
    const test::ScopedTimeZone berlin;
    // Berlin moves to summer time on 29 March 2026: that day has 23 hours.
    const QDateTime now = local(2026, 4, 1, 9, 0);
    const QList<FocusSession> sessions{session(local(2026, 3, 29, 1, 30), 3600),
                                       session(local(2026, 3, 29, 23, 30), 1800),
                                       session(local(2026, 3, 30, 0, 15), 900)};
    // Seven days ending on 1 April start on 26 March, so index 3 is 29 March.
    const QList<DailyFocusPoint> points = dailyFocusPoints(sessions, AnalyticsPeriod::sevenDays, now);
    ASSERT_EQ(points.size(), 7);
    EXPECT_EQ(points[3].date.toLocalTime(), QDateTime(QDate(2026, 3, 29), QTime(0, 0)));
    EXPECT_EQ(points[4].date.toLocalTime(), QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
    // The 23-hour step shows that each day starts at its own local midnight. Stepping by 24 hours
    // would put the boundary at 01:00 on the 30th and move the 00:15 session into the 29th.
    EXPECT_EQ(points[3].date.secsTo(points[4].date), 23 * 3600);
    // 3600 + 1800 s on the 29th make 1.5 h, and 900 s on the 30th make 0.25 h.
    EXPECT_DOUBLE_EQ(points[3].hours, 1.5);
    EXPECT_DOUBLE_EQ(points[4].hours, 0.25);
}

TEST(AnalyticsTrendSummary, TotalsAverageAndTheEarliestBestDay)
{
    // Three hours on one day of seven.
    QList<DailyFocusPoint> points =
        dailyFocusPoints({session(local(2026, 3, 10, 9, 0), 3 * 3600)}, AnalyticsPeriod::sevenDays, kNow);
    TrendSummary summary = trendSummary(points);
    // Three hours over seven days average 0.43 h, written "0.4h".
    EXPECT_EQ(trendSummaryValues(summary), (QStringList{"3.0h", "0.4h", "3.0h — Mar 10"}));
    ASSERT_TRUE(summary.best);
    EXPECT_EQ(bestDayText(*summary.best), "3.0h — Mar 10");

    // A tie goes to the earlier day; an empty week names its oldest day.
    points = dailyFocusPoints({session(local(2026, 3, 12, 9, 0), 3600), session(local(2026, 3, 9, 9, 0), 3600)},
                              AnalyticsPeriod::sevenDays, kNow);
    // 9 and 12 March each hold one hour, and the earlier day wins.
    EXPECT_EQ(bestDayText(*trendSummary(points).best), "1.0h — Mar 9");
    points = dailyFocusPoints({}, AnalyticsPeriod::sevenDays, kNow);
    summary = trendSummary(points);
    // With nothing recorded, there is still a best day: the oldest, 8 March, at zero.
    EXPECT_EQ(trendSummaryValues(summary), (QStringList{"0.0h", "0.0h", "0.0h — Mar 8"}));

    // Fifty minutes over three days read in tenths of an hour.
    points = dailyFocusPoints({session(local(2026, 3, 9, 9, 0), 1200), session(local(2026, 3, 11, 9, 0), 1080),
                               session(local(2026, 3, 13, 9, 0), 720)},
                              AnalyticsPeriod::sevenDays, kNow);
    // 1200 + 1080 + 720 = 3000 s, or 0.83 h, written "0.8h".
    EXPECT_EQ(trendSummaryValues(trendSummary(points)).value(0), "0.8h");
    // Screen readers hear a day's time in hours and minutes.
    EXPECT_EQ(durationText(trendSummary(points).total), "50m");
}

// The page writes its figures as it spells them out: the trend's hours in tenths of
// an hour ("%.1fh"), halves rounded as C rounds them, and counts followed by their
// plural word whatever the count.
TEST(AnalyticsFigureTexts, EachFigureAsThePageWritesIt)
{
    const QList<DailyFocusPoint> week =
        dailyFocusPoints({session(local(2026, 3, 10, 9, 0), 3 * 3600)}, AnalyticsPeriod::sevenDays, kNow);
    const QList<DailyFocusPoint> quarter =
        dailyFocusPoints({session(local(2026, 3, 10, 9, 0), 900)}, AnalyticsPeriod::sevenDays, kNow);
    const QList<DailyFocusPoint> empty = dailyFocusPoints({}, AnalyticsPeriod::sevenDays, kNow);
    // 600 seconds over one session, while Home has 3900 seconds over two.
    const LocationStat once{QUuid(), "Cafe", 600, 1};
    const LocationStat twice{QUuid(), "Home", 3900, 2};
    // 0.25 h is exactly representable, so "%.1f" rounds the half to even and gives "0.2". 3900 s
    // reads "1h 5m", and a count of one still takes "sessions" or "categories".
    const struct
    {
        const char *figure;
        QString text;
        const char *expected;
    } cases[] = {
        {"Total", trendSummaryValues(trendSummary(week)).value(0), "3.0h"},
        {"Daily avg", trendSummaryValues(trendSummary(week)).value(1), "0.4h"},
        {"Best day", trendSummaryValues(trendSummary(week)).value(2), "3.0h — Mar 10"},
        {"Total of a quarter hour (a half rounds to even)", trendSummaryValues(trendSummary(quarter)).value(0), "0.2h"},
        {"Total of nothing", trendSummaryValues(trendSummary(empty)).value(0), "0.0h"},
        {"Daily avg of nothing", trendSummaryValues(trendSummary(empty)).value(1), "0.0h"},
        {"Best day of nothing", trendSummaryValues(trendSummary(empty)).value(2), "0.0h — Mar 8"},
        {"Day tooltip", dayTooltipDetail(*pointOnDay(week, local(2026, 3, 10, 12, 0))), "3.0h focus"},
        {"Location tooltip, one session", locationTooltipDetail(once), "10m · 1 sessions"},
        {"Location tooltip, two sessions", locationTooltipDetail(twice), "1h 5m · 2 sessions"},
        {"Location bar count", sessionCountText(1), "(1)"},
        {"Categories, one", categoryCountText(1), "1 categories"},
        {"Categories, four", categoryCountText(4), "4 categories"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected)) << c.figure;
}

TEST(AnalyticsTrendSummary, DayTextsAndLabelSpacing)
{
    const QList<DailyFocusPoint> points =
        dailyFocusPoints({session(local(2026, 3, 14, 9, 0), 9000)}, AnalyticsPeriod::sevenDays, kNow);
    // 22:10 on the 14th finds that local day's point, while a time on the 15th, past the window,
    // finds none.
    const std::optional<DailyFocusPoint> today = pointOnDay(points, local(2026, 3, 14, 22, 10));
    ASSERT_TRUE(today);
    EXPECT_EQ(weekdayMonthDayText(today->date.toLocalTime().date()), "Sat, Mar 14");
    // 9000 s is 2.5 h.
    EXPECT_EQ(dayTooltipDetail(*today), "2.5h focus");
    EXPECT_FALSE(pointOnDay(points, local(2026, 3, 15, 9, 0)));
    // Seven days label every day, fourteen label every second day and thirty every fourth, which
    // keeps seven or eight labels.
    EXPECT_EQ(dateLabelIndices(7, AnalyticsPeriod::sevenDays), (QList<qsizetype>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(dateLabelIndices(14, AnalyticsPeriod::fourteenDays), (QList<qsizetype>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(dateLabelIndices(30, AnalyticsPeriod::thirtyDays), (QList<qsizetype>{0, 4, 8, 12, 16, 20, 24, 28}));
    EXPECT_EQ(hoursAxisLabel(2), "2h");
    EXPECT_EQ(hoursAxisLabel(2.4), "2h 24m");
    EXPECT_EQ(hoursAxisLabel(0.25), "15m");
    // A tiny negative left by rounding reads as zero, and NaN has no label at all.
    EXPECT_EQ(hoursAxisLabel(-1e-17), "0");
    EXPECT_FALSE(hoursAxisLabel(std::nan("")));
}

// Fifty minutes over a week or a month read on their axes: round marks whose labels
// are all different (they all read "0h" before), the longest day inside the axis.
TEST(AnalyticsHoursAxis, MarksAreRoundAndNoTwoLabelsReadAlike)
{
    struct Case
    {
        double maxHours;
        double end;
        QStringList labels;
    };
    // An empty chart is given one hour. 25 minutes rounds up to 30 with 10-minute marks, and 50
    // minutes to an hour in quarters. 2.9 h rounds to 3 in whole hours, 5.5 h to 6 in 2-hour
    // steps, and 30 h to 32 in 8-hour steps.
    const Case cases[] = {
        {0, 1, {"0", "15m", "30m", "45m", "1h"}}, // an empty chart reaches an hour
        {20.0 / 60, 20.0 / 60, {"0", "5m", "10m", "15m", "20m"}},
        {25.0 / 60, 0.5, {"0", "10m", "20m", "30m"}},
        {50.0 / 60, 1, {"0", "15m", "30m", "45m", "1h"}},
        {1.0 / 60, 1.0 / 60, {"0", "1m"}},
        {2.9, 3, {"0", "1h", "2h", "3h"}},
        {5.5, 6, {"0", "2h", "4h", "6h"}},
        {30, 32, {"0", "8h", "16h", "24h", "32h"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maxHours);
        const HoursAxis axis = hoursAxis(c.maxHours);
        EXPECT_NEAR(axis.end, c.end, 1e-9);
        // The axis end is never below the data's maximum.
        EXPECT_GE(axis.end, c.maxHours);
        QStringList labels;
        // A tick without a label becomes an empty string, which the distinctness check would catch
        // if it appeared twice.
        for (double tick : axis.ticks)
            labels << hoursAxisLabel(tick).value_or(QString());
        EXPECT_EQ(labels, c.labels);
        // No two labels may be equal.
        EXPECT_EQ(QSet<QString>(labels.cbegin(), labels.cend()).size(), labels.size());
    }
}

// --- Locations ----------------------------------------------------------------------

TEST(AnalyticsLocationStats, NamesPlacesAndDropsUnknownOnlyWithoutTime)
{
    struct Case
    {
        const char *what;
        QList<FocusSession> sessions;
        QStringList names;
    };
    // A named place keeps its bar even with no time; only Unknown, for a session with no name at
    // all, needs time. An empty final name stays a place of its own instead of falling back to the
    // label, which only the nullopt session does, so Home at 120 s leads "" at 60 s.
    const QList<Case> cases{
        {"no place and no time: nothing", {atPlace(session(kNow, 0), std::nullopt, std::nullopt)}, {}},
        {"no place with time: Unknown", {atPlace(session(kNow, 60), std::nullopt, std::nullopt)}, {"Unknown"}},
        {"the final place name wins over the label",
         {atPlace(session(kNow, 60), QStringLiteral("Office"), QStringLiteral("Home"))},
         {"Office"}},
        {"an empty name is a place of its own",
         {atPlace(session(kNow, 60), QString(), QStringLiteral("Home")),
          atPlace(session(kNow, 120), std::nullopt, QStringLiteral("Home"))},
         {"Home", ""}},
        {"a place with no time keeps its bar",
         {atPlace(session(kNow, 0), QStringLiteral("Library"), std::nullopt)},
         {"Library"}},
    };
    for (const Case &c : cases) {
        QStringList names;
        for (const LocationStat &stat : locationStats(c.sessions))
            names << stat.name;
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(AnalyticsLocationStats, SumsSecondsAndSessionsLargestFirst)
{
    // Home sums 1800 + 2100 = 3900 s over two sessions, while Cafe and Office tie at 600.
    const QList<LocationStat> stats = locationStats({
        atPlace(session(kNow, 600), QStringLiteral("Cafe"), std::nullopt),
        atPlace(session(kNow, 1800), QStringLiteral("Home"), std::nullopt),
        atPlace(session(kNow, 2100), QStringLiteral("Home"), std::nullopt),
        atPlace(session(kNow, 600), QStringLiteral("Office"), std::nullopt),
    });
    ASSERT_EQ(stats.size(), 3);
    EXPECT_EQ(stats[0].name, "Home");
    EXPECT_EQ(stats[0].sessionCount, 2);
    EXPECT_EQ(locationTooltipDetail(stats[0]), "1h 5m · 2 sessions");
    EXPECT_EQ(stats[1].name, "Cafe");
    EXPECT_EQ(stats[2].name, "Office");
    // The count keeps "sessions" even for one.
    EXPECT_EQ(locationTooltipDetail(stats[2]), "10m · 1 sessions");
    // The bar's count is shown in parentheses.
    EXPECT_EQ(sessionCountText(3), "(3)");
}

// --- Categories ---------------------------------------------------------------------

// The donut counts each breakdown's recorded seconds by the application rules, system
// processes left out; only a session without a breakdown counts its active time
// under its primary category. A breakdown that is empty or holds only system
// processes adds nothing, whatever its session's primary category.
TEST(AnalyticsCategoryTotals, BreakdownsBySecondsPrimaryCategoriesOnlyWithoutOne)
{
    // With no breakdown, its 1200 active seconds count as research.
    FocusSession primaryOnly = session(kNow, 1200);
    primaryOnly.primaryCategory = AppCategory::research;
    FocusSession emptyBreakdown = withApps(session(kNow, 500), {});
    emptyBreakdown.primaryCategory = AppCategory::leisure;
    // A breakdown of system processes alone makes 4060 s count for nothing, not even as leisure.
    FocusSession systemOnly = withApps(session(kNow, 400), {{"Dock", 4000}, {"mdworker_shared", 60}});
    systemOnly.primaryCategory = AppCategory::leisure;
    FocusSession generic = withApps(session(kNow, 600), {{"Terminal", 600}});
    generic.primaryCategory = AppCategory::coding;
    generic.primaryApp = QStringLiteral("Terminal");
    using Slices = QList<std::pair<AppCategory, double>>;
    struct Row
    {
        const char *name;
        QList<FocusSession> sessions;
        Slices slices; // largest first
    };
    // Xcode's 1800 exceeds the active 1000, since recorded seconds are used as they are. The two
    // zero cases differ: a zero slice beside others keeps its place, but when every second is zero
    // there is no slice at all, so no percentage divides by zero.
    const QList<Row> rows{
        {"recorded seconds, not the active time",
         {withApps(session(kNow, 1000), {{"Xcode", 1800}, {"Slack", 600}})},
         {{AppCategory::coding, 1800}, {AppCategory::communication, 600}}},
        {"no breakdown: the active time under the primary category", {primaryOnly}, {{AppCategory::research, 1200}}},
        {"an empty breakdown adds nothing", {emptyBreakdown}, {}},
        {"system processes alone add nothing", {systemOnly}, {}},
        {"neither a breakdown nor a primary category adds nothing", {session(kNow, 700)}, {}},
        {"the primary application, other by its name, as the session was saved",
         {generic},
         {{AppCategory::coding, 600}}},
        {"as its card and today's summary sort it",
         {test::quillSession(kNow)},
         {{AppCategory::writing, 86}, {AppCategory::tamlo, 4}}},
        {"a dotted name as a bundle identifier, a site's domain as a name",
         {withApps(session(kNow, 900), {{"com.todesktop.230313mzl4w4u92", 500}, {"github.com", 400}})},
         {{AppCategory::coding, 500}, {AppCategory::other, 400}}},
        {"a category of 0 seconds keeps its slice",
         {withApps(session(kNow, 600), {{"Xcode", 600}, {"Slack", 0}})},
         {{AppCategory::coding, 600}, {AppCategory::communication, 0}}},
        {"all together",
         {withApps(session(kNow, 1000), {{"Xcode", 1800}, {"Slack", 600}}), primaryOnly, emptyBreakdown, systemOnly,
          session(kNow, 700)},
         {{AppCategory::coding, 1800}, {AppCategory::research, 1200}, {AppCategory::communication, 600}}},
        {"no seconds at all: no slice", {withApps(session(kNow, 0), {{"Xcode", 0}})}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<CategorySlice> slices = categoryTotals(row.sessions);
        Slices got;
        double total = 0;
        for (const CategorySlice &slice : slices) {
            got.append({slice.category, slice.duration});
            total += slice.duration;
        }
        EXPECT_EQ(got, row.slices);
        for (const CategorySlice &slice : slices)
            EXPECT_DOUBLE_EQ(slice.percentage, slice.duration / total * 100);
    }
    EXPECT_EQ(categoryCountText(1), "1 categories");
}

TEST(AnalyticsCategoryTotals, ThreeEqualCategoriesShowAThirdEach)
{
    // 300 of 900 seconds is 33.3%, shown as "33%", which is also five minutes each.
    const QList<CategorySlice> slices =
        categoryTotals({withApps(session(kNow, 900), {{"Xcode", 300}, {"Slack", 300}, {"Pages", 300}})});
    ASSERT_EQ(slices.size(), 3);
    for (const CategorySlice &slice : slices)
        EXPECT_EQ(formatPercent(slice.percentage), "33%");
    EXPECT_EQ(categoryCountText(slices.size()), "3 categories");
    // Equal times in the order their categories were first met (the breakdown's
    // keys in order: Pages, Slack, Xcode).
    EXPECT_EQ(sliceListText(slices), "Writing 33%, 5 minutes; Communication 33%, 5 minutes; Coding 33%, 5 minutes");
}

// --- The donut ----------------------------------------------------------------------

TEST(AnalyticsDonut, TheRingIncludesBothCirclesAndFollowsTheSmallerSide)
{
    // A frame of 240 by 200: centre (120, 100), outer radius 100, inner 55.
    const QSizeF size(240, 200);
    // Measured from (120, 100), 54.99 is in the hole, while exactly 55 and exactly 100 lie on the
    // ring, so both circles count. (10, 100) is 110 away and outside, though still within the
    // frame, because the radius follows the 200 side.
    const struct
    {
        QPointF point;
        bool onRing;
    } cases[] = {
        {{120, 100}, false}, {{120, 45.01}, false},  {{120, 45}, true}, {{175, 100}, true},
        {{220, 100}, true},  {{220.01, 100}, false}, {{120, 0}, true},  {{10, 100}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isWithinDonutRing(size, c.point), c.onRing) << c.point.x() << "," << c.point.y();
    // An empty frame has no ring.
    EXPECT_FALSE(isWithinDonutRing(QSizeF(0, 0), QPointF(1, 1)));
}

TEST(AnalyticsDonut, AnAngleSelectsTheSliceItReachesClockwiseFromTheTop)
{
    // Slices of 50, 30 and 20 cover 0–180, 180–288 and 288–360 degrees.
    const QList<CategorySlice> slices{
        {{}, AppCategory::coding, 50, 50}, {{}, AppCategory::writing, 30, 30}, {{}, AppCategory::research, 20, 20}};
    const QSizeF size(200, 200);
    // Angles run clockwise from the top with screen y pointing down, so (190, 100) is at 90
    // degrees.
    EXPECT_DOUBLE_EQ(angleFromTop(size, {100, 10}), 0);
    EXPECT_DOUBLE_EQ(angleFromTop(size, {190, 100}), 90);
    EXPECT_DOUBLE_EQ(angleFromTop(size, {100, 190}), 180);
    EXPECT_DOUBLE_EQ(angleFromTop(size, {10, 100}), 270);
    const struct
    {
        double angle;
        std::optional<qsizetype> slice;
    } cases[] = {{0, 0}, {180, 0}, {180.5, 1}, {287.9, 1}, {288.5, 2}, {359.9, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(sliceIndexForValue(slices, selectionValue(slices, c.angle)), c.slice) << c.angle;
    // A value past the total of 100 selects nothing.
    EXPECT_FALSE(sliceIndexForValue(slices, 100.5));
}

TEST(AnalyticsDonut, SectorsLeaveAGapAtTheirEdges)
{
    const QList<CategorySlice> slices{{{}, AppCategory::coding, 1, 50}, {{}, AppCategory::writing, 1, 50}};
    // Two equal slices split the circle at 180 degrees.
    const QList<SliceAngles> angles = sliceAngles(slices);
    ASSERT_EQ(angles.size(), 2);
    EXPECT_DOUBLE_EQ(angles[1].start, 180);
    EXPECT_DOUBLE_EQ(angles[1].end, 360);
    const DonutRing ring = donutRing(QSizeF(200, 200));
    const QPainterPath right = sectorPath(ring, angles[0]);
    EXPECT_TRUE(right.contains(QPointF(180, 100)));   // the middle of the ring on the right
    EXPECT_FALSE(right.contains(QPointF(20, 100)));   // the other half
    // This point is just right of the top and still on the ring, yet outside the first sector
    // because of its edge gap.
    EXPECT_FALSE(right.contains(QPointF(100.5, 20))); // the gap at the top
    EXPECT_FALSE(right.contains(QPointF(100, 100)));  // the hole
    // A zero span gives an empty path, and so does half a degree, which is narrower than the gaps
    // at its two edges.
    EXPECT_TRUE(sectorPath(ring, SliceAngles{10, 10}).isEmpty());
    EXPECT_TRUE(sectorPath(ring, SliceAngles{10, 10.5}).isEmpty()); // thinner than its gaps
}
