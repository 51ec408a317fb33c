/*
 * Checks how LocationManager turns position fixes into a named current location, and the static
 * rules it uses to name places. The NamingTest fixture gives the manager a fake provider and
 * reverse geocoder, plus a NearbyPlaceNameSearch. That search's OpenStreetMap client talks to a
 * loopback server that always returns an empty array, and the test answers its map search by hand.
 * Each currentLocationChanged signal appends the published name, or "none", to names, so tests can
 * read the order of publications. Tests drive the flow by delivering fixes, answering geocoder
 * requests by index and, when a search is needed, running the scheduler until the map search is
 * asked.
 */
#include "location/LocationManager.h"
#include "location/NearbyPlaceNameSearch.h"
#include "location/OpenStreetMapClient.h"
#include "platform/Uuid.h"

#include "FakeClock.h"
#include "FakeLocalPlaceSearch.h"
#include "FakeLocationProvider.h"
#include "FakeReverseGeocoder.h"
#include "PlaceServiceDoubles.h"
#include "QtText.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <cmath>
#include <numbers>

using namespace tamlo;
using namespace tamlo::test;

using PlaceType = Location::PlaceType;

namespace {

// Device position for the naming tests; placemark() also puts every placemark here.
const LocationCoordinate kFix{47.37689, 8.54174};

// Returns a point due north of from that distanceMeters reports as at least meters away. The first
// guess converts metres to degrees using the arc length of one degree on a sphere of
// kEarthRadiusMeters. Rounding can leave that guess a hair short, which matters because the
// manager's thresholds are strict comparisons: exactly 50 or 100 must not measure as slightly
// less.
LocationCoordinate north(const LocationCoordinate &from, double meters)
{
    LocationCoordinate at{from.latitude + meters / (kEarthRadiusMeters * std::numbers::pi / 180.0), from.longitude};
    // Steps the latitude up by one representable double at a time; the longitude is untouched, so
    // the result stays on the same meridian.
    while (distanceMeters(from, at) < meters)
        at.latitude = std::nextafter(at.latitude, 90.0);
    return at;
}

// Builds a placemark at kFix with an optional name and, when area is given, a one-entry
// areasOfInterest list.
Placemark placemark(std::optional<QString> name, std::optional<QString> area = std::nullopt)
{
    Placemark p;
    p.name = std::move(name);
    if (area)
        p.areasOfInterest = QStringList{*area};
    p.location = kFix;
    return p;
}

// The component with a fake provider and geocoder, the OpenStreetMap service on a
// loopback double that finds nothing, and a map search the test answers.
class NamingTest : public ::testing::Test
{
protected:
    // The server must listen before its base URL goes to the client, and osm must exist before
    // makeSearch, which dereferences it. The provider starts in the denied state, which the first
    // test reads back through the manager.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        osm = std::make_unique<OpenStreetMapClient>(network, clock, scheduler, server.baseUrl());
        auto ownedProvider = std::make_unique<FakeLocationProvider>(LocationAuthorizationStatus::denied);
        // provider and geocoder stay raw pointers to objects the manager now owns; they are valid
        // only while manager lives.
        provider = ownedProvider.get();
        auto ownedGeocoder = std::make_unique<FakeReverseGeocoder>();
        geocoder = ownedGeocoder.get();
        manager = std::make_unique<LocationManager>(std::move(ownedProvider), std::move(ownedGeocoder), makeSearch());
        // Records one entry per signal; "none" stands for an emptied current location, so names
        // shows clearing as well as publishing.
        QObject::connect(manager.get(), &LocationManager::currentLocationChanged, manager.get(), [this] {
            names << (manager->currentLocation() ? manager->currentLocation()->name : s("none"));
        });
    }

    // Delivers a batch holding one fix at the given coordinate, stamped with the fake clock's
    // time.
    void fix(const LocationCoordinate &at) { provider->deliver({LocationFix{at, 30, 0, 0, clock.now()}}); }

