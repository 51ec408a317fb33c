/*
 * Tests the OpenStreetMap HTTP client and the Nominatim reverse geocoder built on it, against a
 * local HTTP server driven by a fake clock and a manually stepped scheduler. The fixture records
 * the fake time at which each request reaches the server, so the one-request-a-second spacing can
 * be checked exactly. Helpers start a request, step the scheduler until its callback has fired,
 * and return the result. Pure functions (URL building, number text, settings validation, reply
 * parsing) are tested without the server.
 */
#include "location/OpenStreetMapClient.h"
#include "location/NominatimReverseGeocoder.h"
#include "platform/UserDefaults.h"

#include "FakeClock.h"
#include "PlaceServiceDoubles.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Members are built in declaration order, so the clock exists before the scheduler that takes it.
// The client is declared last, so it is destroyed first, before the network, clock, scheduler and
// server it was built from.
class OpenStreetMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT inside SetUp stops the test if no port could be opened; the client needs the
        // server's base URL, so it is created only after listening succeeds.
        ASSERT_TRUE(server.listen());
        client = std::make_unique<OpenStreetMapClient>(network, clock, scheduler, server.baseUrl());
    }

    // Steps the scheduler until the callback has stored a result; if it never does, the EXPECT
    // fails and an empty Error is returned so the caller's own checks fail too.
    OpenStreetMapClient::Result get(const OpenStreetMapClient::QueryItems &query)
    {
        std::optional<OpenStreetMapClient::Result> result;
        client->get(QStringLiteral("/search"), query, nullptr, [&](auto r) { result = std::move(r); });
        EXPECT_TRUE(drive(scheduler, [&] { return result.has_value(); }));
        return result.value_or(OpenStreetMapClient::Error{});
    }

    ReverseGeocoder::Result reverse(const LocationCoordinate &coordinate)
    {
        // The geocoder is built over the fixture's client, so its requests share the same rate
        // limit and server.
        NominatimReverseGeocoder geocoder(*client);
        std::optional<ReverseGeocoder::Result> result;
        geocoder.reverseGeocode(coordinate, nullptr, [&](auto r) { result = std::move(r); });
        EXPECT_TRUE(drive(scheduler, [&] { return result.has_value(); }));
        return result.value_or(GeocodingError{});
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    QNetworkAccessManager network;
    std::vector<QDateTime> arrivals;
    HttpResponse response = HttpResponse::json(200, QJsonArray{});
    // The handler reads response at request time, so a test may replace it before calling get or
    // reverse; each arrival is stamped with the fake clock's time.
    HttpTestServer server{[this](const HttpRequest &) {
        arrivals.push_back(clock.now());
        return response;
    }};
    std::unique_ptr<OpenStreetMapClient> client;
};

} // namespace

TEST_F(OpenStreetMapTest, EncodesEveryValueAsOneValueInOrder)
{
    // The q value holds every reserved character plus a literal "&format=xml", which must stay
    // inside q rather than becoming a fourth parameter or overriding format.
    const auto result = get({{QStringLiteral("q"), QStringLiteral("a&b=c+d#e f/ü?&format=xml")},
                             {QStringLiteral("format"), QStringLiteral("json")},
                             {QStringLiteral("limit"), QStringLiteral("20")}});
    ASSERT_TRUE(std::holds_alternative<OpenStreetMapClient::Reply>(result));
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/search");
    // Reserved characters are percent-encoded, a space becomes %20 rather than +, the non-ASCII
    // letter is sent as its UTF-8 bytes, and the three items keep the order they were given.
    EXPECT_EQ(request.rawQuery, "q=a%26b%3Dc%2Bd%23e%20f%2F%C3%BC%3F%26format%3Dxml&format=json&limit=20");
    const auto items = request.queryItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].second, QStringLiteral("a&b=c+d#e f/ü?&format=xml"));
    EXPECT_EQ(request.header("User-Agent"), "Tamlo/1.0");
}

// Three requests are queued at once; each must reach the server exactly one fake second after the
// one before, and not a millisecond earlier.
TEST_F(OpenStreetMapTest, SendsAtMostOneRequestASecond)
{
    int answered = 0;
    const QDateTime start = clock.now();
    for (int i = 0; i < 3; ++i)
        client->get(QStringLiteral("/search"), {}, nullptr, [&](auto) { ++answered; });
    for (int sent = 1; sent <= 3; ++sent) {
        // Only a due wait can send the next one.
        ASSERT_TRUE(spinUntil([&] { return answered == sent; }));
        ASSERT_EQ(arrivals.size(), std::size_t(sent));
        // With sent = 2 the arrival must be start + 1 s; stepping 0.999 s leaves the count
        // unchanged, and the further 0.001 s makes the next request due.
        EXPECT_EQ(arrivals.back(), start.addSecs(sent - 1));
        scheduler.advance(0.999);
        EXPECT_EQ(arrivals.size(), std::size_t(sent));
        scheduler.advance(0.001);
    }

    // Long after the last one, a request leaves at once.
    clock.advance(5);
    const QDateTime asked = clock.now();
    get({});
    EXPECT_EQ(arrivals.back(), asked);
}

