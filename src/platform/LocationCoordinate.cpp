/*
 * Computes the great-circle distance between two coordinates with the haversine formula, on a
 * sphere of radius kEarthRadiusMeters.
 */
#include "platform/LocationCoordinate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tamlo {

double distanceMeters(const LocationCoordinate &from, const LocationCoordinate &to)
{
    // Haversine: well-conditioned for the short distances the location code compares.
    constexpr double radians = std::numbers::pi / 180.0;
    const double lat1 = from.latitude * radians;
    const double lat2 = to.latitude * radians;
    const double sinLat = std::sin((lat2 - lat1) / 2.0);
    const double sinLon = std::sin((to.longitude - from.longitude) * radians / 2.0);
    const double a = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
    // Rounding can push sqrt(a) a little above 1 for nearly opposite points; clamping keeps asin's
    // argument in range so the result is never NaN.
    return 2.0 * kEarthRadiusMeters * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace tamlo
