#pragma once

#include "location/CategorizedPlace.h"
#include "location/PlaceResult.h"
#include "platform/Placemark.h"

namespace tamlo {

// The seam through which the place pipeline judges a search result or a placemark.
class PlaceCategorizerInterface
{
public:
    virtual ~PlaceCategorizerInterface() = default;

    virtual CategorizedPlace categorize(const PlaceResult &place, double dwellConfidence,
                                        double accuracyMeters) const = 0;
    virtual CategorizedPlace categorizePlacemark(const Placemark &placemark, double accuracyMeters) const = 0;
    virtual LocationCategory inferCategoryFromName(const QString &name) const = 0;
};

} // namespace tamlo
