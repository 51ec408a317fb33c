#pragma once

#include "platform/LocationCoordinate.h"

#include <QDateTime>

namespace tamlo {

// A stay at one spot: its centre, when it began and was last seen, and how sure the
// detector is (0 to 1).
struct DwellEvent
{
    double centerLatitude = 0;
    double centerLongitude = 0;
    QDateTime startTimestamp;
    QDateTime endTimestamp;
    double dwellConfidence = 0;

    LocationCoordinate center() const { return {centerLatitude, centerLongitude}; }

    friend bool operator==(const DwellEvent &, const DwellEvent &) = default;
};

} // namespace tamlo
