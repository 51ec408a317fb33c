#pragma once

namespace tamlo {

// A point on the earth in degrees (WGS 84 latitude and longitude).
struct LocationCoordinate
{
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const LocationCoordinate &, const LocationCoordinate &) = default;
};

// The distance between two points in metres, measured along the great circle on a
// sphere of the earth's mean radius. Every distance in the location code is this one,
// so thresholds (dwell radius, distance filters, search distances) agree.
double distanceMeters(const LocationCoordinate &from, const LocationCoordinate &to);

// The mean earth radius the distance is measured on, in metres.
inline constexpr double kEarthRadiusMeters = 6371008.8;

} // namespace tamlo