    // Runs the nearby search of the last naming: nothing from OpenStreetMap, then the
    // two map searches answer with nothing.
    void searchFindsNothing()
    {
        // The OpenStreetMap stage answers with an empty array, so driving the scheduler eventually
        // issues one map search request beyond those already counted.
        const std::size_t before = mapSearch().requests().size();
        ASSERT_TRUE(drive(scheduler, [&] { return mapSearch().requests().size() == before + 1; }));
        // Answering the first map search with no items makes the search ask a second time; that
        // request must also come back empty before the fallback name is published.
        mapSearch().respond(before, QList<MapItem>{});
        mapSearch().respond(before + 1, QList<MapItem>{});
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    QNetworkAccessManager network;
    // Every request gets an empty JSON array, so the OpenStreetMap stage never yields a name here.
    HttpTestServer server{[](const HttpRequest &) { return HttpResponse::json(200, QJsonArray{}); }};
    std::unique_ptr<OpenStreetMapClient> osm;
    // Non-owning; makeSearch sets it, after which the NearbyPlaceNameSearch owns the fake.
    FakeLocalPlaceSearch *m_mapSearch = nullptr;
    FakeLocalPlaceSearch &mapSearch() { return *m_mapSearch; }
    // The place-name search, with a map search the test answers.
    std::unique_ptr<NearbyPlaceNameSearch> makeSearch()
    {
        auto owned = std::make_unique<FakeLocalPlaceSearch>();
        m_mapSearch = owned.get();
        return std::make_unique<NearbyPlaceNameSearch>(*osm, std::move(owned));
    }
    FakeLocationProvider *provider = nullptr;
    FakeReverseGeocoder *geocoder = nullptr;
    std::unique_ptr<LocationManager> manager;
    QStringList names;
};

} // namespace

// Construction configures the provider (hundred-metre accuracy, 50 m distance filter) without
// starting updates and copies its authorization. Later authorization reports are forwarded with
// one signal each.
TEST_F(NamingTest, ConfiguresItsOwnProviderAndStartsNothing)
{
    EXPECT_EQ(provider->desiredAccuracy(), LocationAccuracy::hundredMeters);
    EXPECT_EQ(provider->distanceFilter(), 50);
    EXPECT_EQ(provider->startCount(), 0);
    EXPECT_EQ(manager->authorizationStatus(), LocationAuthorizationStatus::denied);
    EXPECT_EQ(manager->locationManager(), provider);
    EXPECT_FALSE(manager->currentLocation());
    EXPECT_FALSE(manager->isDetecting());

    int reports = 0;
    QObject::connect(manager.get(), &LocationManager::authorizationStatusChanged, [&] { ++reports; });
    provider->reportAuthorization(LocationAuthorizationStatus::authorizedAlways);
    EXPECT_EQ(manager->authorizationStatus(), LocationAuthorizationStatus::authorizedAlways);
    EXPECT_EQ(reports, 1);

    int detecting = 0;
    QObject::connect(manager.get(), &LocationManager::isDetectingChanged, [&] { ++detecting; });
    // A provider failure emits isDetectingChanged once even though detection was never started,
    // and detection stays off.
    provider->fail(LocationErrorCode::other);
    EXPECT_EQ(detecting, 1);
    EXPECT_FALSE(manager->isDetecting());
}

TEST_F(NamingTest, AFixStartsANamingOnlyFiftyMetresFromTheLastOne)
{
    // An empty batch has no fix to name, so the geocoder is not asked.
    provider->deliver({});
    EXPECT_EQ(geocoder->requestCount(), 0u);
    fix(kFix);
    ASSERT_EQ(geocoder->requestCount(), 1u);
    EXPECT_EQ(geocoder->coordinate(0), kFix);

    // 49 m from the last accepted fix is under the 50 m threshold, so no new naming starts.
    fix(north(kFix, 49));
    EXPECT_EQ(geocoder->requestCount(), 1u);
    // The reference stays the last accepted fix, even when its naming failed.
    geocoder->respond(0, GeocodingError{s("offline")});
    // Exactly 50 m from kFix is enough, which shows the 49 m fix did not become the reference.
    fix(north(kFix, 50));
    EXPECT_EQ(geocoder->requestCount(), 2u);
    EXPECT_EQ(manager->lastKnownCoordinate(), north(kFix, 50));
    // The geocoding error published nothing, and the second naming is still unanswered.
    EXPECT_TRUE(names.isEmpty());
}

