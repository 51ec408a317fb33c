#pragma once

#include "platform/LocationProvider.h"

#include <QDateTime>

namespace tamlo {

// One accepted location fix.
struct LocationSample
{
    double latitude = 0;           // degrees
    double longitude = 0;          // degrees
    QDateTime timestamp;           // when the fix was taken
    double horizontalAccuracy = 0; // metres
    double speed = 0;              // metres per second, 0 or more
    double course = 0;             // degrees, 0 or more

    // Unknown (negative) speed and course become 0.
    static LocationSample fromFix(const LocationFix &fix);

    LocationCoordinate coordinate() const { return {latitude, longitude}; }

    friend bool operator==(const LocationSample &, const LocationSample &) = default;
};

} // namespace tamlo
