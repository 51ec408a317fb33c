#pragma once

#include "platform/LocationCoordinate.h"
#include "platform/Placemark.h"

#include <QList>
#include <QString>

#include <functional>
#include <variant>

class QObject;

namespace tamlo {

// Why a reverse geocoding gave no answer (no network, a refusing or broken service).
struct GeocodingError
{
    QString description;
};

// The desktop's reverse geocoder: what is known about a coordinate, as placemarks,
// most relevant first. An empty list means the service answered and knows nothing
// there; an error means it could not answer.
class ReverseGeocoder
{
public:
    using Result = std::variant<QList<Placemark>, GeocodingError>;
    using Completion = std::function<void(Result result)>;

    virtual ~ReverseGeocoder() = default;

    // Answers later on the calling (main) thread, exactly once, unless context is
    // destroyed first; then the completion is not called.
    virtual void reverseGeocode(const LocationCoordinate &coordinate, QObject *context, Completion completion) = 0;
};

} // namespace tamlo
