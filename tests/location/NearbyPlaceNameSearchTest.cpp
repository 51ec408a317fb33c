/*
 * Tests the nearby place-name search, which names a spot from a street address. It first asks the
 * OpenStreetMap search for the address inside a small box around the fix and picks a result with
 * selectOpenStreetMapResult. When that gives no name, it asks the map search for businesses within
 * 50 m, then for the place type within 75 m, and answers the callback once. The helpers for street
 * normalisation, search addresses and map-item choice are tested directly. The fixture also runs
 * NominatimLocalPlaceSearch against the same loopback server, whose reply is whatever response
 * holds when the request arrives.
 */
#include "location/NearbyPlaceNameSearch.h"
#include "location/NominatimLocalPlaceSearch.h"
#include "location/OpenStreetMapClient.h"

#include "CaseName.h"
#include "FakeClock.h"
#include "FakeLocalPlaceSearch.h"
#include "PlaceServiceDoubles.h"
#include "QtText.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <cmath>
#include <numbers>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Position every search is made around; results and map items are placed due north of it.
const LocationCoordinate kSearchFix{47.37689, 8.54174};

// The point that many metres north of the fix, nudged so that the measured distance is
// not below it (the thresholds are strict comparisons).
LocationCoordinate north(double meters)
{
    LocationCoordinate at{kSearchFix.latitude + meters / (kEarthRadiusMeters * std::numbers::pi / 180.0),
                          kSearchFix.longitude};
    while (distanceMeters(kSearchFix, at) < meters)
        at.latitude = std::nextafter(at.latitude, 90.0);
    return at;
}

// One search result at the given distance north of the fix.
QJsonObject result(double meters, QJsonObject members)
{
    const LocationCoordinate at = north(meters);
    // Coordinates are sent as text, the form the selection reads; a numeric latitude makes a
    // result invisible, as one case below shows.
    members.insert(QStringLiteral("lat"), OpenStreetMapClient::decimalText(at.latitude));
    members.insert(QStringLiteral("lon"), OpenStreetMapClient::decimalText(at.longitude));
    return members;
}

// The defaults describe a building, which is not a point of interest; a class such as amenity or
// tourism makes one.
QJsonObject named(const char *name, const char *type = "yes", const char *cls = "building")
{
    return QJsonObject{
        {QStringLiteral("name"), s(name)}, {QStringLiteral("type"), s(type)}, {QStringLiteral("class"), s(cls)}};
}

// The name doubles as the generated test name through CaseName.
struct SelectCase
{
    const char *name;
    QJsonArray results;
    std::optional<QString> expected;
    friend void PrintTo(const SelectCase &c, std::ostream *os) { *os << c.name; }
};

class SelectCases : public ::testing::TestWithParam<SelectCase>
{};

} // namespace

TEST_P(SelectCases, ChoosesByDistanceAndPointOfInterest)
{
    // Serialises the case's array into the bytes a server reply would carry.
    const QByteArray data = QJsonDocument(GetParam().results).toJson();
    EXPECT_EQ(selectOpenStreetMapResult(data, kSearchFix.latitude, kSearchFix.longitude), GetParam().expected);
}

