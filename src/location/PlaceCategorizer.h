#pragma once

#include "location/PlaceCategorizerInterface.h"

#include <optional>

namespace tamlo {

// Turns a nearby-search result (judged by its place types and name) or a reverse-geocoder
// placemark (judged by its areas of interest) into a place category with a confidence.
// Stateless and pure; callable from any thread. It never yields home: only a person's
// override names a home.
class PlaceCategorizer final : public PlaceCategorizerInterface
{
public:
    CategorizedPlace categorize(const PlaceResult &place, double dwellConfidence, double accuracyMeters) const override;
    CategorizedPlace categorizePlacemark(const Placemark &placemark, double accuracyMeters) const override;
    LocationCategory inferCategoryFromName(const QString &name) const override;

    // The lookup tables, for the rules above and their tests.
    static bool isAddressLikeType(const QString &type);
    static std::optional<LocationCategory> categoryForPlaceType(const QString &type);
    // 100 for the types that name a kind of place outright, 50 for the others of the
    // table; 0 for a type outside it.
    static int priorityForPlaceType(const QString &type);
    static int placeTypeCount();
};

} // namespace tamlo