// The area of interest outranks the street-like name, and the identifier is an upper-case UUID. No
// OpenStreetMap request means no nearby search ran.
TEST_F(NamingTest, AnAreaOfInterestNamesThePlaceWithoutASearch)
{
    fix(kFix);
    geocoder->respond(0, QList<Placemark>{placemark(s("12 Main St"), s("Coffee House"))});
    ASSERT_TRUE(manager->currentLocation());
    EXPECT_EQ(manager->currentLocation()->name, s("Coffee House"));
    EXPECT_EQ(manager->currentLocation()->placeType, PlaceType::cafe);
    EXPECT_TRUE(parseUuid(manager->currentLocation()->id));
    EXPECT_EQ(manager->currentLocation()->id, manager->currentLocation()->id.toUpper());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NamingTest, APlainNameIsPublishedAsItIs)
{
    fix(kFix);
    // The name has no street-like feature, so it is published directly and also gives the place
    // type.
    geocoder->respond(0, QList<Placemark>{placemark(s("Coffee Lab"))});
    EXPECT_EQ(names, QStringList{s("Coffee Lab")});
    EXPECT_EQ(manager->currentLocation()->placeType, PlaceType::cafe);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NamingTest, AStreetLikeNameGoesToTheSearchAndThenToTheFallback)
{
    fix(kFix);
    Placemark p = placemark(s("Starbucks")); // contains "st"
    // These address fields feed the search query. subLocality is not part of the query, but it
    // becomes the fallback name once both map searches find nothing.
    p.thoroughfare = s("Bahnhofstrasse");
    p.subThoroughfare = s("1");
    p.subLocality = s("Seefeld");
    p.locality = s("Zürich");
    geocoder->respond(0, QList<Placemark>{p});
    searchFindsNothing();
    EXPECT_EQ(server.requests().front().queryValue(s("q")), s("1 Bahnhofstrasse, Zürich"));
    ASSERT_EQ(names, QStringList{s("Seefeld")});
    // The place type still comes from the geocoded name, not from the fallback name.
    EXPECT_EQ(manager->currentLocation()->placeType, PlaceType::cafe);
}

// Both fixes start a naming because they are 500 m apart. Answering the later one first shows that
// each answer is published as it arrives, with no check for a newer naming, so the older fix's
// name ends as current.
TEST_F(NamingTest, TheNamingThatEndsLastWins)
{
    fix(kFix);
    fix(north(kFix, 500));
    ASSERT_EQ(geocoder->requestCount(), 2u);
    geocoder->respond(1, QList<Placemark>{placemark(std::nullopt, s("Later Fix"))});
    geocoder->respond(0, QList<Placemark>{placemark(std::nullopt, s("Earlier Fix"))});
    EXPECT_EQ(names, (QStringList{s("Later Fix"), s("Earlier Fix")}));
    EXPECT_EQ(manager->currentLocation()->name, s("Earlier Fix"));
}

TEST_F(NamingTest, NothingUsableChangesNothing)
{
    fix(kFix);
    // An empty placemark list and a placemark without a location both leave the current location
    // unset.
    geocoder->respond(0, QList<Placemark>{});
    Placemark nowhere = placemark(s("Café Odeon"));
    nowhere.location.reset();
    manager->handlePlacemark(nowhere, kFix.latitude, kFix.longitude);
    EXPECT_TRUE(names.isEmpty());
}

// User places are keyed by "latitude,longitude" text. The two malformed keys are skipped without
// disturbing the rest. The key with a doubled comma still parses, since its place 99 m away is
// chosen over the geocoded name.
TEST_F(NamingTest, APersonsPlaceWithinAHundredMetresWins)
{
    const Location home{s("HOME-ID"), s("My flat"), PlaceType::home};
    manager->setUserDefinedLocations({
        {s("bad,key,here"), Location{s("X"), s("Broken"), PlaceType::other}},
        {s("47.37689,not a number"), Location{s("Y"), s("Broken"), PlaceType::other}},
        {OpenStreetMapClient::decimalText(north(kFix, 99).latitude) + s(",,") +
             OpenStreetMapClient::decimalText(kFix.longitude),
         home},
    });
    manager->handlePlacemark(placemark(s("Coffee Lab")), kFix.latitude, kFix.longitude);
    EXPECT_EQ(manager->currentLocation(), home);

    // This call replaces the whole set, otherwise the 99 m entry would still match. At exactly 100
    // m the place no longer wins, so the radius comparison is strict.
    manager->setUserDefinedLocations({{OpenStreetMapClient::decimalText(north(kFix, 100).latitude) + s(",") +
                                           OpenStreetMapClient::decimalText(kFix.longitude),
                                       home}});
    manager->handlePlacemark(placemark(s("Coffee Lab")), kFix.latitude, kFix.longitude);
    EXPECT_EQ(manager->currentLocation()->name, s("Coffee Lab"));
}

namespace {

// One place-type case; text() turns a null name or area into an absent value.
struct TypeCase
{
    const char *name;
    const char *area;
    PlaceType type;
    friend void PrintTo(const TypeCase &c, std::ostream *os) { *os << c.name << " / " << c.area; }
};

class TypeCases : public ::testing::TestWithParam<TypeCase>
{};

std::optional<QString> text(const char *t)
{
    return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt;
}

} // namespace