// The first result is taken, and a later one replaces it only when it is a point of interest and
// strictly closer. Class amenity or tourism, or an address amenity, makes a point of interest;
// shop and building do not. A blank or numeric name falls back to the trimmed first piece of
// display_name; when that is numeric too, the chosen result gives no name. Results whose latitude
// is a JSON number are ignored, yet one with no coordinates at all can still be taken first.
INSTANTIATE_TEST_SUITE_P(
    NearbyPlaceNameSearch, SelectCases,
    ::testing::Values(
        SelectCase{"AllSixtyMetresAwayTakesTheFirst",
                   {result(60, named("Alpha", "cafe", "amenity")), result(60, named("Beta"))},
                   s("Alpha")},
        SelectCase{"ACloserNonPointOfInterestIsNotReplacedByAFartherOne",
                   {result(10, named("Shop", "supermarket", "shop")), result(20, named("Café", "cafe", "amenity"))},
                   s("Shop")},
        SelectCase{"APointOfInterestStaysBeforeACloserBuilding",
                   {result(20, named("Café", "cafe", "amenity")), result(5, named("Building"))},
                   s("Café")},
        SelectCase{
            "ACloserPointOfInterestReplacesTheChoice",
            {result(20, named("Shop", "supermarket", "shop")), result(10, named("Hotel Rex", "hotel", "tourism"))},
            s("Hotel Rex")},
        SelectCase{
            "AnAddressAmenityMakesAPointOfInterest",
            {result(10, named("Plain")),
             result(5, QJsonObject{{QStringLiteral("name"), s("Kiosk")},
                                   {QStringLiteral("address"), QJsonObject{{QStringLiteral("amenity"), s("x")}}}})},
            s("Kiosk")},
        SelectCase{"ANumericNameFallsBackToTheDisplayName",
                   {result(10, QJsonObject{{QStringLiteral("name"), s("12")},
                                           {QStringLiteral("display_name"), s("Haus zum Rech, 12, Neumarkt")}})},
                   s("Haus zum Rech")},
        SelectCase{"NumbersInBothGiveNothing",
                   {result(10, QJsonObject{{QStringLiteral("name"), s("12")},
                                           {QStringLiteral("display_name"), s("12, Neumarkt, Zürich")}}),
                    result(20, named("Later"))},
                   std::nullopt},
        SelectCase{"WithoutANameTheDisplayNamePieceIsTrimmed",
                   {result(10, QJsonObject{{QStringLiteral("display_name"), s(" \tKunsthaus ,1, Heimplatz")}})},
                   s("Kunsthaus")},
        SelectCase{"ABlankNameIsNoName",
                   {result(10, QJsonObject{{QStringLiteral("name"), s(" \t")},
                                           {QStringLiteral("display_name"), s("Odeon, Limmatquai")}})},
                   s("Odeon")},
        SelectCase{"ANameIsKeptExactlyAsReceived", {result(10, named("  Café Odeon "))}, s("  Café Odeon ")},
        SelectCase{"ALatitudeSentAsANumberIsInvisibleToTheChoice",
                   {QJsonObject{{QStringLiteral("lat"), kSearchFix.latitude},
                                {QStringLiteral("lon"), OpenStreetMapClient::decimalText(kSearchFix.longitude)},
                                {QStringLiteral("name"), s("Numeric")},
                                {QStringLiteral("class"), s("amenity")}},
                    result(40, named("Near"))},
                   s("Near")},
        SelectCase{"WithoutCoordinatesTheFirstIsTaken",
                   {QJsonObject{{QStringLiteral("name"), s("Nowhere")}}, result(80, named("Far"))},
                   s("Nowhere")}),
    test::CaseName());

// Anything but a JSON array whose every element is an object gives no name. That includes an empty
// array and an array with one stray number after a valid object.
TEST(NearbyPlaceNameSearch, RepliesThatAreNotArraysOfObjectsGiveNothing)
{
    for (const char *data : {"", "not json", "{}", "[]", "[1]", R"([{"name": "A"}, 2])"})
        EXPECT_FALSE(selectOpenStreetMapResult(QByteArray(data), kSearchFix.latitude, kSearchFix.longitude)) << data;
}

namespace {

struct StreetCase
{
    const char *text;
    const char *expected;
    friend void PrintTo(const StreetCase &c, std::ostream *os) { *os << c.text; }
};

class NormalizeCases : public ::testing::TestWithParam<StreetCase>
{};

} // namespace

TEST_P(NormalizeCases, SpellsOutOrdinalsAndAvenue)
{
    EXPECT_EQ(normalizeStreetName(s(GetParam().text)), s(GetParam().expected));
}

// Ordinals are spelled out only for some numbers: "3rd" and "4th" change, while "21st" and "16th"
// stay. Matching ignores case and treats a hyphen as a word break. "Ave" becomes "Avenue" as a
// whole word, even before a comma, but not inside "Avery" and not when it starts the name.
INSTANTIATE_TEST_SUITE_P(NearbyPlaceNameSearch, NormalizeCases,
                         ::testing::Values(StreetCase{"12 W 3rd St", "12 W Third St"},
                                           StreetCase{"1ST Street", "First Street"}, StreetCase{"21st St", "21st St"},
                                           StreetCase{"16th St", "16th St"}, StreetCase{"3rd-4th", "Third-Fourth"},
                                           StreetCase{"5th ave", "Fifth Avenue"},
                                           StreetCase{"Park Ave South", "Park Avenue South"},
                                           StreetCase{"Park AVE, Suite 5", "Park Avenue, Suite 5"},
                                           StreetCase{"Park Avenue", "Park Avenue"},
                                           StreetCase{"Park Avery Lane", "Park Avery Lane"},
                                           StreetCase{"Ave Maria Road", "Ave Maria Road"}, StreetCase{"", ""}));

