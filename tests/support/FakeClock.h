#pragma once

#include "platform/Clock.h"

#include <QTimeZone>

namespace tamlo::test {

// A clock that stands still until a test moves it.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc()))
        : m_now(start.toUTC())
    {}

    QDateTime now() const override { return m_now; }

    void set(const QDateTime &moment) { m_now = moment.toUTC(); }
    void advance(double seconds) { m_now = addSeconds(m_now, seconds); }

private:
    QDateTime m_now;
};

// A local date and time in the process's time zone, as a moment.
inline QDateTime localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toUTC();
}

} // namespace tamlo::test
