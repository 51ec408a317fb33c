#pragma once

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace tamlo {

// The kind of place the computer is at.
enum class LocationCategory {
    home,
    cafe,
    cowork,
    office,
    library,
    hotel,
    school,
    other,
};

inline constexpr std::array<LocationCategory, 8> kAllLocationCategories{
    LocationCategory::home,    LocationCategory::cafe,  LocationCategory::cowork, LocationCategory::office,
    LocationCategory::library, LocationCategory::hotel, LocationCategory::school, LocationCategory::other,
};

// The stored text: "home", "cafe", … (the case names).
QString rawValue(LocationCategory category);
// Exactly the eight raw values, case-sensitive; anything else is no category.
std::optional<LocationCategory> locationCategoryFromRawValue(const QString &raw);
// The text shown to people: "Home", "Café", "Cowork", "Office", "Library", "Hotel",
// "School", "Other".
QString displayName(LocationCategory category);

// The JSON form is the raw value as a string. Decoding anything else throws
// json::DecodeError naming key.
QJsonValue toJson(LocationCategory category);
LocationCategory locationCategoryFromJson(const QJsonValue &value, const QString &key);

} // namespace tamlo
