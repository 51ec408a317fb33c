/*
 * Names the place around each new enough fix from the component's own provider. The constructor
 * wires the provider's three signals, and each accepted fix goes to the reverse geocoder.
 * handlePlacemark then picks one of these: a person-defined place within 100 m, an area of
 * interest, a name that is not a street address, or, asynchronously, the nearby place-name search.
 * A naming that gets a name ends in setCurrentLocation, which replaces currentLocation and emits
 * currentLocationChanged. Authorisation and the detecting flag follow the provider's signals, and
 * m_lastKnownCoordinate is the only state carried from one fix to the next.
 */
#include "location/LocationManager.h"

#include "location/NearbyPlaceNameSearch.h"
#include "location/NominatimReverseGeocoder.h"
#include "platform/Log.h"
#include "platform/ReverseGeocoder.h"
#include "platform/Uuid.h"

#include <QPointer>

namespace tamlo {

namespace {

// Matched exactly and case-sensitively by known(), so "unknown" in another case passes as a real
// name; it is also the last answer of fallbackPlaceName.
const QString kUnknown = QStringLiteral("Unknown");

// Present and not the stand-in for a missing value.
std::optional<QString> known(const std::optional<QString> &value)
{
    if (!value || *value == kUnknown)
        return std::nullopt;
    return value;
}

struct TypeKeywords
{
    Location::PlaceType type;
    std::initializer_list<const char *> keywords;
};

// Groups are tried in this order and keywords match as substrings of the lowercased text, so
// "Hotel Cafe" is a cafe and "Dinner Club" is a hotel because it contains "inn".
const TypeKeywords kTypeKeywords[] = {
    {Location::PlaceType::cafe, {"cafe", "coffee", "starbucks", "espresso", "roastery", "brew"}},
    {Location::PlaceType::hotel, {"hotel", "inn", "lodge", "resort", "motel"}},
    {Location::PlaceType::library, {"library", "biblioteca"}},
    {Location::PlaceType::work, {"office", "work", "business", "corporate"}},
};

// Matched as substrings, not whole words, so short entries such as "st" or "dr" also hit names
// like "Starbucks" or "Andrew's", which are then treated as addresses.
const char *const kStreetWords[] = {
    "street", "st", "avenue", "ave", "road",    "rd",   "boulevard", "blvd", "drive",   "dr",  "way",   "lane", "ln",
    "court",  "ct", "circle", "cir", "parkway", "pkwy", "place",     "pl",   "terrace", "ter", "trail", "trl"};

} // namespace

LocationManager::LocationManager(std::unique_ptr<LocationProvider> provider, std::unique_ptr<ReverseGeocoder> geocoder,
                                 std::unique_ptr<NearbyPlaceNameSearch> nameSearch, QObject *parent)
    : QObject(parent)
    , m_provider(std::move(provider))
    , m_geocoder(std::move(geocoder))
    , m_nameSearch(std::move(nameSearch))
{
    connect(m_provider.get(), &LocationProvider::didUpdateLocations, this, &LocationManager::onLocationsUpdated);
    connect(m_provider.get(), &LocationProvider::didFailWithError, this, &LocationManager::onFailure);
    connect(m_provider.get(), &LocationProvider::didChangeAuthorization, this,
            &LocationManager::onAuthorizationChanged);
    m_provider->setDesiredAccuracy(LocationAccuracy::hundredMeters);
    m_provider->setDistanceFilter(kDistanceFilterMeters);
    // Read once here; after this only onAuthorizationChanged refreshes it.
    m_authorizationStatus = m_provider->authorizationStatus();
}

LocationManager::~LocationManager()
{
    // Cuts the provider's connections before the members are destroyed, so nothing the provider
    // sends while being torn down reaches this half-destroyed object.
    m_provider->disconnect(this);
}

void LocationManager::onAuthorizationChanged()
{
    // The status is read back from the provider rather than taken from the signal.
    m_authorizationStatus = m_provider->authorizationStatus();
    emit authorizationStatusChanged();
}

void LocationManager::onFailure(const LocationError &error)
{
    TAMLO_DEBUG(QStringLiteral("Place naming: location error: %1").arg(error.description));
    // Cleared and announced even when it was already false.
    m_isDetecting = false;
    emit isDetectingChanged();
}

void LocationManager::onLocationsUpdated(const QList<LocationFix> &fixes)
{
    if (fixes.isEmpty())
        return;
    // Only the newest fix of a batch is used.
    const LocationFix &fix = fixes.constLast();
    // The first fix always passes because nothing is kept yet; after that, a fix 40 m from the
    // kept coordinate is ignored and one 50 m away starts a naming.
    if (m_lastKnownCoordinate && distanceMeters(*m_lastKnownCoordinate, fix.coordinate) < kMinimumMoveMeters)
        return;
    // Kept before any naming succeeds: the same spot is not tried again.
    m_lastKnownCoordinate = fix.coordinate;
    // The fix is copied into the callback; a failed or empty geocode ends this naming with nothing
    // published, and only the first placemark is looked at.
    m_geocoder->reverseGeocode(fix.coordinate, this, [this, fix](ReverseGeocoder::Result result) {
        if (const auto *error = std::get_if<GeocodingError>(&result)) {
            TAMLO_DEBUG(QStringLiteral("Place naming: reverse geocoding failed: %1").arg(error->description));
            return;
        }
        const auto &placemarks = std::get<QList<Placemark>>(result);
        if (placemarks.isEmpty())
            return;
        handlePlacemark(placemarks.constFirst(), fix.coordinate.latitude, fix.coordinate.longitude);
    });
}

void LocationManager::handlePlacemark(const Placemark &placemark, double latitude, double longitude)
{
    // Without the placemark's own location, no naming path is tried at all.
    if (!placemark.location)
        return;

    // A key like "48.85,2.35" gives two pieces; keys with another count or unparsable numbers are
    // skipped. QHash order is unspecified, so when two places lie within 100 m either may win.
    for (auto it = m_userDefinedLocations.constBegin(); it != m_userDefinedLocations.constEnd(); ++it) {
        const QStringList pieces = it.key().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        const std::optional<double> pieceLatitude = parseCoordinateText(pieces[0]);
        const std::optional<double> pieceLongitude = parseCoordinateText(pieces[1]);
        if (!pieceLatitude || !pieceLongitude)
            continue;
        // The distance is taken from the placemark's location, not from the latitude and longitude
        // passed in.
        if (distanceMeters(*placemark.location, {*pieceLatitude, *pieceLongitude}) < kUserLocationRadiusMeters) {
            setCurrentLocation(it.value());
            return;
        }
    }

    const Location::PlaceType type = detectPlaceType(placemark);

    // Only the first area of interest counts, and only when it is not empty.
    if (placemark.areasOfInterest && !placemark.areasOfInterest->isEmpty() &&
        !placemark.areasOfInterest->constFirst().isEmpty()) {
        publish(placemark.areasOfInterest->constFirst(), type);
        return;
    }

    if (placemark.name && !placemark.name->isEmpty() && !isStreetAddress(*placemark.name)) {
        publish(*placemark.name, type);
        return;
    }

    const QString address = buildSearchAddress(placemark);
    // The search may answer after this manager is gone; the guarded pointer turns that answer into
    // a no-op, and the placemark is copied so the fallback can still read it.
    const QPointer<LocationManager> self(this);
    m_nameSearch->findNearbyPlaceName(address, latitude, longitude, type, this,
                                      [self, placemark, type](const std::optional<QString> &name) {
                                          if (!self)
                                              return;
                                          self->finishPlaceName(name, placemark, type);
                                      });
}

Location::PlaceType LocationManager::detectPlaceType(const Placemark &placemark)
{
    const QString name = placemark.name.value_or(QString()).toLower();
    const QString area = (placemark.areasOfInterest && !placemark.areasOfInterest->isEmpty())
                             ? placemark.areasOfInterest->constFirst().toLower()
                             : QString();
    const QString text = name + QLatin1Char(' ') + area;
    for (const TypeKeywords &group : kTypeKeywords) {
        for (const char *keyword : group.keywords) {
            if (text.contains(QLatin1String(keyword)))
                return group.type;
        }
    }
    return Location::PlaceType::other;
}

bool LocationManager::isStreetAddress(const QString &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(name.at(begin)))
        ++begin;
    while (end > begin && blank(name.at(end - 1)))
        --end;
    const QString trimmed = name.mid(begin, end - begin);
    // An empty or blank name, or one starting with any Unicode number character, as in "221B
    // Baker", counts as an address.
    if (trimmed.isEmpty() || trimmed.at(0).isNumber())
        return true;
    const QString lower = trimmed.toLower();
    for (const char *word : kStreetWords) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QString LocationManager::fallbackPlaceName(const std::optional<QString> &name, const Placemark &placemark,
                                           Location::PlaceType placeType)
{
    // An empty search name falls through exactly like a missing one.
    if (name && !name->isEmpty())
        return *name;
    // Example: with no search name, sub-locality "Unknown" and locality "Lyon", the result is
    // "Lyon"; with neither and type cafe, it is the cafe type's raw text.
    if (const auto subLocality = known(placemark.subLocality))
        return *subLocality;
    if (const auto locality = known(placemark.locality))
        return *locality;
    if (placeType != Location::PlaceType::other)
        return rawValue(placeType);
    return known(placemark.administrativeArea).value_or(kUnknown);
}

void LocationManager::finishPlaceName(const std::optional<QString> &name, const Placemark &placemark,
                                      Location::PlaceType placeType)
{
    publish(fallbackPlaceName(name, placemark, placeType), placeType);
}

void LocationManager::publish(const QString &name, Location::PlaceType placeType)
{
    // Each publish creates a fresh UUID, so naming the same place twice gives two locations with
    // different ids.
    setCurrentLocation(Location{uuidString(newUuid()), name, placeType});
}

void LocationManager::setCurrentLocation(std::optional<Location> location)
{
    m_currentLocation = std::move(location);
    // Emitted unconditionally, even when the new location equals the old one.
    emit currentLocationChanged();
}

} // namespace tamlo

#include "moc_LocationManager.cpp"
