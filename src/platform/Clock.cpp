#include "platform/Clock.h"

#include "platform/Numeric.h"

#include <QTimeZone>

namespace tamlo {

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QDateTime fromSecondsSince1970(double seconds)
{
    // Qt::UTC, as the clock gives it: kept inline, where a time zone would be a
    // shared object per value.
    return QDateTime::fromMSecsSinceEpoch(roundToInt64(seconds * 1000.0), Qt::UTC);
}

QDateTime calendarDaysBefore(const QDateTime &moment, int days)
{
    const QDateTime earlier = moment.toLocalTime().addDays(-qint64(days));
    return earlier.isValid() ? earlier.toUTC() : moment;
}

bool isSameLocalDay(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

LocalDaySpan localDaySpan(const QDate &day)
{
    return LocalDaySpan{day.startOfDay().toUTC(), day.addDays(1).startOfDay().toUTC()};
}

QDateTime fromSecondsSinceReferenceDate(double seconds)
{
    return fromSecondsSince1970(seconds + double(kReferenceDateSecondsSince1970));
}

} // namespace tamlo
