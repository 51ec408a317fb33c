/*
 * Tests the insight metrics: the per-session focus score, the small helper terms, and the
 * aggregate figures that TimePatterns, HourlyFocusData, AppPatterns and SessionQuality compute
 * from focus sessions or per-application stretches. Sessions come from the insightSession and
 * withApps builders, with start times given in local time. Tests whose result depends on the local
 * day or hour pin the time zone with a ScopedTimeZone for their duration. Each case table checks
 * expectations in a loop and attaches the case description, so a failure names its case.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightMetrics.h"

#include "FakeClock.h"
#include "ScopedTimeZone.h"
#include "insights/InsightSessions.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tamlo;
using test::insightSession;
using test::localTime;
using test::withApps;

namespace {

// English name expected from weekdayName under the default locale; it is also the day key in
// several aggregate dictionaries.
const QString kTuesday = QStringLiteral("Tuesday");

// Builds one application stretch with the lowercased name as its second field and no category; the
// preference maps in these tests are keyed by that lowered form, e.g. "xcode" for "Xcode".
AppSessionData stretch(const QString &app, const QDateTime &start, double seconds)
{
    return {app, app.toLower(), start, seconds, std::nullopt};
}

// Hourly dictionaries hold all 24 hours, so zero hours are dropped here to compare against the
// sparse expectations in the cases.
IntegerDictionary nonZero(const IntegerDictionary &minutes)
{
    IntegerDictionary result;
    for (auto it = minutes.cbegin(); it != minutes.cend(); ++it) {
        if (it.value() != 0)
            result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace

TEST(SessionFocusScore, SumsLevelLengthEfficiencyAndSpeed)
{
    const QDateTime nine = localTime(2026, 3, 10, 9, 0);
    struct Case
    {
        const char *what;
        FocusSession session;
        double score;
    };
    // The insightSession arguments are start, active seconds, level, seconds to deep and wall
    // seconds; efficiency is active over wall, e.g. 3600 / (3600 / 0.7) = 0.7 and 1800 / 3601 just
    // under 0.5. Expected scores are written as their parts: deep3 over 90 minutes with a negative
    // wall time gets 40 for level, 30 for length and 10 for speed, with no efficiency part.
    const Case cases[] = {
        {"deep3, 95 of 100 minutes, deep in 240 s", insightSession(nine, 95 * 60, FocusLevel::deep3, 240, 100 * 60),
         100},
        {"warm-up of 10 minutes without wall time", insightSession(nine, 600, FocusLevel::warmUp, std::nullopt, 0), 0},
        {"deep1, exactly 15 minutes, efficiency 0.5, 300 s to deep",
         insightSession(nine, 900, FocusLevel::deep1, 300, 1800), 45},
        {"deep2, exactly 60 minutes, efficiency 0.7", insightSession(nine, 3600, FocusLevel::deep2, 299, 3600 / 0.7),
         30 + 25 + 15 + 10},
        {"idle, exactly 30 minutes, efficiency just under 0.5",
         insightSession(nine, 1800, FocusLevel::idle, std::nullopt, 3601), 20},
        {"end before start counts as no efficiency", insightSession(nine, 5400, FocusLevel::deep3, 0, -60),
         40 + 30 + 10},
        {"active time above the wall time clamps to 1", insightSession(nine, 5400, FocusLevel::deep2, 10, 60),
         30 + 30 + 20 + 10},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(sessionFocusScore(c.session), c.score) << c.what;
}

TEST(InsightMetricTerms, DeepSessionsDeepSecondsAndWholeMinutes)
{
    // Pins the zone for the weekday and local-hour checks below, which depend on the local
    // calendar.
    const test::ScopedTimeZone berlin;
    const QDateTime nine = localTime(2026, 3, 10, 9, 0);
    // Only deep2 and above count as a deep session; deep1 does not.
    EXPECT_FALSE(isDeepSession(insightSession(nine, 60, FocusLevel::deep1, 10)));
    EXPECT_TRUE(isDeepSession(insightSession(nine, 60, FocusLevel::deep2, 10)));
    // Deep seconds are active time minus time to deep, 3000 - 1200 = 1800, floored at 0 when time
    // to deep exceeds active time or is absent.
    EXPECT_DOUBLE_EQ(deepSeconds(insightSession(nine, 3000, FocusLevel::deep2, 1200)), 1800);
    EXPECT_DOUBLE_EQ(deepSeconds(insightSession(nine, 100, FocusLevel::deep2, 200)), 0);
    EXPECT_DOUBLE_EQ(deepSeconds(insightSession(nine, 100, FocusLevel::deep2)), 0);
    // Truncates toward zero (3599 s is 59.98 minutes, so 59), maps negative and NaN input to 0,
    // and saturates huge values at the qint64 maximum.
    EXPECT_EQ(wholeMinutes(3599), 59);
    EXPECT_EQ(wholeMinutes(-59), 0);
    EXPECT_EQ(wholeMinutes(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(wholeMinutes(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(weekdayName(localTime(2026, 3, 10, 23, 30)), kTuesday);
    // 23:30 UTC on Monday is already Tuesday in Berlin.
    EXPECT_EQ(weekdayName(QDateTime(QDate(2026, 3, 9), QTime(23, 30), QTimeZone::utc())), kTuesday);
    // In July the pinned zone is two hours ahead of UTC, so 22:15 UTC is 00:15 the next local day,
    // giving hour 0.
    EXPECT_EQ(localHour(QDateTime(QDate(2026, 7, 1), QTime(22, 15), QTimeZone::utc())), 0);
}

TEST(InsightMetricTerms, WeekdayNamesFollowTheLocale)
{
    // Captures the current default locale so it can be restored straight after the call, keeping
    // the German default out of later tests.
    const QLocale pinned;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString name = weekdayName(localTime(2026, 3, 10, 9, 0));
    QLocale::setDefault(pinned);
    EXPECT_EQ(name, QStringLiteral("Dienstag"));
}

TEST(InsightMetrics, EmptySessionListGivesZeros)
{
    const TimePatterns time = TimePatterns::compute({}, {});
    EXPECT_EQ(time.totalWeekMinutes, 0);
    EXPECT_TRUE(time.deepWorkByDay.isEmpty() && time.avgSessionLengthByDay.isEmpty() &&
                time.timeToDeepByDay.isEmpty() && time.hourlyFocusScores.isEmpty() &&
                time.hourlyActiveMinutes.isEmpty());

    const AppPatterns apps = AppPatterns::compute({});
    EXPECT_TRUE(apps.usageMinutes.isEmpty() && apps.contextSwitches.isEmpty() && apps.appsLeadingToDeepWork.isEmpty() &&
                apps.appsEndingDeepSessions.isEmpty());
    // A freshly computed result carries neither approved nor rejected application lists.
    EXPECT_FALSE(apps.userApprovedApps || apps.userRejectedApps);

    const SessionQuality quality = SessionQuality::compute({});
    EXPECT_TRUE(quality.focusScoreByDay.isEmpty() && quality.deepSessionsByTimeRange.isEmpty());
    EXPECT_EQ(quality.abandonedSessions, 0);
    EXPECT_EQ(quality.totalSessions, 0);
    EXPECT_EQ(quality.abandonmentRate, 0);
    EXPECT_EQ(quality.avgAbandonmentTime, 0);
}

TEST(TimePatterns, DayFiguresByWeekday)
{
    // Tuesdays of two weeks share one name.
    const QList<FocusSession> sessions{
        insightSession(localTime(2026, 3, 10, 9, 0), 600, FocusLevel::deep1, 120),
        insightSession(localTime(2026, 3, 17, 9, 0), 1200, FocusLevel::warmUp),
        insightSession(localTime(2026, 3, 11, 9, 0), 59.9 * 60, FocusLevel::deep2, 600),
        insightSession(localTime(2026, 3, 11, 14, 0), 59.9 * 60, FocusLevel::deep1, 3600),
    };
    // Average lengths per weekday: Tuesday (600 + 1200) / 2 = 900 s gives 15 minutes; Wednesday
    // 59.9 * 60 = 3594 s truncates to 59.
    const TimePatterns time = TimePatterns::compute(sessions, {});
    EXPECT_EQ(time.avgSessionLengthByDay, (IntegerDictionary{{kTuesday, 15}, {QStringLiteral("Wednesday"), 59}}));
    // The Tuesday without time to deep adds nothing; active time below the time to
    // deep still creates an entry (of 0 minutes).
    EXPECT_EQ(time.deepWorkByDay, (IntegerDictionary{{kTuesday, 8}, {QStringLiteral("Wednesday"), 49}}));
    // Time to deep averages only sessions that have one: Tuesday 120 s gives 2, not 1; Wednesday
    // (600 + 3600) / 2 = 2100 s gives 35. The week total 600 + 1200 + 3594 + 3594 = 8988 s
    // truncates to 149.
    EXPECT_EQ(time.timeToDeepByDay, (IntegerDictionary{{kTuesday, 2}, {QStringLiteral("Wednesday"), 35}}));
    EXPECT_EQ(time.totalWeekMinutes, 149); // 8988 s
}

TEST(HourlyFocusData, StretchesAreClippedToTheDayAndCutAtHourBoundaries)
{
    const test::ScopedTimeZone berlin;
    struct Case
    {
        const char *what;
        QDate day;
        AppSessionData stretch;
        IntegerDictionary activeMinutes; // hours not listed hold 0
    };
    const QDate march10(2026, 3, 10);
    // First case: 10:30:30 to 12:00:30 gives 29.5 minutes in hour 10, truncated to 29, a full hour
    // 11 and 30 seconds in hour 12 that truncate to 0. Hours are keyed by the local hour number,
    // so on the day summer time ends both passes through hour 2 add into one key: 30 + 60 + 60 =
    // 150 minutes.
    const Case cases[] = {
        {"10:30:30 for 90 minutes loses the last 30 seconds",
         march10,
         stretch(QStringLiteral("Xcode"), localTime(2026, 3, 10, 10, 30, 30), 90 * 60),
         {{QStringLiteral("10"), 29}, {QStringLiteral("11"), 60}}},
        {"past midnight counts up to the end of its own day",
         march10,
         stretch(QStringLiteral("Xcode"), localTime(2026, 3, 10, 23, 30), 3600),
         {{QStringLiteral("23"), 30}}},
        {"from the day before counts from midnight",
         march10,
         stretch(QStringLiteral("Xcode"), localTime(2026, 3, 9, 23, 30), 3600),
         {{QStringLiteral("0"), 30}}},
        {"pieces under a minute are lost",
         march10,
         stretch(QStringLiteral("Xcode"), localTime(2026, 3, 10, 9, 59, 30), 60),
         {}},
        {"summer time begins: hour 2 does not exist",
         QDate(2026, 3, 29),
         stretch(QStringLiteral("Xcode"), localTime(2026, 3, 29, 1, 30), 3600),
         {{QStringLiteral("1"), 30}, {QStringLiteral("3"), 30}}},
        {"summer time ends: hour 2 happens twice",
         QDate(2026, 10, 25),
         stretch(QStringLiteral("Xcode"), localTime(2026, 10, 25, 1, 30), 150 * 60),
         {{QStringLiteral("1"), 30}, {QStringLiteral("2"), 120}}},
        {"the 25-hour day ends at its own midnight",
         QDate(2026, 10, 25),
         stretch(QStringLiteral("Xcode"), localTime(2026, 10, 25, 23, 0), 7200),
         {{QStringLiteral("23"), 60}}},
        {"no duration", march10, stretch(QStringLiteral("Xcode"), localTime(2026, 3, 10, 9, 0), 0), {}},
        {"a duration that is not finite",
         march10,
         stretch(QStringLiteral("Xcode"), localTime(2026, 3, 10, 9, 0), std::numeric_limits<double>::infinity()),
         {}},
    };
    for (const Case &c : cases) {
        // The reference instant lies three hours into the day, showing that the whole calendar day
        // of the given moment is used; the result keeps the instant as passed.
        const QDateTime day = c.day.startOfDay().addSecs(3 * 3600);
        // With the only application marked productive, every active minute is also productive,
        // which the check on productive minutes relies on.
        const HourlyFocusData hourly = HourlyFocusData::compute({c.stretch}, {{QStringLiteral("xcode"), 1}}, day);
        EXPECT_EQ(hourly.date, day) << c.what;
        EXPECT_EQ(hourly.hourlyActiveMinutes.size(), 24) << c.what;
        EXPECT_EQ(hourly.hourlyProductiveMinutes.size(), 24) << c.what;
        EXPECT_EQ(nonZero(hourly.hourlyActiveMinutes), c.activeMinutes) << c.what;
        EXPECT_EQ(hourly.hourlyProductiveMinutes, hourly.hourlyActiveMinutes) << c.what;
        // Scores exist only for hours that kept at least one whole active minute, so the
        // under-a-minute case has none.
        EXPECT_EQ(hourly.hourlyScores.keys(), c.activeMinutes.keys()) << c.what;
    }
}

TEST(HourlyFocusData, ScoresAreTheProductiveShareOfActiveHours)
{
    const QDateTime day = QDate(2026, 3, 10).startOfDay();
    struct Case
    {
        const char *what;
        qint64 preference;
        double score;
    };
    // Preferences of 1 or more count as productive and give 100; 0 and -1 give 0.
    const Case cases[] = {{"productive", 1, 100}, {"above one", 2, 100}, {"neutral", 0, 0}, {"distracting", -1, 0}};
    for (const Case &c : cases) {
        const HourlyFocusData hourly = HourlyFocusData::compute(
            {stretch(QStringLiteral("Visual Studio Code"), localTime(2026, 3, 10, 9, 0), 1800)},
            {{QStringLiteral("visual studio code"), c.preference}}, day);
        EXPECT_EQ(hourly.hourlyScores, (DecimalDictionary{{QStringLiteral("9"), c.score}})) << c.what;
        // The 30-minute stretch from 9:00 ends at 9:30, so hour 10 stays at 0.
        EXPECT_EQ(hourly.hourlyActiveMinutes.value(QStringLiteral("10")), 0) << c.what;
    }

    const HourlyFocusData mixed =
        HourlyFocusData::compute({stretch(QStringLiteral("Xcode"), localTime(2026, 3, 10, 9, 0), 900),
                                  stretch(QStringLiteral("Safari"), localTime(2026, 3, 10, 9, 15), 2700)},
                                 {{QStringLiteral("xcode"), 1}}, day);
    // Hour 9 holds 15 productive Xcode minutes out of 60 active (Safari has no preference), so the
    // score is 15 / 60 = 25.
    EXPECT_DOUBLE_EQ(mixed.hourlyScores.value(QStringLiteral("9")), 25);
    EXPECT_EQ(mixed.hourlyProductiveMinutes.value(QStringLiteral("9")), 15);
}

TEST(TimePatterns, StretchesFromBreakdownsOrThePrimaryApplication)
{
    const QDateTime nine = localTime(2026, 3, 10, 9, 0);
    FocusSession primaryOnly = insightSession(nine, 1200, FocusLevel::deep1);
    primaryOnly.primaryApp = QStringLiteral("Visual Studio Code");
    primaryOnly.primaryCategory = AppCategory::coding;
    FocusSession emptyBreakdown = withApps(primaryOnly, {});
    const FocusSession laidOut = withApps(insightSession(nine, 1500, FocusLevel::deep1),
                                          {{QStringLiteral("Notes"), 600}, {QStringLiteral("Mail"), 900}});

    // A session without a breakdown yields one stretch from its primary application with the full
    // active time; the set but empty breakdown and the idle session add none, giving 3.
    const QList<AppSessionData> stretches =
        appSessionStretches({primaryOnly, emptyBreakdown, laidOut, insightSession(nine, 60, FocusLevel::idle)});
    ASSERT_EQ(stretches.size(), 3);
    EXPECT_EQ(stretches[0].appName, QStringLiteral("Visual Studio Code"));
    // The identifier is derived from the name, e.g. "Visual Studio Code" gives
    // "visual.studio.code", and the category name comes from the session's primary category.
    EXPECT_EQ(stretches[0].bundleId, QStringLiteral("visual.studio.code"));
    EXPECT_EQ(stretches[0].category, QStringLiteral("Coding"));
    EXPECT_EQ(stretches[0].duration, 1200);
    // The breakdown entries lie end to end from the session's start.
    EXPECT_EQ(stretches[1].startTime, nine);
    EXPECT_EQ(stretches[2].startTime, addSeconds(nine, stretches[1].duration));
    EXPECT_EQ(stretches[1].duration + stretches[2].duration, 1500);
    // Stretches built from a breakdown carry no category.
    EXPECT_FALSE(stretches[1].category);

    // An empty breakdown gives no stretch, so its primary application is not used.
    EXPECT_TRUE(TimePatterns::compute({emptyBreakdown}, {}).hourlyActiveMinutes.isEmpty());
}

TEST(TimePatterns, HourFiguresAverageOverTheDaysWithActivity)
{
    const AppPreferences preferences{{QStringLiteral("xcode"), 1}};
    const QList<FocusSession> sessions{
        withApps(insightSession(localTime(2026, 3, 10, 14, 0), 1800, FocusLevel::deep1),
                 {{QStringLiteral("Xcode"), 1800}}),
        withApps(insightSession(localTime(2026, 3, 11, 14, 0), 2700, FocusLevel::deep1),
                 {{QStringLiteral("Safari"), 2700}}),
        // Crosses midnight into a day on which no session started: only 23:30 to 24:00 counts.
        withApps(insightSession(localTime(2026, 3, 11, 23, 30), 7200, FocusLevel::deep1),
                 {{QStringLiteral("Xcode"), 7200}}),
    };
    const TimePatterns time = TimePatterns::compute(sessions, preferences);
    // Hour 14 averages over its two days: (30 + 45) / 2 = 37.5 truncates to 37 minutes and (100 +
    // 0) / 2 = 50 for the score. Hour 23 has activity on one day only, so it keeps its 30 minutes
    // and score 100 instead of being halved.
    EXPECT_EQ(time.hourlyActiveMinutes, (IntegerDictionary{{QStringLiteral("14"), 37}, {QStringLiteral("23"), 30}}));
    EXPECT_EQ(time.hourlyFocusScores, (DecimalDictionary{{QStringLiteral("14"), 50}, {QStringLiteral("23"), 100}}));
}

TEST(AppPatterns, UsageSwitchesAndTheApplicationsAroundDeepWork)
{
    const QDateTime nine = localTime(2026, 3, 10, 9, 0);
    const auto deep = [&](QMap<QString, double> apps) {
        return withApps(insightSession(nine, 3600, FocusLevel::deep2, 60), std::move(apps));
    };
    const auto shallow = [&](QMap<QString, double> apps) {
        return withApps(insightSession(nine, 3600, FocusLevel::deep1, 60), std::move(apps));
    };
    const QString three = QStringLiteral("ThreeDeep"), two = QStringLiteral("TwoDeep"),
                  never = QStringLiteral("NeverDeep");
    const QList<FocusSession> sessions{
        deep({{three, 110}, {two, 110}}),
        deep({{three, 110}, {two, 110}}),
        deep({{three, 110}}),
        shallow({{three, 1}, {two, 1}, {never, 1}}),
        insightSession(nine, 3600, FocusLevel::deep3, 60), // no breakdown: skipped
    };
    const AppPatterns apps = AppPatterns::compute(sessions);
    // Usage is summed from whole minutes per session: three 110 s entries give 1 + 1 + 1 and the 1
    // s entry gives 0, so ThreeDeep has 3, not the 5 that its 331 s would give.
    EXPECT_EQ(apps.usageMinutes, (IntegerDictionary{{three, 3}, {two, 2}, {never, 0}}));
    // Each count equals the number of sessions whose breakdown lists the application.
    EXPECT_EQ(apps.contextSwitches, (IntegerDictionary{{three, 4}, {two, 3}, {never, 1}}));
    // ThreeDeep appears in three deep sessions and is listed, TwoDeep in two and is not;
    // NeverDeep, seen only in the deep1 session, is the one listed as ending deep sessions.
    EXPECT_EQ(apps.appsLeadingToDeepWork, QStringList{three});
    EXPECT_EQ(apps.appsEndingDeepSessions, QStringList{never});
}

TEST(SessionQuality, TimeRangesAbandonmentAndDailyScores)
{
    const auto at = [](int hour, double active, FocusLevel level) {
        return insightSession(localTime(2026, 3, 10, hour, 0), active, level, 60);
    };
    const QList<FocusSession> sessions{
        at(11, 3600, FocusLevel::deep2), at(12, 3600, FocusLevel::deep3), at(16, 3600, FocusLevel::deep2),
        at(17, 3600, FocusLevel::deep2), at(20, 3600, FocusLevel::deep1), at(8, 900, FocusLevel::deep1),
        at(9, 899, FocusLevel::warmUp),
    };
    const SessionQuality quality = SessionQuality::compute(sessions);
    // Only deep2 and deep3 sessions are counted: 11 is morning, 12 and 16 afternoon, 17 evening;
    // the deep1 session at 20 is left out.
    EXPECT_EQ(quality.deepSessionsByTimeRange,
              (IntegerDictionary{
                  {QStringLiteral("morning"), 1}, {QStringLiteral("afternoon"), 2}, {QStringLiteral("evening"), 1}}));
    // The 899 s warm-up is the one abandoned session; the 900 s deep1 session is not.
    EXPECT_EQ(quality.abandonedSessions, 1);
    EXPECT_EQ(quality.totalSessions, 7);
    EXPECT_DOUBLE_EQ(quality.abandonmentRate, 1.0 / 7);
    // Average abandonment time is reported in minutes without truncation.
    EXPECT_DOUBLE_EQ(quality.avgAbandonmentTime, 899.0 / 60);

    double sum = 0;
    for (const FocusSession &s : sessions)
        sum += sessionFocusScore(s);
    EXPECT_EQ(quality.focusScoreByDay.keys(), QStringList{kTuesday});
    // The daily score is the plain mean of every session's focus score on that weekday.
    EXPECT_DOUBLE_EQ(quality.focusScoreByDay.value(kTuesday), sum / 7);
}
