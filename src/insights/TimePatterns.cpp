/*
 * Derives time-of-day and weekday patterns from focus sessions. appSessionStretches turns sessions
 * into per-app stretches. HourlyFocusData::compute spreads one day's stretches over local clock
 * hours as active and productive minutes. TimePatterns::compute totals sessions by weekday name
 * and averages the per-day hourly figures over the days that had activity. An app counts as
 * productive through the preference value stored under its lowercased name.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightMetrics.h"

#include "platform/Numeric.h"
#include "tracking/AppCategory.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace tamlo {

namespace {

constexpr int kHoursPerDay = 24;

// Builds one stretch of a session for one app and carries the session's primary category, as its
// raw value, when there is one. The second field is the app name lowercased with spaces turned
// into dots, so "Visual Studio" gives "visual.studio".
AppSessionData stretch(const FocusSession &session, const QString &appName, const QDateTime &start, double seconds)
{
    std::optional<QString> category;
    if (session.primaryCategory)
        category = rawValue(*session.primaryCategory);
    return {appName, appName.toLower().replace(QLatin1Char(' '), QLatin1Char('.')), start, seconds, category};
}

// The first moment of the hour after cursor's local hour. Formed in the cursor's own
// UTC offset so that the repeated hour at the end of summer time still moves on.
QDateTime nextHourBoundary(const QDateTime &cursor)
{
    // For 14:23:10 local, the last second is 14:59:59 at the same offset, and one second later is
    // 15:00:00, where the next piece starts.
    const QDateTime local = cursor.toLocalTime();
    const QDateTime lastSecond(local.date(), QTime(local.time().hour(), 59, 59), QTimeZone(local.offsetFromUtc()));
    return lastSecond.addSecs(1);
}

// Callers pass only non-empty lists; an empty one would divide zero by zero.
double mean(const QList<double> &values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum / double(values.size());
}

} // namespace

// A session with a breakdown yields one stretch per entry, laid end to end from the session start
// in the breakdown's iteration order: entries of 600 s and 300 s starting at 9:00 give stretches
// at 9:00 and 9:10. A session without a breakdown gives its primary app the whole active duration.
// A session with neither yields nothing.
QList<AppSessionData> appSessionStretches(const QList<FocusSession> &sessions)
{
    QList<AppSessionData> stretches;
    for (const FocusSession &session : sessions) {
        if (session.appUsageBreakdown) {
            double offset = 0;
            for (auto it = session.appUsageBreakdown->cbegin(); it != session.appUsageBreakdown->cend(); ++it) {
                stretches.append(stretch(session, it.key(), addSeconds(session.startTime, offset), it.value()));
                offset += it.value();
            }
        } else if (session.primaryApp) {
            stretches.append(stretch(session, *session.primaryApp, session.startTime, session.activeDuration));
        }
    }
    return stretches;
}

// Clips each stretch to the local day of day and cuts it at hour boundaries. Each piece's whole
// minutes go to the local hour the piece starts in, so a stretch from 9:50 to 10:20 adds 10
// minutes to hour 9 and 20 to hour 10. A piece shorter than a minute adds nothing.
HourlyFocusData HourlyFocusData::compute(const QList<AppSessionData> &stretches, const AppPreferences &preferences,
                                         const QDateTime &day)
{
    const QDate date = day.toLocalTime().date();
    const QDateTime dayStart = date.startOfDay();
    const QDateTime dayEnd = date.addDays(1).startOfDay();

    qint64 active[kHoursPerDay] = {};
    qint64 productive[kHoursPerDay] = {};

    for (const AppSessionData &s : stretches) {
        const QDateTime start = std::max(s.startTime, dayStart);
        const QDateTime stretchEnd = addSeconds(s.startTime, s.duration);
        if (!stretchEnd.isValid())
            continue;
        const QDateTime end = std::min(stretchEnd, dayEnd);
        if (!(end > start))
            continue;
        // An app with no preference counts as 0, so it is not productive.
        const bool isProductive = preferences.value(s.appName.toLower(), 0) >= 1;

        QDateTime cursor = start;
        while (cursor < end) {
            const int hour = localHour(cursor);
            const QDateTime next = nextHourBoundary(cursor);
            if (!next.isValid() || next <= cursor)
                break; // a calendar that cannot form the boundary drops the rest of the stretch
            const QDateTime pieceEnd = std::min(next, end);
            const qint64 minutes = wholeMinutes(secondsBetween(cursor, pieceEnd));
            if (minutes > 0) {
                active[hour] += minutes;
                if (isProductive)
                    productive[hour] += minutes;
            }
            cursor = next;
        }
    }

    HourlyFocusData result{day, {}, {}, {}};
    for (int hour = 0; hour < kHoursPerDay; ++hour) {
        const QString key = hourKey(hour);
        result.hourlyActiveMinutes.insert(key, active[hour]);
        result.hourlyProductiveMinutes.insert(key, productive[hour]);
        // Hours without activity get no score rather than a score of zero; 45 productive minutes
        // out of 60 active ones score 75.
        if (active[hour] > 0)
            result.hourlyScores.insert(key, double(productive[hour]) / double(active[hour]) * 100.0);
    }
    return result;
}

// The weekday figures pool sessions by weekday name across every week given. Average session
// length is total active time divided by the number of sessions, so Monday sessions of 1800 s and
// 3600 s give 45 minutes.
TimePatterns TimePatterns::compute(const QList<FocusSession> &sessions, const AppPreferences &preferences)
{
    TimePatterns result;

    QMap<QString, double> activeByDay;
    QMap<QString, qint64> sessionsByDay;
    QMap<QString, QList<double>> timesToDeepByDay;
    double totalActive = 0;
    for (const FocusSession &session : sessions) {
        const QString day = weekdayName(session.startTime);
        activeByDay[day] += session.activeDuration;
        sessionsByDay[day] += 1;
        totalActive += session.activeDuration;
        if (session.timeToDeep1) {
            // Deep time and time to deep count only sessions that have a timeToDeep1.
            result.deepWorkByDay[day] += wholeMinutes(deepSeconds(session));
            timesToDeepByDay[day].append(*session.timeToDeep1);
        }
    }
    for (auto it = activeByDay.cbegin(); it != activeByDay.cend(); ++it)
        result.avgSessionLengthByDay.insert(it.key(), wholeMinutes(it.value() / double(sessionsByDay.value(it.key()))));
    for (auto it = timesToDeepByDay.cbegin(); it != timesToDeepByDay.cend(); ++it)
        result.timeToDeepByDay.insert(it.key(), wholeMinutes(mean(it.value())));

    const QList<AppSessionData> stretches = appSessionStretches(sessions);
    QSet<QDate> days;
    for (const FocusSession &session : sessions)
        days.insert(session.startTime.toLocalTime().date());

    QList<double> scoresByHour[kHoursPerDay];
    QList<double> minutesByHour[kHoursPerDay];
    // Only dates on which some session starts are examined. Each stretch is counted only on the
    // local date it starts, so any part of it running past midnight is clipped away.
    for (const QDate &date : days) {
        QList<AppSessionData> ofDay;
        for (const AppSessionData &s : stretches) {
            if (s.startTime.toLocalTime().date() == date)
                ofDay.append(s);
        }
        const HourlyFocusData hourly = HourlyFocusData::compute(ofDay, preferences, date.startOfDay());
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            const QString key = hourKey(hour);
            const auto score = hourly.hourlyScores.constFind(key);
            const qint64 minutes = hourly.hourlyActiveMinutes.value(key, 0);
            if (score != hourly.hourlyScores.cend() && minutes > 0) {
                scoresByHour[hour].append(*score);
                minutesByHour[hour].append(double(minutes));
            }
        }
    }
    // Averages run over the days that had activity in that hour, not over all days. Hour 9 with 60
    // minutes scoring 50 on one day and 30 minutes scoring 100 on another gives a score of 75 and
    // 45 minutes.
    for (int hour = 0; hour < kHoursPerDay; ++hour) {
        if (scoresByHour[hour].isEmpty())
            continue;
        result.hourlyFocusScores.insert(hourKey(hour), mean(scoresByHour[hour]));
        result.hourlyActiveMinutes.insert(hourKey(hour), truncToInt64(mean(minutesByHour[hour])));
    }

    // The total covers every session given, with no date filter.
    result.totalWeekMinutes = wholeMinutes(totalActive);
    return result;
}

} // namespace tamlo
