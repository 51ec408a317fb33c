#pragma once

#include "location/Location.h"
#include "platform/LocationProvider.h"
#include "platform/Placemark.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tamlo {

class NearbyPlaceNameSearch;
class ReverseGeocoder;

// The older place-naming component: turns a single fix into a human name for the place
// (a café's name, a neighbourhood, a town) with a coarse place type, and publishes it as
// currentLocation. It owns its own location provider (hundred-metre accuracy, 50 m
// distance filter) and tracks its authorisation; nothing in the program starts its
// updates, so it serves the views as a permission source and a fallback place name.
//
// A fix 50 m or more from the last one that started a naming is reverse geocoded; the
// placemark is named by its first area of interest, else by its own name unless that
// looks like a street address, else by the nearby place-name search with a fallback of
// district, town or type. Namings are not sequenced: the one that ends last wins.
// Main thread only.
class LocationManager final : public QObject
{
    Q_OBJECT
public:
    static constexpr double kDistanceFilterMeters = 50;
    // A fix closer than this to the last named one is ignored.
    static constexpr double kMinimumMoveMeters = 50;
    // A person's place answers for placemarks closer than this.
    static constexpr double kUserLocationRadiusMeters = 100;

    LocationManager(std::unique_ptr<LocationProvider> provider, std::unique_ptr<ReverseGeocoder> geocoder,
                    std::unique_ptr<NearbyPlaceNameSearch> nameSearch, QObject *parent = nullptr);
    ~LocationManager() override;

    // Published values.
    const std::optional<Location> &currentLocation() const { return m_currentLocation; }
    LocationAuthorizationStatus authorizationStatus() const { return m_authorizationStatus; }
    bool isDetecting() const { return m_isDetecting; }

    // The component's own provider, for the popover's permission request.
    LocationProvider *locationManager() const { return m_provider.get(); }

    const std::optional<LocationCoordinate> &lastKnownCoordinate() const { return m_lastKnownCoordinate; }

    // Places the person defined, keyed "latitude,longitude" in decimal degrees. Nothing in
    // the program fills it; it starts empty and is never stored.
    const QHash<QString, Location> &userDefinedLocations() const { return m_userDefinedLocations; }
    void setUserDefinedLocations(QHash<QString, Location> locations) { m_userDefinedLocations = std::move(locations); }

    // The naming steps, for the fix flow and its tests.
    void handlePlacemark(const Placemark &placemark, double latitude, double longitude);
    static Location::PlaceType detectPlaceType(const Placemark &placemark);
    static bool isStreetAddress(const QString &name);
    // The name to publish: the search's name when it is not empty, else the placemark's
    // district, town, the type's text or (for other) its administrative area or "Unknown".
    static QString fallbackPlaceName(const std::optional<QString> &name, const Placemark &placemark,
                                     Location::PlaceType placeType);

signals:
    void currentLocationChanged();
    void authorizationStatusChanged();
    void isDetectingChanged();

private:
    void onLocationsUpdated(const QList<LocationFix> &fixes);
    void onFailure(const LocationError &error);
    void onAuthorizationChanged();
    void finishPlaceName(const std::optional<QString> &name, const Placemark &placemark, Location::PlaceType placeType);
    void publish(const QString &name, Location::PlaceType placeType);
    void setCurrentLocation(std::optional<Location> location);

    std::optional<Location> m_currentLocation;
    LocationAuthorizationStatus m_authorizationStatus = LocationAuthorizationStatus::notDetermined;
    bool m_isDetecting = false;
    std::unique_ptr<LocationProvider> m_provider;
    std::unique_ptr<ReverseGeocoder> m_geocoder;
    std::unique_ptr<NearbyPlaceNameSearch> m_nameSearch;
    std::optional<LocationCoordinate> m_lastKnownCoordinate;
    QHash<QString, Location> m_userDefinedLocations;
};

} // namespace tamlo
