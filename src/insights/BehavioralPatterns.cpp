/*
 * Derives the behavioural figures of a set of sessions in one pass. It computes context switches
 * per active hour and the range of deep session lengths. It also finds the weekdays with the most
 * and least deep minutes and the hours with the highest and lowest mean focus score. A figure with
 * no sessions to draw on keeps its starting value: zero, Unknown, or the default hours 9 and 15.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightMetrics.h"

#include <algorithm>

namespace tamlo {

namespace {

// Every session adds a score to some hour, so these two defaults survive only for an empty session
// list.
constexpr qint64 kPeakHourWithoutSessions = 9;
constexpr qint64 kWorstHourWithoutSessions = 15;

// The keys of the highest and the lowest value in enumeration order; among equal
// values the first one met stays.
template <typename Key, typename Value> std::pair<Key, Key> highestAndLowest(const QMap<Key, Value> &values)
{
    // Both iterators start at the first entry, so the map must not be empty. QMap walks keys in
    // ascending order, so weekday names are compared alphabetically and ties go to the earlier
    // name or the lower hour.
    auto highest = values.cbegin();
    auto lowest = values.cbegin();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value() > highest.value())
            highest = it;
        if (it.value() < lowest.value())
            lowest = it;
    }
    return {highest.key(), lowest.key()};
}

} // namespace

BehavioralPatterns BehavioralPatterns::compute(const QList<FocusSession> &sessions)
{
    BehavioralPatterns result{0,
                              0,
                              0,
                              QStringLiteral("Unknown"),
                              QStringLiteral("Unknown"),
                              kPeakHourWithoutSessions,
                              kWorstHourWithoutSessions};

    double switches = 0;
    double hours = 0;
    QList<qint64> deepLengths;
    QMap<QString, qint64> deepMinutesByDay;
    QMap<int, QList<double>> scoresByHour;

    for (const FocusSession &session : sessions) {
        // A session listing n applications counts n - 1 switches. A missing or empty breakdown
        // counts none.
        if (session.appUsageBreakdown && !session.appUsageBreakdown->isEmpty())
            switches += double(session.appUsageBreakdown->size() - 1);
        // Hours are summed over every session, breakdown or not. For example, a 2-hour session
        // with 3 apps plus a 1-hour session without a breakdown gives 2 / 3 ≈ 0.67 switches per
        // hour.
        hours += session.activeDuration / 3600.0;
        scoresByHour[localHour(session.startTime)].append(sessionFocusScore(session));
        if (isDeepSession(session)) {
            deepLengths.append(wholeMinutes(session.activeDuration));
            // The day's figure adds the session's deep seconds, not its whole active time. The
            // length range above uses the active time instead.
            deepMinutesByDay[weekdayName(session.startTime)] += wholeMinutes(deepSeconds(session));
        }
    }

    result.avgContextSwitchesPerHour = hours > 0 ? switches / hours : 0;
    if (!deepLengths.isEmpty()) {
        const auto [shortest, longest] = std::minmax_element(deepLengths.cbegin(), deepLengths.cend());
        result.longestDeepSession = *longest;
        result.shortestDeepSession = *shortest;
    }
    if (!deepMinutesByDay.isEmpty())
        std::tie(result.mostProductiveDay, result.leastProductiveDay) = highestAndLowest(deepMinutesByDay);
    if (!scoresByHour.isEmpty()) {
        QMap<int, double> meanByHour;
        for (auto it = scoresByHour.cbegin(); it != scoresByHour.cend(); ++it) {
            double sum = 0;
            for (double score : it.value())
                sum += score;
            // Each hour's list was created by an append, so it holds at least one score and the
            // division is never by zero.
            meanByHour.insert(it.key(), sum / double(it.value().size()));
        }
        const auto [peak, worst] = highestAndLowest(meanByHour);
        result.peakFocusHour = peak;
        result.worstFocusHour = worst;
    }
    return result;
}

} // namespace tamlo
