#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// One place of business found by the nearby-place search, closest first in a result list.
struct PlaceResult
{
    QString placeId;
    QString name;
    QStringList types; // as the search service spells them, in its order
    double latitude = 0;
    double longitude = 0;
    std::optional<double> distanceMeters; // from the searched coordinate
    std::optional<double> rating;
    std::optional<qint64> userRatingsTotal;

    friend bool operator==(const PlaceResult &, const PlaceResult &) = default;
};

} // namespace tamlo
