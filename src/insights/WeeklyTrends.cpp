/*
 * Compares the last seven days with the seven days before them, both counted back from the clock's
 * now. Focus is compared as the percentage change of mean session score, and deep time as a
 * difference in minutes.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightMetrics.h"

#include <algorithm>

namespace tamlo {

namespace {

constexpr qint64 kWeekSeconds = 604800;

struct Week
{
    double scoreSum = 0;
    qint64 sessions = 0;
    double deepSeconds = 0;

    void add(const FocusSession &session)
    {
        scoreSum += sessionFocusScore(session);
        sessions += 1;
        if (isDeepSession(session))
            deepSeconds += tamlo::deepSeconds(session);
    }
    // An empty week has a mean of 0 instead of dividing by zero.
    double meanScore() const { return scoreSum / double(std::max<qint64>(1, sessions)); }
};

} // namespace

WeeklyTrends WeeklyTrends::compute(const QList<FocusSession> &sessions, const Clock &clock)
{
    const QDateTime now = clock.now();
    const QDateTime thisWeekStart = now.addSecs(-kWeekSeconds);
    const QDateTime lastWeekStart = now.addSecs(-2 * kWeekSeconds);

    Week thisWeek;
    Week lastWeek;
    for (const FocusSession &session : sessions) {
        if (session.startTime >= thisWeekStart)
            thisWeek.add(session);
        else if (session.startTime >= lastWeekStart)
            lastWeek.add(session);
    }

    WeeklyTrends result;
    const double lastMean = lastWeek.meanScore();
    // When last week had no sessions or a zero mean, the focus change is left unset; a mean that
    // goes from 50 to 60 gives +20.
    if (lastMean > 0)
        result.weekOverWeekFocusChange = (thisWeek.meanScore() - lastMean) / lastMean * 100.0;
    // 7200 s of deep time against 3000 s gives 120 - 50 = 70 minutes.
    result.weekOverWeekDeepTimeChange = wholeMinutes(thisWeek.deepSeconds) - wholeMinutes(lastWeek.deepSeconds);
    return result;
}

} // namespace tamlo
