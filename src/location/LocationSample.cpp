/*
 * Turns a provider fix into a sample, copying position, time and accuracy and replacing a negative
 * speed or course, which means unknown, with zero.
 */
#include "location/LocationSample.h"

namespace tamlo {

LocationSample LocationSample::fromFix(const LocationFix &fix)
{
    return LocationSample{
        .latitude = fix.coordinate.latitude,
        .longitude = fix.coordinate.longitude,
        .timestamp = fix.timestamp,
        .horizontalAccuracy = fix.horizontalAccuracy,
        .speed = fix.speed >= 0 ? fix.speed : 0.0,
        .course = fix.course >= 0 ? fix.course : 0.0,
    };
}

} // namespace tamlo
