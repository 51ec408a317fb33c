#pragma once

#include "platform/LocationCoordinate.h"
#include "platform/Placemark.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QObject;

namespace tamlo {

// One point of interest found by a map search.
struct MapItem
{
    std::optional<QString> name;
    Placemark placemark; // its location and name, when known

    friend bool operator==(const MapItem &, const MapItem &) = default;
};

// Why a map search gave no answer.
struct LocalSearchError
{
    QString description;
};

// The desktop's map search: points of interest (shops, cafés, offices …, never plain
// addresses) matching a natural-language query inside a region around a point.
class LocalPlaceSearch
{
public:
    using Result = std::variant<QList<MapItem>, LocalSearchError>;
    using Completion = std::function<void(Result result)>;

    virtual ~LocalPlaceSearch() = default;

    // Searches the square of spanMeters north-south and east-west centred on center.
    // Answers later on the calling (main) thread, once, unless context is destroyed first.
    virtual void search(const QString &query, const LocationCoordinate &center, double spanMeters, QObject *context,
                        Completion completion) = 0;
};

} // namespace tamlo
