#pragma once

#include "location/LocationCategory.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// One categorization result.
struct CategorizedPlace
{
    LocationCategory category = LocationCategory::other;
    double confidence = 0; // 0 to 1
    std::optional<QString> placeId;
    std::optional<QString> name;
    QStringList types; // as the place search reported them; empty for a placemark
    std::optional<double> distanceMeters;

    // {"category", "confidence", "placeId"?, "name"?, "types", "distanceMeters"?};
    // absent optionals are left out. fromJson throws json::DecodeError.
    QJsonObject toJson() const;
    static CategorizedPlace fromJson(const QJsonObject &object);

    friend bool operator==(const CategorizedPlace &, const CategorizedPlace &) = default;
};

} // namespace tamlo