TEST_F(OpenStreetMapTest, ARequestWhoseCallerIsGoneIsNotSent)
{
    // The first request sets the rate limit, so the second is held by the scheduler while its
    // context object still exists.
    bool answered = false;
    get({}); // the next one has to wait a second
    auto context = std::make_unique<QObject>();
    client->get(QStringLiteral("/search"), {}, context.get(), [&](auto) { answered = true; });
    context.reset();
    scheduler.advance(2);
    // The predicate is never true, so this just runs pending work for the given bound before the
    // checks.
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(answered);
    // Only the first request arrived: the one whose context was destroyed was dropped before
    // sending, and its callback never ran.
    EXPECT_EQ(arrivals.size(), 1u);
}

TEST_F(OpenStreetMapTest, EveryStatusIsAReplyAndNoAnswerIsAnError)
{
    // A 404 with a body is still a Reply carrying that status and body; only a transport failure
    // is an Error.
    response = HttpResponse::text(404, "[]");
    const auto reply = get({});
    ASSERT_TRUE(std::holds_alternative<OpenStreetMapClient::Reply>(reply));
    EXPECT_EQ(std::get<OpenStreetMapClient::Reply>(reply).status, 404);
    EXPECT_EQ(std::get<OpenStreetMapClient::Reply>(reply).body, "[]");

    server.setDropConnections(true);
    // Moves past the one-second gap so the second request is not held back by the first.
    clock.advance(1);
    EXPECT_TRUE(std::holds_alternative<OpenStreetMapClient::Error>(get({})));
}

TEST(OpenStreetMapAddress, RequestUrlKeepsTheBasePathAndNumbersAreShortDecimals)
{
    // The base URL's "/nominatim/" path is kept and "/search" is appended to it, not allowed to
    // replace it; an empty value still yields "q=".
    const QUrl url = OpenStreetMapClient::requestUrl(QUrl(QStringLiteral("https://maps.example.org/nominatim/")),
                                                     QStringLiteral("/search"), {{QStringLiteral("q"), QString()}});
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("https://maps.example.org/nominatim/search?q="));
    EXPECT_EQ(OpenStreetMapClient::decimalText(8.5417), QStringLiteral("8.5417"));
    EXPECT_EQ(OpenStreetMapClient::decimalText(-0.0005), QStringLiteral("-0.0005"));
    EXPECT_EQ(OpenStreetMapClient::decimalText(47), QStringLiteral("47"));
    // 0.1 + 0.2 is not exactly 0.3 as a double, so the shortest text that reads back to the same
    // value needs 17 digits; the other cases show no exponent and no trailing ".0".
    EXPECT_EQ(OpenStreetMapClient::decimalText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
}

TEST(OpenStreetMapAddress, TheServiceSettingMustBeAnHttpAddress)
{
    UserDefaults defaults(makeMemoryDefaultsStorage());
    const QString key = QString::fromLatin1(OpenStreetMapClient::kServiceUrlKey);
    // With nothing stored, the default address is used.
    EXPECT_EQ(OpenStreetMapClient::configuredBaseUrl(defaults), OpenStreetMapClient::defaultBaseUrl());
    // Only absolute http or https addresses without a query or user info are accepted; any
    // rejected text falls back to the default rather than failing.
    const std::pair<const char *, bool> cases[] = {
        {"http://127.0.0.1:8080/osm", true},     {"https://maps.example.org", true},
        {"ftp://maps.example.org", false},       {"maps.example.org", false},
        {"https://maps.example.org?x=1", false}, {"https://u:p@example.org", false},
    };
    for (const auto &[text, usable] : cases) {
        defaults.setString(key, QString::fromLatin1(text));
        const QUrl expected = usable ? QUrl(QString::fromLatin1(text)) : OpenStreetMapClient::defaultBaseUrl();
        EXPECT_EQ(OpenStreetMapClient::configuredBaseUrl(defaults), expected) << text;
    }
}

