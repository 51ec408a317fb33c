#pragma once

#include "platform/LocationCoordinate.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// One answer of the reverse geocoder: what the desktop's geocoding service knows about
// a coordinate. Every part may be missing.
struct Placemark
{
    std::optional<QString> name;
    // Named areas the point lies in (a park, a campus, a building), most specific first.
    std::optional<QStringList> areasOfInterest;
    std::optional<LocationCoordinate> location;
    std::optional<QString> thoroughfare;    // street
    std::optional<QString> subThoroughfare; // house number
    std::optional<QString> subLocality;
    std::optional<QString> locality;
    std::optional<QString> administrativeArea;
    std::optional<QString> postalCode;

    friend bool operator==(const Placemark &, const Placemark &) = default;
};

} // namespace tamlo
