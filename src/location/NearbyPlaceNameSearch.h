#pragma once

#include "location/Location.h"
#include "platform/LocalPlaceSearch.h"
#include "platform/Placemark.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace tamlo {

class OpenStreetMapClient;

// The postal address the OpenStreetMap search looks for: "house number street"
// (ordinals spelled out, "Ave" as "Avenue"), then the locality, the administrative area
// and the postal code when present, joined by ", ".
QString buildSearchAddress(const Placemark &placemark);

// "1st" … "15th" as words where they stand alone (any letter case), and "Ave" as
// "Avenue" before a space, before a comma or at the end.
QString normalizeStreetName(const QString &text);

// The name stage 1 takes from an OpenStreetMap search reply: among the results closer
// than 50 m to the fix the first one, replaced only by a strictly closer point of
// interest; without one the reply's first result. Its "name" unless that starts with a
// number, else the first comma piece of its "display_name" (trimmed) unless that does.
std::optional<QString> selectOpenStreetMapResult(const QByteArray &data, double latitude, double longitude);

// The map-search choice: the nearest item strictly closer than 30 m, else strictly
// closer than 50 m (ties keep the earlier item); its name, else its placemark's name,
// else "Unknown". Nothing when no item is close enough.
std::optional<QString> chooseMapItemName(const QList<MapItem> &items, const LocationCoordinate &fix, bool closeFirst);

// Names the place at a fix when the reverse geocoder gives no usable name, in up to
// three stages, each only when the one before found nothing:
//  1. the OpenStreetMap search for the address within about 100 m of the fix;
//  2. a map search for common points of interest within 30, then 50 m;
//  3. a map search by the place type within 50 m.
// Stage 2 starts only while the naming component still exists. Main thread only.
class NearbyPlaceNameSearch final
{
public:
    using Completion = std::function<void(std::optional<QString> name)>;

    // The box of stage 1 reaches this far from the fix in each direction, in degrees.
    static constexpr double kViewBoxDegrees = 0.0005;
    static constexpr double kCloseMeters = 30;
    static constexpr double kNearMeters = 50;

    // openStreetMap must outlive the search.
    NearbyPlaceNameSearch(OpenStreetMapClient &openStreetMap, std::unique_ptr<LocalPlaceSearch> mapSearch);
    ~NearbyPlaceNameSearch();

    // The completion runs exactly once, with a name or with nothing, unless this search
    // itself is destroyed first.
    void findNearbyPlaceName(const QString &address, double latitude, double longitude, Location::PlaceType placeType,
                             QObject *component, Completion completion);

    // The map query of stage 3 for a place type.
    static QString alternativeQuery(Location::PlaceType placeType);

private:
    struct Call;

    void searchOpenStreetMap(const std::shared_ptr<Call> &call);
    void searchMapKit(const std::shared_ptr<Call> &call);
    void searchMapKitAlternative(const std::shared_ptr<Call> &call);

    OpenStreetMapClient &m_openStreetMap;
    std::unique_ptr<LocalPlaceSearch> m_mapSearch;
    std::unique_ptr<QObject> m_lifetime;
};

} // namespace tamlo
