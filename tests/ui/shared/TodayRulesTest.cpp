// Today's figures as tables: deep work and its quality grade, the comparison with
// yesterday, the top applications, place and category, the texts of the summary
// card, and the Today page's streak over calendar days (midnight and daylight saving
// included) with its rows.
#include "ui/shared/TodayRules.h"

#include "engine/TextFormatting.h"
#include "ui/components/Theme.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

// Wall-clock time in the process's local zone, so the streak test's scoped zone decides which
// instant it names; the year is fixed for every row.
QDateTime local(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
}

// A finished session that reached deep 1 exactly when timeToDeep1 is given, since the optional's
// presence is tested rather than its value. It ends its active seconds after a start kept in UTC.
FocusSession deepSession(const QDateTime &start, double active, std::optional<double> timeToDeep1)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start.toUTC();
    s.endTime = s.startTime.addSecs(qint64(active));
    s.activeDuration = active;
    s.timeToDeep1 = timeToDeep1;
    s.maxLevel = timeToDeep1 ? FocusLevel::deep1 : FocusLevel::warmUp;
    return s;
}

} // namespace

TEST(TodaysSummary, QualityAtItsBoundaries)
{
    // Against an hour, 2160 s is 60% and the first High, 2159 drops to Medium, 1080 is 30% and
    // still Medium, and 1079 is Low; a zero or negative total reads Low.
    const struct
    {
        double deep;
        double total;
        const char *grade;
    } rows[]{
        {2160, 3600, "High"}, {2159, 3600, "Medium"}, {1080, 3600, "Medium"},
        {1079, 3600, "Low"},  {0, 0, "Low"},          {100, -5, "Low"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(focusQuality(row.deep, row.total), QString::fromLatin1(row.grade)) << row.deep << "/" << row.total;
    // Any text but the three grades falls back to gray and a question-mark symbol.
    EXPECT_EQ(qualityGradeColor("High"), SystemColors::green());
    EXPECT_EQ(qualityGradeColor("Medium"), SystemColors::yellow());
    EXPECT_EQ(qualityGradeColor("Low"), SystemColors::red());
    EXPECT_EQ(qualityGradeColor("Great"), SystemColors::gray());
    EXPECT_EQ(qualityGradeSymbol("Great"), "questionmark.circle.fill");
}

TEST(TodaysSummary, ComparisonWithYesterday)
{
    // The change is a percent of yesterday: 2700 against 1800 is (2700 - 1800) / 1800 = +50%. With
    // nothing yesterday, deep work today reads +100%, and no deep work on either day or no
    // yesterday at all gives no change.
    const struct
    {
        const char *name;
        double today;
        std::optional<double> yesterday;
        std::optional<double> change;
        const char *text;
    } rows[]{
        {"nothing yesterday, deep work today", 60, 0, 100, "Deep work: +100% vs yesterday"},
        {"nothing either day", 0, 0, std::nullopt, ""},
        {"30 minutes yesterday, 45 today", 2700, 1800, 50, "Deep work: +50% vs yesterday"},
        {"deep work yesterday, none today", 0, 1800, -100, "Deep work: -100% vs yesterday"},
        {"the same", 1800, 1800, 0, "Deep work: +0% vs yesterday"},
        {"no day before in the calendar", 1800, std::nullopt, std::nullopt, ""},
    };
    for (const auto &row : rows) {
        const std::optional<double> change = yesterdayComparison(row.today, row.yesterday);
        EXPECT_EQ(change, row.change) << row.name;
        // Texts are compared only where a change exists; a zero change still gets its plus sign.
        if (change) {
            EXPECT_EQ(comparisonText(*change), QString::fromUtf8(row.text)) << row.name;
        }
    }
}

TEST(TodaysSummary, FiguresFromTodaysSessionsAndTheRunningOne)
{
    const QDateTime now = local(3, 10, 15);
    FocusSession morning = deepSession(local(3, 10, 9), 3600, 600); // 50 min deep
    morning.appUsageBreakdown = QMap<QString, double>{{"Editor", 3000}, {"Chat", 600}};
    morning.primaryCategory = AppCategory::coding;
    morning.finalPlaceName = QStringLiteral("Home");
    FocusSession noon = deepSession(local(3, 10, 12), 7200, 7300); // active below deep 1: adds 0
    noon.appUsageBreakdown = QMap<QString, double>{{"Terminal", 3900}, {"Browser", 10}, {"Mail", 0}};
    noon.primaryCategory = AppCategory::writing;
    noon.primaryApp = QStringLiteral("Terminal");
    noon.finalPlaceName = QStringLiteral("Café");
    // No timeToDeep1, so this session adds a row and active time but no deep work.
    FocusSession empty = deepSession(local(3, 10, 14), 600, std::nullopt);
    empty.finalPlaceName = QString(); // set but empty: no place, not the location
    empty.location = QStringLiteral("Library");
    // Yesterday 25 minutes of deep work; a session across midnight counts for yesterday.
    const FocusSession lateYesterday = deepSession(local(3, 9, 23, 30), 3600, 2100);

    // Sessions go in out of order and come back as today's only, newest first. Today's deep work
    // is 3600 - 600 = 3000 from the morning; yesterday's 3600 - 2100 = 1500 counts for its start
    // day although the session runs past midnight.
    const TodaysHistory history = todaysHistory({lateYesterday, empty, noon, morning}, now);
    EXPECT_EQ(history.todaysSessions.size(), 3);
    EXPECT_EQ(history.todaysSessions.first().id, empty.id); // newest first
    EXPECT_EQ(history.deepWork, 3000);
    EXPECT_EQ(history.yesterdayDeepWork, 1500);
    // Café is the noon session's place, which has the most active time and is also the newest
    // session with a place; the empty finalPlaceName keeps Library out.
    EXPECT_EQ(history.primaryLocation, "Café");
    // The category sessions were saved with, by active time; the applications by
    // the seconds their breakdowns recorded.
    ASSERT_TRUE(history.bestCategory);
    EXPECT_EQ(history.bestCategory->first, AppCategory::writing);
    EXPECT_EQ(history.bestCategory->second, 7200);
    // Breakdowns are summed per application and cut to three: 3900 s reads 1h 5m, and Browser and
    // Mail drop out.
    EXPECT_EQ(appsText(history.topApps), "Terminal 1h 5m • Editor 50m • Chat 10m");

    // The running session's deep time counts only while it is deep.
    LiveFocus live{12000, true, false, 900};
    // The running session's 900 is added only once isInDeepFocus is set, so 3000 stays 3000 and
    // then becomes 3900. Against yesterday's 1500 that is +100%, then (3900 - 1500) / 1500 =
    // +160%.
    TodaysSummaryFigures figures = todaysSummaryFigures(history, live);
    EXPECT_EQ(figures.deepWorkTime, 3000);
    EXPECT_EQ(figures.sessionsCount, 3);
    EXPECT_EQ(figures.focusQuality, "Low");
    EXPECT_EQ(figures.yesterdayComparison, 100);
    live.isInDeepFocus = true;
    figures = todaysSummaryFigures(history, live);
    EXPECT_EQ(figures.deepWorkTime, 3900);
    EXPECT_EQ(figures.focusQuality, "Medium");
    EXPECT_EQ(figures.yesterdayComparison, 160);

    // No session today: no place, category or applications.
    const TodaysHistory quiet = todaysHistory({lateYesterday}, now);
    // With only yesterday's session, today is empty, and 0 against 1500 reads -100%.
    const TodaysSummaryFigures none = todaysSummaryFigures(quiet, LiveFocus{});
    EXPECT_EQ(none.sessionsCount, 0);
    EXPECT_FALSE(none.primaryLocation);
    EXPECT_FALSE(none.bestCategory);
    EXPECT_TRUE(none.topApps.empty());
    EXPECT_EQ(none.yesterdayComparison, -100);
}

// Today's best category is the primary category with the most active time, and
// its applications the breakdowns' recorded seconds, every key counted: a day of
// mostly uncategorised tool time in coding sessions reads "Coding", not "Other".
TEST(TodaysSummary, BestCategoryAndAppsFromTheRecords)
{
    struct Session
    {
        double active;
        std::optional<AppCategory> primaryCategory;
        QMap<QString, double> breakdown; // empty: none recorded
    };
    struct Row
    {
        const char *name;
        QList<Session> sessions;
        std::optional<std::pair<AppCategory, double>> best;
        const char *apps;
    };
    // Row one: coding has 1200 + 2650 = 3850 s. Apps are summed across sessions before the cut, so
    // Browser's 1060 s (17m) passes Notes' 1015 s while Terminal's 840 s falls out, and minutes
    // floor, so 1855 s reads 30m. Row two: 4000 s reads 1h 6m, and Mail's 0 s still shows because
    // there are fewer than three apps.
    const QList<Row> rows{
        {"primary categories, whatever the breakdowns hold",
         {{1200, AppCategory::coding, {{"Terminal", 840}, {"Browser", 240}, {"Chat", 120}}},
          {2650, AppCategory::coding, {{"Code Editor", 1855}, {"Browser", 530}, {"Chat", 265}}},
          {1450, AppCategory::writing, {{"Notes", 1015}, {"Browser", 290}, {"Chat", 145}}}},
         std::pair(AppCategory::coding, 3850.0),
         "Code Editor 30m • Browser 17m • Notes 16m"},
        {"recorded seconds, not the active time: system processes and empty keys too",
         {{600, AppCategory::writing, {{"Dock", 4000}, {"Notes", 300}, {"Mail", 0}}}},
         std::pair(AppCategory::writing, 600.0),
         "Dock 1h 6m • Notes 5m • Mail 0m"},
        {"a session without a primary category adds no category; one without a breakdown no application",
         {{900, std::nullopt, {{"Xcode", 900}}}, {300, AppCategory::research, {}}},
         std::pair(AppCategory::research, 300.0),
         "Xcode 15m"},
        {"no primary category at all: none", {{900, std::nullopt, {{"Xcode", 900}}}}, std::nullopt, "Xcode 15m"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<FocusSession> sessions;
        for (const Session &one : row.sessions) {
            FocusSession s = deepSession(local(3, 10, 9), one.active, std::nullopt);
            s.primaryCategory = one.primaryCategory;
            // An empty map in a row leaves the session's breakdown at its default instead of
            // setting an empty one.
            if (!one.breakdown.isEmpty())
                s.appUsageBreakdown = one.breakdown;
            sessions << s;
        }
        EXPECT_EQ(bestCategory(sessions), row.best);
        EXPECT_EQ(appsText(topApps(sessions)), QString::fromUtf8(row.apps));
    }
}

TEST(TodaysSummary, CardTexts)
{
    // Only exactly 1 takes the singular.
    EXPECT_EQ(sessionCountUnit(1), "session");
    EXPECT_EQ(sessionCountUnit(0), "sessions");
    EXPECT_EQ(sessionCountUnit(2), "sessions");
    EXPECT_EQ(summaryCategoryLabel(AppCategory::contentCreation), "Creating");
    EXPECT_EQ(summaryCategoryLabel(AppCategory::communication), "Communicating");
    EXPECT_EQ(summaryCategoryLabel(AppCategory::ai), "AI");
    EXPECT_EQ(summaryCategorySymbol(AppCategory::coding), "chevron.left.forwardslash.chevron.right");
    // Minutes floor rather than round, so 59.9 s reads 0m; no apps give an empty string.
    EXPECT_EQ(appsText({{"A", 3000}, {"B", 1800}, {"C", 1200}}), "A 50m • B 30m • C 20m");
    EXPECT_EQ(appsText({{"Tiny", 59.9}}), "Tiny 0m");
    EXPECT_EQ(appsText({}), "");
}

TEST(TodayPage, DayStreakOverCalendarDays)
{
    // Berlin's clock changes on 29 March and 25 October.
    const test::ScopedTimeZone berlin;
    // A day counts when a session that reached deep 1 started on it. A today without one yet keeps
    // the streak alive; a yesterday without one ends it.
    const struct
    {
        const char *name;
        QList<FocusSession> history;
        QDateTime now;
        int streak;
    } rows[]{
        {"three previous days, none yet today",
         {deepSession(local(3, 9, 10), 1800, 300), deepSession(local(3, 8, 10), 1800, 300),
          deepSession(local(3, 7, 10), 1800, 300)},
         local(3, 10, 8),
         3},
        {"the same history after a deep session today",
         {deepSession(local(3, 10, 7), 1800, 300), deepSession(local(3, 9, 10), 1800, 300),
          deepSession(local(3, 8, 10), 1800, 300), deepSession(local(3, 7, 10), 1800, 300)},
         local(3, 10, 8),
         4},
        {"only the day before yesterday", {deepSession(local(3, 8, 10), 1800, 300)}, local(3, 10, 8), 0},
        {"sessions that never reached deep focus",
         {deepSession(local(3, 10, 7), 1800, std::nullopt), deepSession(local(3, 9, 7), 1800, std::nullopt)},
         local(3, 10, 8),
         0},
        {"a session across midnight makes the day of its start active",
         {deepSession(local(3, 9, 23, 30), 3600, 600)},
         local(3, 10, 8),
         1},
        {"spring forward: the 23-hour day counts as one day",
         {deepSession(local(3, 30, 0, 5), 1800, 300), deepSession(local(3, 29, 23, 30), 1800, 300),
          deepSession(local(3, 28, 23, 30), 1800, 300), deepSession(local(3, 27, 23, 30), 1800, 300)},
         local(3, 30, 0, 15),
         4},
        {"fall back: the 25-hour day counts as one day",
         {deepSession(local(10, 24, 0, 10), 1800, 300), deepSession(local(10, 25, 0, 10), 1800, 300),
          deepSession(local(10, 25, 23, 50), 1800, 300)},
         local(10, 26, 23, 50),
         2},
        {"nothing", {}, local(3, 10, 8), 0},
    };
    // Spring row: stepping back 24 hours from 0:15 after the 23-hour day lands at 23:15 two
    // evenings back and skips a day, so days must be counted on the calendar. Fall row: the two
    // sessions on the 25-hour day count once, and 48 hours before the last evening falls on that
    // same day again instead of the day before. The streak is 2 because the last day has no
    // session.
    for (const auto &row : rows)
        EXPECT_EQ(dayStreak(row.history, row.now.toUTC()), row.streak) << row.name;
    EXPECT_EQ(streakText(1), "1-day streak");
    EXPECT_EQ(streakText(3), "3-day streak");
}

TEST(TodayPage, RowTitleAndTimes)
{
    // The end set next, 10:30, is what the range shows, not start plus active time.
    FocusSession s = deepSession(local(3, 10, 9, 5), 2700, 300);
    s.endTime = local(3, 10, 10, 30).toUTC();
    // The title falls back from the saved application to the category label to a generic name; the
    // breakdown's larger entry never wins.
    EXPECT_EQ(sessionRowTitle(s), "Focus Session");
    s.primaryCategory = AppCategory::coding;
    EXPECT_EQ(sessionRowTitle(s), "Coding");
    s.primaryApp = QStringLiteral("Editor");
    EXPECT_EQ(sessionRowTitle(s), "Editor");
    // The saved application and category, whatever the breakdown holds most of.
    s.appUsageBreakdown = QMap<QString, double>{{"Qwerty Zed", 2000}, {"Editor", 700}};
    EXPECT_EQ(sessionRowTitle(s), "Editor");
    s.primaryApp.reset();
    EXPECT_EQ(sessionRowTitle(s), "Coding");
    // Local 12-hour times with AM/PM and no leading zero, joined by an en dash; a range past
    // midnight shows 12:05 AM.
    EXPECT_EQ(sessionTimeRange(s.startTime, s.endTime), QStringLiteral("9:05 AM \u2013 10:30 AM"));
    EXPECT_EQ(sessionTimeRange(local(3, 10, 23, 30).toUTC(), local(3, 11, 0, 5).toUTC()),
              QStringLiteral("11:30 PM \u2013 12:05 AM"));
}
