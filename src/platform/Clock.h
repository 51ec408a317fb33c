#pragma once

#include "platform/Numeric.h"

#include <QDateTime>

namespace tamlo {

// The source of "now" for every rule that compares times. Components take a Clock
// so that windows, days and timers are tested without waiting.
class Clock
{
public:
    virtual ~Clock() = default;

    // The current moment, in UTC. Calendar questions convert with toLocalTime().
    virtual QDateTime now() const = 0;

    // The clock of the running program.
    static const Clock &system();
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
};

// Seconds between two moments as a double, the unit every rule is written in.
inline double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000.0;
}

// A moment moved by a (possibly fractional) number of seconds, to the nearest
// millisecond. A step that is not finite moves nothing; huge steps clamp.
inline QDateTime addSeconds(const QDateTime &moment, double seconds)
{
    return moment.addMSecs(roundToInt64(seconds * 1000.0));
}

// Seconds since 1970-01-01 UTC and back, the form of the session files.
inline double toSecondsSince1970(const QDateTime &moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}
QDateTime fromSecondsSince1970(double seconds);

// The moment the given number of calendar days earlier, at the same local clock
// time (the current calendar and time zone); the moment itself when no such date
// can be formed. The day windows of sessions ("the last 65 days") are cut here.
QDateTime calendarDaysBefore(const QDateTime &moment, int days);

// Both moments fall on the same local calendar day.
bool isSameLocalDay(const QDateTime &a, const QDateTime &b);

// A local calendar day as the moments from its first to the next day's first, in UTC.
// Asking it whether a moment falls on the day converts no time zone, which a loop over
// the history otherwise does twice per session.
struct LocalDaySpan
{
    QDateTime start;
    QDateTime end;

    bool contains(const QDateTime &moment) const { return moment.isValid() && start <= moment && moment < end; }
};
LocalDaySpan localDaySpan(const QDate &day);

// Seconds since 2001-01-01 00:00:00 UTC and back, the date form of the place files.
inline constexpr qint64 kReferenceDateSecondsSince1970 = 978307200;
inline double toSecondsSinceReferenceDate(const QDateTime &moment)
{
    return toSecondsSince1970(moment) - double(kReferenceDateSecondsSince1970);
}
QDateTime fromSecondsSinceReferenceDate(double seconds);

} // namespace tamlo