// The address joins number and street, locality, administrative area and postal code with ", " and
// normalises the street. A number without a street is dropped. An empty locality still takes its
// place and leaves a leading separator. With nothing at all, the result is a null QString.
TEST(NearbyPlaceNameSearch, BuildsTheSearchAddress)
{
    const auto address = [](std::optional<QString> number, std::optional<QString> street,
                            std::optional<QString> locality, std::optional<QString> area,
                            std::optional<QString> postalCode) {
        Placemark p;
        p.subThoroughfare = std::move(number);
        p.thoroughfare = std::move(street);
        p.locality = std::move(locality);
        p.administrativeArea = std::move(area);
        p.postalCode = std::move(postalCode);
        return buildSearchAddress(p);
    };
    EXPECT_EQ(address(s("12"), s("W 3rd St"), s("Springfield"), std::nullopt, s("62701")),
              s("12 W Third St, Springfield, 62701"));
    EXPECT_EQ(address(std::nullopt, s("Main Ave"), std::nullopt, s("IL"), std::nullopt), s("Main Avenue, IL"));
    EXPECT_EQ(address(s("12"), std::nullopt, s("Springfield"), std::nullopt, std::nullopt), s("Springfield"));
    EXPECT_EQ(address(std::nullopt, std::nullopt, s(""), std::nullopt, s("62701")), s(", 62701"));
    EXPECT_EQ(address(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt), QString());
}

// Items are placed north of the fix; nowhere has no placemark location at all.
TEST(NearbyPlaceNameSearch, MapItemChoice)
{
    const auto item = [](double meters, std::optional<QString> name, std::optional<QString> placemarkName = {}) {
        MapItem m;
        m.name = std::move(name);
        m.placemark.name = std::move(placemarkName);
        m.placemark.location = north(meters);
        return m;
    };
    MapItem nowhere;
    nowhere.name = s("Nowhere");

    // Exactly 30 m is left to the second pass, which takes it as the nearest under 50 m.
    EXPECT_EQ(chooseMapItemName({item(40, s("Forty")), item(30, s("Thirty"))}, kSearchFix, true), s("Thirty"));
    EXPECT_EQ(chooseMapItemName({item(40, s("Forty")), item(29.9, s("Close"))}, kSearchFix, true), s("Close"));
    // Exactly 50 m is never taken; items without a location are skipped.
    EXPECT_FALSE(chooseMapItemName({nowhere, item(50, s("Fifty"))}, kSearchFix, true));
    // With the last argument false, an item under 50 m is still accepted.
    EXPECT_EQ(chooseMapItemName({nowhere, item(49.9, s("Inside"))}, kSearchFix, false), s("Inside"));
    // Ties keep the earlier item; the name falls back to the placemark's, then "Unknown".
    EXPECT_EQ(chooseMapItemName({item(20, s("First")), item(20, s("Second"))}, kSearchFix, true), s("First"));
    EXPECT_EQ(chooseMapItemName({item(20, std::nullopt, s("Placemark"))}, kSearchFix, true), s("Placemark"));
    EXPECT_EQ(chooseMapItemName({item(20, std::nullopt)}, kSearchFix, true), s("Unknown"));
    // An empty list yields no name rather than "Unknown".
    EXPECT_FALSE(chooseMapItemName({}, kSearchFix, true));
}

namespace {

// The OpenStreetMap service on a loopback double and a map search the test answers.
class PlaceNameSearchTest : public ::testing::Test
{
protected:
    // The server listens before its URL goes to the client, and osm must exist before makeSearch
    // dereferences it.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        osm = std::make_unique<OpenStreetMapClient>(network, clock, scheduler, server.baseUrl());
        search = makeSearch();
    }

    // Starts a search around the fix and appends every callback invocation to answers, so its size
    // counts the answers. The receiver ties the search to that object's lifetime, as the
    // destroyed-receiver test shows.
    void find(const QString &address, Location::PlaceType type, QObject *receiver)
    {
        search->findNearbyPlaceName(address, kSearchFix.latitude, kSearchFix.longitude, type, receiver,
                                    [this](std::optional<QString> name) { answers.push_back(std::move(name)); });
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    QNetworkAccessManager network;
    // The server reads this when each request arrives, so a test sets it before calling find.
    HttpResponse response = HttpResponse::json(200, QJsonArray{});
    HttpTestServer server{[this](const HttpRequest &) { return response; }};
    std::unique_ptr<OpenStreetMapClient> osm;
    FakeLocalPlaceSearch *m_mapSearch = nullptr;
    FakeLocalPlaceSearch &mapSearch() { return *m_mapSearch; }
    // The place-name search, with a map search the test answers.
    std::unique_ptr<NearbyPlaceNameSearch> makeSearch()
    {
        auto owned = std::make_unique<FakeLocalPlaceSearch>();
        m_mapSearch = owned.get();
        return std::make_unique<NearbyPlaceNameSearch>(*osm, std::move(owned));
    }
    std::unique_ptr<NearbyPlaceNameSearch> search;
    std::vector<std::optional<QString>> answers;
    // Receiver that outlives every search in a test.
    QObject component;
};

} // namespace

