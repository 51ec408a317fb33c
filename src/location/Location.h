#pragma once

#include <QString>

#include <optional>

namespace tamlo {

// A place named by the place-naming component.
struct Location
{
    // The coarse kind of place; the raw value is also the text shown for it.
    enum class PlaceType {
        home,
        work,
        cafe,
        hotel,
        library,
        other,
    };

    QString id; // a new upper-case UUID each time a place is named
    QString name;
    PlaceType placeType = PlaceType::other;

    friend bool operator==(const Location &, const Location &) = default;
};

// "Home", "Work", "Café", "Hotel", "Library", "Other".
QString rawValue(Location::PlaceType type);
// Exactly those six texts; nothing for any other.
std::optional<Location::PlaceType> placeTypeFromRawValue(const QString &raw);

} // namespace tamlo
