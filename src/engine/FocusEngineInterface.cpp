/*
 * Implements the interface's non-virtual helpers and the shared list functions. Both session
 * filters end in the same stable newest-first sort. A separate function turns per-category seconds
 * into percentages of elapsed time.
 */
#include "engine/FocusEngineInterface.h"

#include "platform/Clock.h"

#include <algorithm>

namespace tamlo {

QMap<AppCategory, double> FocusEngineInterface::categoryPercentages() const
{
    // Qualified with tamlo:: because the member of the same name would otherwise hide the free
    // function.
    return tamlo::categoryPercentages(currentSessionActivityBreakdown(), elapsedSeconds());
}

bool FocusEngineInterface::isInDeepFocus() const
{
    const FocusLevel level = focusLevel();
    return level == FocusLevel::deep1 || level == FocusLevel::deep2 || level == FocusLevel::deep3;
}

void sortNewestFirst(QList<FocusSession> &sessions)
{
    // Comparing with > puts later starts first; stable_sort keeps sessions with equal starts in
    // their incoming order.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const FocusSession &a, const FocusSession &b) { return a.startTime > b.startTime; });
}

QList<FocusSession> sessionsOnDayOf(const QList<FocusSession> &sessions, const QDateTime &now)
{
    QList<FocusSession> result;
    // now is converted to local time before its date is taken, so the day follows the local
    // calendar, not UTC.
    const LocalDaySpan day = localDaySpan(now.toLocalTime().date());
    for (const FocusSession &session : sessions) {
        if (day.contains(session.startTime))
            result.append(session);
    }
    sortNewestFirst(result);
    return result;
}

QList<FocusSession> sessionsStartingFrom(const QList<FocusSession> &sessions, const QDateTime &cutoff)
{
    QList<FocusSession> result;
    for (const FocusSession &session : sessions) {
        // Inclusive: a session starting exactly at cutoff is kept.
        if (session.startTime >= cutoff)
            result.append(session);
    }
    sortNewestFirst(result);
    return result;
}

QMap<AppCategory, double> categoryPercentages(const QMap<AppCategory, double> &breakdown, double elapsed)
{
    QMap<AppCategory, double> result;
    // Zero, negative and NaN elapsed all return an empty map instead of being divided by.
    // Otherwise 300 s over 1200 s elapsed gives 25.
    if (!(elapsed > 0))
        return result;
    for (auto it = breakdown.cbegin(); it != breakdown.cend(); ++it)
        result.insert(it.key(), it.value() / elapsed * 100.0);
    return result;
}

} // namespace tamlo

#include "moc_FocusEngineInterface.cpp"
