/*
 * Finds the first day of a week under the current locale's first weekday.
 */
#include "platform/CalendarWeek.h"

#include <QLocale>

namespace tamlo {

QDate startOfLocaleWeek(const QDate &day)
{
    // For example, Wednesday (3) with Monday (1) as first day gives (3 - 1 + 7) % 7 = 2, so the
    // result is two days back.
    const int daysIntoWeek = (day.dayOfWeek() - int(QLocale().firstDayOfWeek()) + 7) % 7;
    return day.addDays(-daysIntoWeek);
}

} // namespace tamlo
