#pragma once

namespace tamlo {

// How far back the analytics views look; the raw value is the number of calendar days.
enum class AnalyticsPeriod : int {
    sevenDays = 7,
    fourteenDays = 14,
    thirtyDays = 30,
};

constexpr int rawValue(AnalyticsPeriod period)
{
    return int(period);
}

} // namespace tamlo
