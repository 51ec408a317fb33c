#pragma once

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tamlo {

// Total conversions from double to whole numbers. A NaN or infinite value becomes 0
// and values beyond the target's range clamp to its limits, so no conversion is
// ever undefined behaviour.

template <typename Int> constexpr Int clampToInt(double value)
{
    static_assert(std::numeric_limits<Int>::is_integer);
    if (std::isnan(value) || std::isinf(value))
        return 0;
    // The largest double below 2^63 is exactly representable; compare against the
    // limits as doubles and clamp before converting.
    constexpr double lo = double(std::numeric_limits<Int>::min());
    constexpr double hi = double(std::numeric_limits<Int>::max());
    if (value <= lo)
        return std::numeric_limits<Int>::min();
    if (value >= hi)
        return std::numeric_limits<Int>::max();
    return Int(value);
}

// Truncation toward zero (59.9 -> 59, -0.5 -> 0).
inline int truncToInt(double value)
{
    return clampToInt<int>(std::trunc(value));
}
inline qint64 truncToInt64(double value)
{
    return clampToInt<qint64>(std::trunc(value));
}

// Rounding half away from zero.
inline int roundToInt(double value)
{
    return clampToInt<int>(std::round(value));
}
inline qint64 roundToInt64(double value)
{
    return clampToInt<qint64>(std::round(value));
}

// Round down and up.
inline int floorToInt(double value)
{
    return clampToInt<int>(std::floor(value));
}
inline int ceilToInt(double value)
{
    return clampToInt<int>(std::ceil(value));
}

} // namespace tamlo