TEST_P(TypeCases, DetectsThePlaceTypeFromNameAndFirstArea)
{
    const TypeCase &c = GetParam();
    EXPECT_EQ(LocationManager::detectPlaceType(placemark(text(c.name), text(c.area))), c.type);
}

// Detection matches keywords as substrings, so "Dinner Club" counts as a hotel through "inn".
// "Hotel Library" shows that hotel is checked before library. The "12 Main St" case shows that the
// first area of interest is read alongside the name.
INSTANTIATE_TEST_SUITE_P(LocationManager, TypeCases,
                         ::testing::Values(TypeCase{"Blue Bottle Coffee", nullptr, PlaceType::cafe},
                                           TypeCase{"Starbucks", nullptr, PlaceType::cafe},
                                           TypeCase{"Dinner Club", nullptr, PlaceType::hotel}, // "inn"
                                           TypeCase{"Hotel Library", nullptr, PlaceType::hotel},
                                           TypeCase{nullptr, "Biblioteca Nacional", PlaceType::library},
                                           TypeCase{"Network Plaza", nullptr, PlaceType::work},
                                           TypeCase{"12 Main St", "Coffee House", PlaceType::cafe},
                                           TypeCase{"Café Odeon", nullptr, PlaceType::other}, // no accent folding
                                           TypeCase{"Main St", nullptr, PlaceType::other},
                                           TypeCase{nullptr, nullptr, PlaceType::other}));

// The cases fix the classification: text containing "st", a leading number, empty or blank text,
// and street words such as "Lane" or "Rd" count as street-like; ordinary business names do not.
TEST(LocationManagerRules, StreetLikeNames)
{
    const std::pair<const char *, bool> cases[] = {
        {"Starbucks", true},   {"Kunsthaus", true}, // both contain "st"
        {"12 Main", true},     {"½ Moon Bar", true}, {"", true},      {" \t ", true}, {"Blue Bottle Coffee", false},
        {"Café Odeon", false}, {"  Zoo\t", false},   {"\n12", false}, // only spaces and tabs are trimmed
        {"Oak Lane", true},    {"Mill Rd", true},
    };
    for (const auto &[name, streetLike] : cases)
        EXPECT_EQ(LocationManager::isStreetAddress(QString::fromUtf8(name)), streetLike) << name;
}

// A non-empty name is returned as it is. Without one, any type but other gives its raw value;
// other falls back to subLocality, locality and administrativeArea in that order, then "Unknown".
// The cafe case shows that an empty name counts as absent.
TEST(LocationManagerRules, FallbackNames)
{
    Placemark p;
    EXPECT_EQ(LocationManager::fallbackPlaceName(s("Sprüngli"), p, PlaceType::other), s("Sprüngli"));
    EXPECT_EQ(LocationManager::fallbackPlaceName(s(""), p, PlaceType::cafe), s("Café"));
    for (const PlaceType type : {PlaceType::work, PlaceType::hotel, PlaceType::library, PlaceType::home})
        EXPECT_EQ(LocationManager::fallbackPlaceName(std::nullopt, p, type), rawValue(type));
    EXPECT_EQ(LocationManager::fallbackPlaceName(std::nullopt, p, PlaceType::other), s("Unknown"));
    p.administrativeArea = s("Zürich");
    EXPECT_EQ(LocationManager::fallbackPlaceName(std::nullopt, p, PlaceType::other), s("Zürich"));
    p.locality = s("Zürich City");
    EXPECT_EQ(LocationManager::fallbackPlaceName(std::nullopt, p, PlaceType::other), s("Zürich City"));
    p.subLocality = s("Unknown"); // stands for a missing value
    EXPECT_EQ(LocationManager::fallbackPlaceName(std::nullopt, p, PlaceType::other), s("Zürich City"));
    p.subLocality = s("Seefeld");
    EXPECT_EQ(LocationManager::fallbackPlaceName(std::nullopt, p, PlaceType::other), s("Seefeld"));
}

// Raw values are exact strings: the lookup ignores neither case nor accents, so "Cafe" and "home"
// find nothing.
TEST(LocationPlaceType, RawValues)
{
    EXPECT_EQ(rawValue(PlaceType::cafe), s("Café"));
    EXPECT_EQ(placeTypeFromRawValue(s("Café")), PlaceType::cafe);
    EXPECT_EQ(placeTypeFromRawValue(s("Library")), PlaceType::library);
    EXPECT_FALSE(placeTypeFromRawValue(s("Cafe")));
    EXPECT_FALSE(placeTypeFromRawValue(s("home")));
}