TEST_F(OpenStreetMapTest, ReverseGeocodingAsksForThePointAndMapsTheAddress)
{
    // The address holds both neighbourhood and suburb; only suburb is expected to reach
    // subLocality.
    response = HttpResponse::json(200, QJsonDocument::fromJson(R"({
        "lat": "47.3768", "lon": "8.5416", "category": "amenity", "type": "cafe", "name": "Café Henrici",
        "address": {"amenity": "Café Henrici", "building": "Haus zum Rech", "house_number": "2", "road": "Niederdorfstrasse",
                    "neighbourhood": "Dörfli", "suburb": "Altstadt", "city": "Zürich", "state": "Zürich",
                    "postcode": "8001", "country": "Schweiz"}
    })")
                                           .object());
    const auto result = reverse({47.37689, 8.54174});
    ASSERT_TRUE(std::holds_alternative<QList<Placemark>>(result));
    const auto placemarks = std::get<QList<Placemark>>(result);
    ASSERT_EQ(placemarks.size(), 1);
    const Placemark &p = placemarks.front();
    // The placemark takes name from the reply's name, areas of interest from amenity then
    // building, the street parts from house_number and road, and its location from the reply's
    // lat/lon texts rather than from the asked point.
    EXPECT_EQ(p.name, QStringLiteral("Café Henrici"));
    EXPECT_EQ(p.areasOfInterest, (QStringList{QStringLiteral("Café Henrici"), QStringLiteral("Haus zum Rech")}));
    EXPECT_EQ(p.subThoroughfare, QStringLiteral("2"));
    EXPECT_EQ(p.thoroughfare, QStringLiteral("Niederdorfstrasse"));
    EXPECT_EQ(p.subLocality, QStringLiteral("Altstadt"));
    EXPECT_EQ(p.locality, QStringLiteral("Zürich"));
    EXPECT_EQ(p.administrativeArea, QStringLiteral("Zürich"));
    EXPECT_EQ(p.postalCode, QStringLiteral("8001"));
    EXPECT_EQ(p.location, (LocationCoordinate{47.3768, 8.5416}));

    const HttpRequest request = server.requests().front();
    EXPECT_EQ(request.path, "/reverse");
    // The asked point is written with decimalText, and the parameters go out in this fixed order.
    EXPECT_EQ(request.rawQuery, "format=jsonv2&lat=47.37689&lon=8.54174&zoom=18&addressdetails=1");
    EXPECT_EQ(request.header("User-Agent"), "Tamlo/1.0");
}

TEST(NominatimReply, AnAddressWithoutANameIsNamedByItsStreetAddress)
{
    const LocationCoordinate asked{1, 2};
    const auto object = QJsonDocument::fromJson(
        R"({"name": "", "lat": 5, "address": {"house_number": "12", "road": "W 3rd St", "town": "Springfield"}})");
    // The name is empty, so it is built as house number, space, road; town fills locality, and
    // with no amenity, building or suburb those fields stay unset.
    const Placemark p = NominatimReverseGeocoder::placemarkFromReply(object.object(), asked);
    EXPECT_EQ(p.name, QStringLiteral("12 W 3rd St"));
    EXPECT_FALSE(p.areasOfInterest);
    EXPECT_EQ(p.locality, QStringLiteral("Springfield"));
    EXPECT_FALSE(p.subLocality);
    EXPECT_EQ(p.location, asked); // "lat" is not a text: the asked point stands
}

TEST(NominatimReply, OutcomesOfAReply)
{
    const LocationCoordinate asked{1, 2};
    // A 200 reply carrying an "error" member means no place was found: an empty list, not an
    // error.
    const auto nothing = NominatimReverseGeocoder::resultFromReply(200, R"({"error": "Unable to geocode"})", asked);
    ASSERT_TRUE(std::holds_alternative<QList<Placemark>>(nothing));
    EXPECT_TRUE(std::get<QList<Placemark>>(nothing).isEmpty());
    // A non-200 status, a JSON array, or text that is not JSON are all geocoding errors.
    EXPECT_TRUE(std::holds_alternative<GeocodingError>(NominatimReverseGeocoder::resultFromReply(500, "{}", asked)));
    EXPECT_TRUE(std::holds_alternative<GeocodingError>(NominatimReverseGeocoder::resultFromReply(200, "[]", asked)));
    EXPECT_TRUE(
        std::holds_alternative<GeocodingError>(NominatimReverseGeocoder::resultFromReply(200, "<html>", asked)));
}

TEST(NominatimReply, CoordinateTextsAreWholeCLocaleNumbers)
{
    EXPECT_EQ(parseCoordinateText(QStringLiteral("47.3768")), 47.3768);
    EXPECT_EQ(parseCoordinateText(QStringLiteral("-8")), -8);
    // The whole text must be a plain C-locale decimal: no surrounding spaces, no comma separator,
    // no leading plus, no nan or inf, no trailing characters and no non-ASCII digits.
    for (const char *bad : {"", " 47.1", "47.1 ", "47,1", "+47.1", "nan", "inf", "47.1x", "٤٧"})
        EXPECT_FALSE(parseCoordinateText(QString::fromUtf8(bad))) << bad;
}