// Stage one sends the address to the loopback OpenStreetMap service. Its empty reply hands over to
// the map search, and the answer comes only once that search responds.
TEST_F(PlaceNameSearchTest, AsksOpenStreetMapFirstAndFallsThroughToTheMapSearch)
{
    find(s("12 W Third St, Springfield & Co"), Location::PlaceType::cafe, &component);
    ASSERT_TRUE(spinUntil([&] { return mapSearch().requests().size() == 1; }));

    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/search");
    EXPECT_EQ(request.header("User-Agent"), "Tamlo/1.0");
    QStringList keys;
    for (const auto &[key, value] : request.queryItems())
        keys << key;
    EXPECT_EQ(keys, (QStringList{s("q"), s("format"), s("limit"), s("bounded"), s("viewbox"), s("addressdetails")}));
    EXPECT_EQ(request.queryValue(s("q")), s("12 W Third St, Springfield & Co"));
    // The raw query shows the order and the escaping: spaces become %20, the comma %2C and the
    // ampersand %26, so the address cannot split into extra parameters.
    EXPECT_TRUE(request.rawQuery.startsWith("q=12%20W%20Third%20St%2C%20Springfield%20%26%20Co&format=json&limit=20"
                                            "&bounded=1&viewbox="));
    // The viewbox spans 0.0005 degrees either side of the fix, ordered west, south, east, north.
    const auto d = [](double value) { return OpenStreetMapClient::decimalText(value); };
    EXPECT_EQ(request.queryValue(s("viewbox")),
              QStringList({d(kSearchFix.longitude - 0.0005), d(kSearchFix.latitude - 0.0005),
                           d(kSearchFix.longitude + 0.0005), d(kSearchFix.latitude + 0.0005)})
                  .join(QLatin1Char(',')));
    EXPECT_EQ(request.queryValue(s("addressdetails")), s("1"));

    // Stage two asks for a fixed list of business kinds in a 50 m span centred on the fix.
    const FakeLocalPlaceSearch::Request &stage2 = mapSearch().requests().front();
    EXPECT_EQ(stage2.query, s("restaurant hotel cafe business store"));
    EXPECT_EQ(stage2.center, kSearchFix);
    EXPECT_EQ(stage2.spanMeters, 50);
    EXPECT_TRUE(answers.empty());

    MapItem near;
    near.name = s("Sprüngli");
    // At 25 m the item is close enough for the map-item choice, so its name becomes the single
    // answer.
    near.placemark.location = north(25);
    mapSearch().respond(0, QList<MapItem>{near});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.front(), s("Sprüngli"));
}

TEST_F(PlaceNameSearchTest, AnOpenStreetMapNameEndsTheSearch)
{
    // A point of interest 15 m away names the place in stage one, so the map search is never
    // asked.
    response = HttpResponse::json(200, QJsonArray{result(15, named("Café Henrici", "cafe", "amenity"))});
    find(s("Niederdorfstrasse 2, Zürich"), Location::PlaceType::other, &component);
    ASSERT_TRUE(spinUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{s("Café Henrici")}));
    EXPECT_TRUE(mapSearch().requests().empty());
}

