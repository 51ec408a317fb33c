/*
 * Shared measures of a focus session used by the insight metrics and banners: whether it counts as
 * deep, how long it stayed deep, whole minutes, the local weekday and hour of a moment, and a 0 to
 * 100 score. Apart from the locale and time-zone lookups, the functions keep no state.
 */
#include "insights/InsightMetrics.h"

#include "platform/Clock.h"
#include "platform/Numeric.h"

#include <QLocale>

#include <algorithm>

namespace tamlo {

bool isDeepSession(const FocusSession &session)
{
    return session.maxLevel == FocusLevel::deep2 || session.maxLevel == FocusLevel::deep3;
}

double deepSeconds(const FocusSession &session)
{
    if (!session.timeToDeep1)
        return 0;
    // Time spent before first reaching deep1 is taken off the active time. For example, 1500 s
    // active with deep1 at 300 s gives 1200 s.
    const double difference = session.activeDuration - *session.timeToDeep1;
    return difference < 0 ? 0 : difference;
}

qint64 wholeMinutes(double seconds)
{
    return truncToInt64(seconds / 60.0);
}

QString weekdayName(const QDateTime &moment)
{
    return QLocale().dayName(moment.toLocalTime().date().dayOfWeek(), QLocale::LongFormat);
}

int localHour(const QDateTime &moment)
{
    return moment.toLocalTime().time().hour();
}

QString hourKey(int hour)
{
    return QString::number(hour);
}

double sessionFocusScore(const FocusSession &session)
{
    double score = 0;

    switch (session.maxLevel) {
    case FocusLevel::idle:
    case FocusLevel::warmUp:
        break;
    case FocusLevel::deep1:
        score += 20;
        break;
    case FocusLevel::deep2:
        score += 30;
        break;
    case FocusLevel::deep3:
        score += 40;
        break;
    }

    const double activeMinutes = session.activeDuration / 60.0;
    if (activeMinutes >= 90)
        score += 30;
    else if (activeMinutes >= 60)
        score += 25;
    else if (activeMinutes >= 30)
        score += 20;
    else if (activeMinutes >= 15)
        score += 10;

    const double wallSeconds = secondsBetween(session.startTime, session.endTime);
    // A zero or negative wall span gives efficiency 0 instead of a division by zero. For example,
    // 2700 s active over 3600 s wall gives 0.75, which scores 15.
    const double efficiency = wallSeconds > 0 ? std::clamp(session.activeDuration / wallSeconds, 0.0, 1.0) : 0.0;
    if (efficiency >= 0.9)
        score += 20;
    else if (efficiency >= 0.7)
        score += 15;
    else if (efficiency >= 0.5)
        score += 10;

    // Reaching deep1 in under 300 seconds earns 10, a slower entry earns 5, and no deep1 earns
    // nothing.
    if (session.timeToDeep1)
        score += *session.timeToDeep1 < 300 ? 10 : 5;

    // The top bands add to 40 + 30 + 20 + 10 = 100. For example, deep3, 95 minutes, 0.95
    // efficiency and deep1 at 200 s scores exactly 100.
    return std::min(score, 100.0);
}

} // namespace tamlo
