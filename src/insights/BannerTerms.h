#pragma once

#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace tamlo {

// The terms the session banners and the experiment suggestions share.

// 14 calendar days before now in the local calendar (day arithmetic, so a change
// of daylight-saving time in between keeps the wall-clock time); now itself when
// that date cannot be formed. A session is recent when it starts at or after it.
QDateTime fourteenDaysBefore(const QDateTime &now);

// Sum divided by count; 0 for no values.
double meanOf(const std::vector<double> &values);

// The element at index n / 2 of the sorted values, so the upper middle one for an
// even count; 0 for no values.
double medianOf(std::vector<double> values);

// The category's display name in lower case ("content creation").
QString categoryText(AppCategory category);

} // namespace tamlo
