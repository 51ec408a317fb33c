#pragma once

#include <QDate>

namespace tamlo {

// The first day of the calendar week that holds day, weeks starting on the current
// locale's first weekday.
QDate startOfLocaleWeek(const QDate &day);

} // namespace tamlo
