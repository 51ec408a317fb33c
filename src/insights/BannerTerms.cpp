/*
 * Arithmetic shared by the session banners and the experiment suggestions.
 */
#include "insights/BannerTerms.h"

#include <algorithm>
#include <numeric>

namespace tamlo {

QDateTime fourteenDaysBefore(const QDateTime &now)
{
    const QDateTime start = now.toLocalTime().addDays(-14);
    // When the shifted date is invalid, the window starts at now, so no past session counts as
    // recent.
    return start.isValid() ? start.toUTC() : now;
}

double meanOf(const std::vector<double> &values)
{
    if (values.empty())
        return 0;
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    // nth_element only partitions the copy, which is enough to put the n/2-th smallest value in
    // place. For {4, 1, 3, 2} that is 3.
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

QString categoryText(AppCategory category)
{
    return rawValue(category).toLower();
}

} // namespace tamlo
