#pragma once

#include "location/GooglePlacesError.h"
#include "location/PlaceResult.h"

#include <QList>

#include <functional>
#include <variant>

class QObject;

namespace tamlo {

// The seam through which the place pipeline searches for places near a coordinate.
class GooglePlacesClientInterface
{
public:
    using Result = std::variant<QList<PlaceResult>, GooglePlacesError>;
    using Completion = std::function<void(Result result)>;

    virtual ~GooglePlacesClientInterface() = default;

    // The places of business around the coordinate, closest first, searching ever wider
    // (100, 250, 500 m) until one is found; an empty list when none is. Answers later,
    // once, unless context is destroyed first.
    virtual void searchNearbyPOIs(double latitude, double longitude, QObject *context, Completion completion) = 0;
};

} // namespace tamlo
