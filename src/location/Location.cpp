/*
 * Maps each place type to its raw text and back.
 */
#include "location/Location.h"

#include <array>

namespace tamlo {

namespace {
// Lists all six types so the reverse lookup can try each one against rawValue; a type added to the
// enum but not here can never be parsed.
constexpr std::array kAllPlaceTypes{Location::PlaceType::home,    Location::PlaceType::work,
                                    Location::PlaceType::cafe,    Location::PlaceType::hotel,
                                    Location::PlaceType::library, Location::PlaceType::other};
} // namespace

QString rawValue(Location::PlaceType type)
{
    switch (type) {
    case Location::PlaceType::home:
        return QStringLiteral("Home");
    case Location::PlaceType::work:
        return QStringLiteral("Work");
    case Location::PlaceType::cafe:
        return QStringLiteral("Café");
    case Location::PlaceType::hotel:
        return QStringLiteral("Hotel");
    case Location::PlaceType::library:
        return QStringLiteral("Library");
    case Location::PlaceType::other:
        return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

std::optional<Location::PlaceType> placeTypeFromRawValue(const QString &raw)
{
    // Matching is exact and case-sensitive: "Cafe" without the accent, or "home", yields nothing.
    for (const Location::PlaceType type : kAllPlaceTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

} // namespace tamlo
