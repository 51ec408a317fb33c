/*
 * Summarises a list of sessions in one pass: the mean focus score per weekday, deep sessions
 * counted by the morning, afternoon or evening of their local start hour, and how many sessions
 * were abandoned and for how long on average.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightMetrics.h"

namespace tamlo {

namespace {

// Under 900 seconds of activeDuration counts as abandoned; exactly 900 does not.
constexpr double kAbandonedBelowSeconds = 900;

// Hours 0 to 11 are morning, 12 to 16 afternoon, 17 onwards evening.
QString timeRange(int hour)
{
    if (hour < 12)
        return QStringLiteral("morning");
    if (hour < 17)
        return QStringLiteral("afternoon");
    return QStringLiteral("evening");
}

} // namespace

SessionQuality SessionQuality::compute(const QList<FocusSession> &sessions)
{
    SessionQuality result;
    QMap<QString, QList<double>> scoresByDay;
    double abandonedMinutes = 0;

    for (const FocusSession &session : sessions) {
        scoresByDay[weekdayName(session.startTime)].append(sessionFocusScore(session));
        if (isDeepSession(session))
            result.deepSessionsByTimeRange[timeRange(localHour(session.startTime))] += 1;
        if (session.activeDuration < kAbandonedBelowSeconds) {
            result.abandonedSessions += 1;
            abandonedMinutes += session.activeDuration / 60.0;
        }
    }

    // Each day's list was created by an append, so it is never empty and the division is sound.
    for (auto it = scoresByDay.cbegin(); it != scoresByDay.cend(); ++it) {
        double sum = 0;
        for (double score : it.value())
            sum += score;
        result.focusScoreByDay.insert(it.key(), sum / double(it.value().size()));
    }
    result.totalSessions = sessions.size();
    // Empty input gives a rate of 0 instead of dividing by zero; the average abandonment time is
    // in minutes.
    result.abandonmentRate = sessions.isEmpty() ? 0 : double(result.abandonedSessions) / double(sessions.size());
    result.avgAbandonmentTime = result.abandonedSessions == 0 ? 0 : abandonedMinutes / double(result.abandonedSessions);
    return result;
}

} // namespace tamlo