TEST_F(PlaceNameSearchTest, TheThirdStageSearchesByPlaceTypeAndAnswersOnce)
{
    find(QString(), Location::PlaceType::work, &component);
    ASSERT_TRUE(spinUntil([&] { return mapSearch().requests().size() == 1; }));
    EXPECT_EQ(server.requests().front().queryValue(s("q")), QString()); // an empty address is still sent
    // A failed stage two moves straight to stage three, which searches by place type over a wider
    // 75 m span; only its failure produces the answer, which carries no name.
    mapSearch().respond(0, LocalSearchError{s("offline")});
    ASSERT_EQ(mapSearch().requests().size(), 2u);
    EXPECT_EQ(mapSearch().requests()[1].query, s("office building"));
    EXPECT_EQ(mapSearch().requests()[1].spanMeters, 75);
    EXPECT_TRUE(answers.empty());
    mapSearch().respond(1, LocalSearchError{s("offline")});
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{std::nullopt}));

    // Home and other share the generic "business" query; each remaining type has its own words.
    EXPECT_EQ(NearbyPlaceNameSearch::alternativeQuery(Location::PlaceType::cafe), s("cafe coffee"));
    EXPECT_EQ(NearbyPlaceNameSearch::alternativeQuery(Location::PlaceType::hotel), s("hotel"));
    EXPECT_EQ(NearbyPlaceNameSearch::alternativeQuery(Location::PlaceType::library), s("library"));
    EXPECT_EQ(NearbyPlaceNameSearch::alternativeQuery(Location::PlaceType::home), s("business"));
    EXPECT_EQ(NearbyPlaceNameSearch::alternativeQuery(Location::PlaceType::other), s("business"));
}

// Destroying the receiver before the OpenStreetMap reply arrives makes the search answer once with
// no name and skip the map search.
TEST_F(PlaceNameSearchTest, NoMapSearchOnceTheNamingComponentIsGone)
{
    auto gone = std::make_unique<QObject>();
    find(s("Somewhere"), Location::PlaceType::other, gone.get());
    gone.reset();
    ASSERT_TRUE(spinUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_TRUE(mapSearch().requests().empty());
}

// A dropped connection is handled like an empty reply: the search still moves on to the map
// search.
TEST_F(PlaceNameSearchTest, ATransportFailureFallsThroughToo)
{
    server.setDropConnections(true);
    find(s("Somewhere"), Location::PlaceType::other, &component);
    ASSERT_TRUE(spinUntil([&] { return mapSearch().requests().size() == 1; }));
}

// NominatimLocalPlaceSearch asks the same service for the query within a bounded box and turns the
// reply into map items. The highway result is dropped while the amenity and shop results stay. The
// shop entry has a numeric latitude and no name, so it is kept with neither a name nor a location.
TEST_F(PlaceNameSearchTest, TheOpenStreetMapMapSearchKeepsPointsOfInterestInTheBox)
{
    NominatimLocalPlaceSearch local(*osm);
    response = HttpResponse::json(200, QJsonDocument::fromJson(R"([
        {"lat": "47.3770", "lon": "8.5418", "name": "Sprüngli", "class": "amenity", "type": "cafe"},
        {"lat": "47.3771", "lon": "8.5418", "name": "Bahnhofstrasse", "class": "highway", "type": "pedestrian"},
        {"lat": 47.3772, "lon": "8.5418", "class": "shop", "type": "books"}
    ])")
                                           .array());
    std::optional<LocalPlaceSearch::Result> found;
    // A null receiver does not stop the callback from running.
    local.search(s("cafe coffee"), kSearchFix, 50, nullptr, [&](auto r) { found = std::move(r); });
    ASSERT_TRUE(spinUntil([&] { return found.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<QList<MapItem>>(*found));
    const auto items = std::get<QList<MapItem>>(*found);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, s("Sprüngli"));
    EXPECT_EQ(items[0].placemark.location, (LocationCoordinate{47.3770, 8.5418}));
    EXPECT_FALSE(items[1].name);
    EXPECT_FALSE(items[1].placemark.location);

    const HttpRequest request = server.requests().front();
    EXPECT_EQ(request.queryValue(s("q")), s("cafe coffee"));
    EXPECT_EQ(request.queryValue(s("bounded")), s("1"));
    // A square of 50 m: 25 m either way.
    const QStringList box = request.queryValue(s("viewbox")).value_or(QString()).split(QLatin1Char(','));
    ASSERT_EQ(box.size(), 4);
    EXPECT_NEAR(distanceMeters(kSearchFix, {box[1].toDouble(), kSearchFix.longitude}), 25, 1e-6);
    EXPECT_NEAR(distanceMeters(kSearchFix, {kSearchFix.latitude, box[0].toDouble()}), 25, 1e-3);

    // A non-200 status or a body that is not an array becomes an error rather than an empty item
    // list.
    EXPECT_TRUE(std::holds_alternative<LocalSearchError>(NominatimLocalPlaceSearch::resultFromReply(500, "[]")));
    EXPECT_TRUE(std::holds_alternative<LocalSearchError>(NominatimLocalPlaceSearch::resultFromReply(200, "{}")));
}
