/*
 * Tests GooglePlacesClient against a local HTTP server, with a fake clock and a manually advanced
 * scheduler in place of real time, so waits between attempts and rate-limit delays are measured
 * exactly in fake seconds. The fixture records each request's arrival time and answers from a
 * script, and its helpers drive the scheduler until the client's callback fires. Beyond the
 * request shape and reply decoding, the tests cover retries and their waits, the per-minute
 * request budget, widening of the search radius, silence once the caller's context is gone, and
 * how GooglePlacesConfig picks an API key from Info.json, Secrets.xcconfig and the environment.
 */
#include "location/GooglePlacesClient.h"
#include "location/GooglePlacesConfig.h"
#include "platform/BundleInfo.h"
#include "platform/Json.h"
#include "platform/LocationCoordinate.h"

#include "CaseName.h"
#include "FakeClock.h"
#include "PlaceServiceDoubles.h"
#include "QtText.h"
#include "TestBundle.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

using namespace tamlo;
using namespace tamlo::test;

namespace {

constexpr double kLatitude = 47.3769;
constexpr double kLongitude = 8.5417;
// The key must reach the X-Goog-Api-Key header unchanged and must never show up in captured log
// lines.
const QString kKey = QStringLiteral("test-key-123");

// A search double that answers each request with the next response of a script
// (the last one repeats) and notes when, on the fake clock, each request arrived.
class PlacesClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // Built after listen() because the client is given the server's base URL, which is known
        // only once the server has a port.
        m_client = std::make_unique<GooglePlacesClient>(kKey, network, clock, scheduler, server.baseUrl());
    }

    void script(QList<HttpResponse> responses) { m_script = std::move(responses); }

    // Drives the scheduler until the callback has stored a result; if it never does, the EXPECT
    // records the failure and unknown() is returned, so the caller's assertions fail instead of
    // throwing on an empty optional.
    GooglePlacesClientInterface::Result search(int radius = 100)
    {
        std::optional<GooglePlacesClientInterface::Result> result;
        client().searchNearby(kLatitude, kLongitude, radius, nullptr, [&](auto r) { result = std::move(r); });
        EXPECT_TRUE(drive(scheduler, [&] { return result.has_value(); }));
        return result.value_or(GooglePlacesError::unknown());
    }

    GooglePlacesClientInterface::Result searchPOIs()
    {
        std::optional<GooglePlacesClientInterface::Result> result;
        client().searchNearbyPOIs(kLatitude, kLongitude, nullptr, [&](auto r) { result = std::move(r); });
        EXPECT_TRUE(drive(scheduler, [&] { return result.has_value(); }));
        return result.value_or(GooglePlacesError::unknown());
    }

    // Seconds between consecutive requests, as the double saw them.
    std::vector<double> gaps() const
    {
        // With n arrivals there are n - 1 gaps; a single request gives an empty vector.
        std::vector<double> out;
        for (std::size_t i = 1; i < arrivals.size(); ++i)
            out.push_back(secondsBetween(arrivals[i - 1], arrivals[i]));
        return out;
    }

    // The searched radii, in order.
    std::vector<int> radii() const
    {
        std::vector<int> out;
        for (const HttpRequest &r : server.requests()) {
            const QJsonObject circle = r.json()
                                           .toObject()[QStringLiteral("locationRestriction")]
                                           .toObject()[QStringLiteral("circle")]
                                           .toObject();
            out.push_back(int(circle[QStringLiteral("radius")].toDouble()));
        }
        return out;
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    QNetworkAccessManager network;
    std::vector<QDateTime> arrivals;
    // Defaults to one empty 200 reply, so tests that never call script still get a valid answer.
    QList<HttpResponse> m_script{placesReply({})};
    // Declared after clock, arrivals and m_script because its handler uses all three, and members
    // are constructed in declaration order.
    HttpTestServer server{[this](const HttpRequest &) {
        arrivals.push_back(clock.now());
        // The index is clamped to the last entry: with a one-reply script every attempt gets that
        // reply, and with {500, 429} the third attempt gets 429 again.
        const int index = std::min<int>(int(arrivals.size()) - 1, int(m_script.size()) - 1);
        return m_script.at(index);
    }};
    std::unique_ptr<GooglePlacesClient> m_client;
    GooglePlacesClient &client() { return *m_client; }
};

// A non-JSON body with the given status, for failures where only the code matters.
HttpResponse status(int code)
{
    return HttpResponse::text(code, "no");
}

} // namespace

TEST_F(PlacesClientTest, SendsTheExactRequest)
{
    script({placesReply({})});
    ASSERT_TRUE(std::holds_alternative<QList<PlaceResult>>(search(250)));
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/places:searchNearby");
    EXPECT_TRUE(request.rawQuery.isEmpty());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("X-Goog-Api-Key"), kKey.toUtf8());
    EXPECT_EQ(request.header("X-Goog-FieldMask"),
              "places.id,places.displayName,places.types,places.location,places.rating,places.userRatingCount");

    const QJsonObject body = request.json().toObject();
    // QJsonObject::keys returns keys in sorted order, so this checks the exact set of top-level
    // members, not the order they were written in.
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("includedTypes"), QStringLiteral("locationRestriction"),
                                        QStringLiteral("maxResultCount"), QStringLiteral("rankPreference")}));
    const QJsonArray types = body[QStringLiteral("includedTypes")].toArray();
    ASSERT_EQ(types.size(), 48);
    EXPECT_EQ(types.first().toString(), QStringLiteral("lodging"));
    // Spot checks by position pin the order of the type list as well as its length.
    EXPECT_EQ(types.at(2).toString(), QStringLiteral("cafe"));
    EXPECT_EQ(types.at(33).toString(), QStringLiteral("lawyer"));
    EXPECT_EQ(types.last().toString(), QStringLiteral("transit_station"));
    EXPECT_EQ(body[QStringLiteral("maxResultCount")], QJsonValue(20));
    EXPECT_EQ(body[QStringLiteral("rankPreference")], QJsonValue(QStringLiteral("DISTANCE")));
    const QJsonObject circle =
        body[QStringLiteral("locationRestriction")].toObject()[QStringLiteral("circle")].toObject();
    EXPECT_EQ(circle.keys(), (QStringList{QStringLiteral("center"), QStringLiteral("radius")}));
    EXPECT_EQ(circle[QStringLiteral("radius")], QJsonValue(250.0));
    const QJsonObject center = circle[QStringLiteral("center")].toObject();
    EXPECT_EQ(center[QStringLiteral("latitude")].toDouble(), kLatitude);
    EXPECT_EQ(center[QStringLiteral("longitude")].toDouble(), kLongitude);
    // Compact JSON.
    EXPECT_FALSE(request.body.contains('\n'));
}

TEST_F(PlacesClientTest, DecodesAndSortsByDistanceKeepingTheReplyOrderOnTies)
{
    QJsonObject rated =
        placeJson(QStringLiteral("far"), QStringLiteral("Far"), {QStringLiteral("cafe")}, 47.3779, kLongitude);
    // Optional members plus one the client does not know, which decoding must ignore.
    rated.insert(QStringLiteral("rating"), 4.5);
    rated.insert(QStringLiteral("userRatingCount"), 120);
    rated.insert(QStringLiteral("unknownMember"), true);
    script({placesReply({
        rated,
        placeJson(QStringLiteral("tie-1"), QStringLiteral("Tie 1"), {QStringLiteral("bank")}, 47.3770, kLongitude),
        placeJson(QStringLiteral("tie-2"), QStringLiteral("Tie 2"), {QStringLiteral("gym")}, 47.3770, kLongitude),
    })});
    // The two ties lie 0.0001 degrees north of the search point, about 11.1 m, and the rated place
    // ten times as far. The sort must move the first reply entry to the end while keeping tie-1
    // before tie-2.
    const auto result = search();
    ASSERT_TRUE(std::holds_alternative<QList<PlaceResult>>(result));
    const auto places = std::get<QList<PlaceResult>>(result);
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(places[0].placeId, QStringLiteral("tie-1"));
    EXPECT_EQ(places[1].placeId, QStringLiteral("tie-2"));
    EXPECT_EQ(places[2].placeId, QStringLiteral("far"));
    EXPECT_EQ(places[2].name, QStringLiteral("Far"));
    EXPECT_EQ(places[2].types, QStringList{QStringLiteral("cafe")});
    EXPECT_EQ(places[2].rating, 4.5);
    EXPECT_EQ(places[2].userRatingsTotal, 120);
    // A place without a rating gets no value rather than zero.
    EXPECT_FALSE(places[0].rating);
    EXPECT_NEAR(*places[2].distanceMeters, distanceMeters({kLatitude, kLongitude}, {47.3779, kLongitude}), 1e-9);
    EXPECT_NEAR(*places[0].distanceMeters, 11.1, 0.1);
}

TEST(PlacesReplyDecoding, RequiredMembersSpoilTheWholeReply)
{
    const QJsonObject good = placeJson(QStringLiteral("a"), QStringLiteral("A"), {QStringLiteral("cafe")}, 1, 2);
    // Removing any one required member from the second of two places makes the whole reply fail,
    // not just that place.
    for (const char *member : {"id", "displayName", "types", "location"}) {
        QJsonObject bad = good;
        bad.remove(QString::fromLatin1(member));
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("places"), QJsonArray{good, bad}}}).toJson();
        EXPECT_THROW(GooglePlacesClient::decodeReply(body, 1, 2), json::DecodeError) << member;
    }
    EXPECT_THROW(GooglePlacesClient::decodeReply("not json", 1, 2), json::DecodeError);
    // A top-level JSON array is valid JSON but not the expected object, so it is refused as well.
    EXPECT_THROW(GooglePlacesClient::decodeReply("[]", 1, 2), json::DecodeError);
    // The service's "nothing found": the empty list is left out of its JSON.
    EXPECT_TRUE(GooglePlacesClient::decodeReply("{}", 1, 2).isEmpty());
    EXPECT_TRUE(GooglePlacesClient::decodeReply(R"({"places": []})", 1, 2).isEmpty());
}

namespace {

struct WaitCase
{
    const char *name;
    QList<int> statuses;                    // 0: a 200 with one place
    std::vector<double> gaps;               // between the attempts
    double total;                           // from the call to the answer
    std::optional<GooglePlacesError> error; // none: success
    friend void PrintTo(const WaitCase &c, std::ostream *os) { *os << c.name; }
};

class PlacesWaitCases : public PlacesClientTest, public ::testing::WithParamInterface<WaitCase>
{};

} // namespace

TEST_P(PlacesWaitCases, WaitsBetweenAttemptsAndReportsTheLastFailure)
{
    const WaitCase &c = GetParam();
    QList<HttpResponse> responses;
    // Code 1 builds a 200 whose places member is a number, which cannot be decoded; any other
    // non-zero code is sent as that bare status.
    for (int code : c.statuses) {
        responses.append(code == 0   ? placesReply({placeJson(QStringLiteral("p"), QStringLiteral("P"),
                                                              {QStringLiteral("cafe")}, kLatitude, kLongitude)})
                         : code == 1 ? HttpResponse::json(200, QJsonObject{{QStringLiteral("places"), 5}})
                                     : status(code));
    }
    script(responses);
    const QDateTime started = clock.now();
    const auto result = search();

    EXPECT_EQ(gaps(), c.gaps);
    // The total includes a wait after the last attempt when there is one, which is why it can
    // exceed the sum of the gaps.
    EXPECT_EQ(secondsBetween(started, clock.now()), c.total);
    if (c.error) {
        ASSERT_TRUE(std::holds_alternative<GooglePlacesError>(result));
        const GooglePlacesError error = std::get<GooglePlacesError>(result);
        EXPECT_EQ(error.code, c.error->code);
        EXPECT_EQ(error.statusCode, c.error->statusCode);
    } else {
        ASSERT_TRUE(std::holds_alternative<QList<PlaceResult>>(result));
        EXPECT_EQ(std::get<QList<PlaceResult>>(result).size(), 1);
    }
    // A search counts once in the budget, however many attempts it made.
    ASSERT_EQ(client().requestTimestamps().size(), 1u);
    // The budget records the time of the call, before any wait between attempts.
    EXPECT_EQ(client().requestTimestamps().front(), started);
}

// Traced from the expectations: a 429 on attempt 1, 2 or 3 waits 1, 2 or 4 s, even after the last
// attempt. Any other failure waits 2 s after attempt 1 and 4 s after attempt 2, and the last one
// ends the search at once. In FailedThenThrottled that gives 2 + 2 + 4 = 8 s, and the 500 is
// reported because a 429 counts as no failure. No case sees a fourth attempt.
INSTANTIATE_TEST_SUITE_P(
    GooglePlacesClient, PlacesWaitCases,
    ::testing::Values(
        // A 429 is waited out 1, 2, 4 s and is no failure of its own.
        WaitCase{"ThrottledThrice", {429, 429, 429}, {1, 2}, 7, GooglePlacesError::unknown()},
        WaitCase{"FailedThenThrottled", {500, 429, 429}, {2, 2}, 8, GooglePlacesError::httpError(500)},
        WaitCase{"UnavailableThrice", {503, 503, 503}, {2, 4}, 6, GooglePlacesError::httpError(503)},
        WaitCase{"UnavailableThenFound", {503, 0}, {2}, 2, std::nullopt},
        WaitCase{"RefusedThrice", {403, 403, 403}, {2, 4}, 6, GooglePlacesError::httpError(403)},
        // The 429 after two failures waits 4 s and then gives up with the last failure.
        WaitCase{"TwoFailuresThenThrottled", {500, 403, 429}, {2, 4}, 10, GooglePlacesError::httpError(403)},
        WaitCase{"UndecodableThrice", {1, 1, 1}, {2, 4}, 6, GooglePlacesError::decoding({})}),
    test::CaseName());

TEST_F(PlacesClientTest, TransportFailuresAreFailedAttempts)
{
    // The server closes connections without answering, so every attempt fails below the HTTP
    // level.
    server.setDropConnections(true);
    const QDateTime started = clock.now();
    const auto result = search();
    ASSERT_TRUE(std::holds_alternative<GooglePlacesError>(result));
    EXPECT_EQ(std::get<GooglePlacesError>(result).code, GooglePlacesError::Code::transport);
    EXPECT_FALSE(std::get<GooglePlacesError>(result).description().isEmpty());
    // Two waits of 2 and 4 s between the three attempts.
    EXPECT_EQ(secondsBetween(started, clock.now()), 6);
}

TEST_F(PlacesClientTest, TheThirtyFirstSearchInAMinuteWaitsForTheOldest)
{
    script({placesReply({})});
    search(); // the oldest, at 09:00:00
    clock.advance(10);
    for (int i = 0; i < 28; ++i)
        search();
    // 29 in the window: the 30th does not wait.
    search();
    ASSERT_EQ(arrivals.size(), 30u);
    // All 30 went out without waiting: the last one arrived 10 s after the first, at the same fake
    // time as the 28 before it.
    EXPECT_EQ(arrivals.back(), arrivals.front().addSecs(10));

    // The 31st waits until the oldest is 60 s old, 50 s from now.
    bool done = false;
    client().searchNearby(kLatitude, kLongitude, 100, nullptr, [&](auto) { done = true; });
    // Lets anything that could go out at once do so; nothing does, because the 31st is held on the
    // scheduler.
    QCoreApplication::processEvents();
    EXPECT_EQ(arrivals.size(), 30u);
    // One second short of the oldest turning 60 s old, so nothing is sent yet.
    scheduler.advance(49);
    QCoreApplication::processEvents();
    EXPECT_EQ(arrivals.size(), 30u);
    ASSERT_TRUE(drive(scheduler, [&] { return done; }));
    ASSERT_EQ(arrivals.size(), 31u);
    EXPECT_EQ(arrivals.back(), arrivals.front().addSecs(60));
    // Recorded after the wait.
    EXPECT_EQ(client().requestTimestamps().back(), arrivals.front().addSecs(60));

    // Now the oldest is exactly 60 s old and no longer counts: the window holds the 29
    // of 09:00:10 and the one of 09:01:00, so the next search waits for 09:01:10.
    search();
    EXPECT_EQ(arrivals.back(), arrivals.front().addSecs(70));
    ASSERT_EQ(client().requestTimestamps().size(), 31u);
    // The oldest timestamp has been dropped from the client's list, so the budget keeps only
    // requests younger than 60 s.
    EXPECT_EQ(client().requestTimestamps().front(), arrivals.front().addSecs(10));
}

TEST_F(PlacesClientTest, WidensOnEmptyRepliesAndReturnsAnEmptyList)
{
    // "{}" is how the service says "nothing found"; it is no failure and is not retried.
    script({HttpResponse::json(200, QJsonObject{})});
    // The script repeats "{}" for every radius, so the client widens until it runs out of radii.
    const auto result = searchPOIs();
    ASSERT_TRUE(std::holds_alternative<QList<PlaceResult>>(result));
    EXPECT_TRUE(std::get<QList<PlaceResult>>(result).isEmpty());
    EXPECT_EQ(radii(), (std::vector<int>{100, 250, 500}));
    // Widening goes on with no wait, and each radius counts as its own request in the budget,
    // unlike the retries of a single search.
    EXPECT_EQ(gaps(), (std::vector<double>{0, 0}));
    EXPECT_EQ(client().requestTimestamps().size(), 3u);
}

TEST_F(PlacesClientTest, WideningStopsAtTheFirstRadiusWithAPlaceAndDropsBareSublocalities)
{
    // The first reply holds only a bare sublocality, which is dropped, leaving nothing, so the
    // client widens. At 250 m the bare one is dropped again, but a sublocality that also has
    // another type is kept with all its types.
    script({placesReply({placeJson(QStringLiteral("area"), QStringLiteral("Kreis 1"), {QStringLiteral("sublocality")},
                                   kLatitude, kLongitude)}),
            placesReply({
                placeJson(QStringLiteral("area"), QStringLiteral("Kreis 1"), {QStringLiteral("sublocality")}, kLatitude,
                          kLongitude),
                placeJson(QStringLiteral("mixed"), QStringLiteral("Cafe"),
                          {QStringLiteral("sublocality"), QStringLiteral("cafe")}, kLatitude, kLongitude),
            })});
    const auto result = searchPOIs();
    ASSERT_TRUE(std::holds_alternative<QList<PlaceResult>>(result));
    const auto places = std::get<QList<PlaceResult>>(result);
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0].placeId, QStringLiteral("mixed"));
    EXPECT_EQ(places[0].types, (QStringList{QStringLiteral("sublocality"), QStringLiteral("cafe")}));
    EXPECT_EQ(radii(), (std::vector<int>{100, 250}));
}

TEST_F(PlacesClientTest, AnErrorEndsTheWideningAtOnce)
{
    script({status(400)});
    const auto result = searchPOIs();
    EXPECT_EQ(std::get<GooglePlacesError>(result), GooglePlacesError::httpError(400));
    // The repeated 400 is tried three times at 100 m, and no wider radius is tried after the
    // failure.
    EXPECT_EQ(radii(), (std::vector<int>{100, 100, 100}));
}

TEST_F(PlacesClientTest, TheKeyIsNeverLogged)
{
    LogCapture log;
    script({status(403)});
    search();
    // A Debug build logs the refusal, so the lines below hold it; a release build logs
    // nothing of the search.
    if (log::kDebugEnabled)
        ASSERT_TRUE(log.contains(QStringLiteral("refused (403)"))) << log.all().join('\n').toStdString();
    else
        EXPECT_EQ(log.all(), QStringList());
    // Every captured line is checked for the raw key text, whichever build is running.
    for (const QString &line : log.all())
        EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
}

TEST_F(PlacesClientTest, NoAnswerAfterTheCallerIsGone)
{
    script({placesReply({})});
    bool called = false;
    auto context = std::make_unique<QObject>();
    client().searchNearbyPOIs(kLatitude, kLongitude, context.get(), [&](auto) { called = true; });
    // Destroying the context before the scheduler is driven means the request still goes out but
    // its reply finds no receiver.
    context.reset();
    ASSERT_TRUE(drive(scheduler, [&] { return !arrivals.empty(); }));
    // Room for the reply to arrive; the answer must not come, nor a wider search.
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(called);
    // An empty reply would otherwise widen the search to 250 m, so a single arrival shows the
    // widening stopped too.
    EXPECT_EQ(arrivals.size(), 1u);
}

TEST(GooglePlacesErrorText, ReadableDescriptions)
{
    EXPECT_EQ(GooglePlacesError::httpError(403).description(), QStringLiteral("HTTP error 403 from Google Places API"));
    EXPECT_EQ(GooglePlacesError::invalidResponse().description(),
              QStringLiteral("Invalid response from Google Places API"));
    EXPECT_EQ(GooglePlacesError::unknown().description(), QStringLiteral("Unknown error from Google Places API"));
}

namespace {

struct ApiKeyCase
{
    const char *name;
    std::optional<QString> info; // the Info.json value; absent: no key
    std::optional<QByteArray> secrets;
    std::optional<QString> environment;
    std::optional<QString> expected;
    friend void PrintTo(const ApiKeyCase &c, std::ostream *os) { *os << c.name; }
};

class KeyLookupCases : public ::testing::TestWithParam<ApiKeyCase>
{};

} // namespace

TEST_P(KeyLookupCases, TakesTheFirstUsableSource)
{
    const ApiKeyCase &c = GetParam();
    QTemporaryDir dir;
    QJsonObject info{{QStringLiteral("CFBundleName"), QStringLiteral("Tamlo")}};
    if (c.info)
        info.insert(QStringLiteral("GOOGLE_PLACES_API_KEY"), *c.info);
    // The test bundle's Info.json gets a key only when the case gives one; Secrets.xcconfig is
    // written into the same directory.
    const BundleInfo bundle = test::writeBundle(dir.path(), info);
    if (c.secrets) {
        QFile secrets(dir.path() + QStringLiteral("/Secrets.xcconfig"));
        ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
        secrets.write(*c.secrets);
    }
    EXPECT_EQ(GooglePlacesConfig::apiKey(bundle, c.environment), c.expected);
}

// Traced from the cases: Info.json wins when its value, trimmed, is non-empty and is not a
// placeholder such as angle brackets, PASTE_KEY_HERE or an unexpanded variable. Next comes the
// first "GOOGLE_PLACES_API_KEY = " line of Secrets.xcconfig, even one inside a comment, trimmed
// and taken even when it is an unexpanded variable, unless it is empty or in angle brackets. Last
// comes the environment value, untrimmed, when it is non-empty.
INSTANTIATE_TEST_SUITE_P(
    GooglePlacesConfig, KeyLookupCases,
    ::testing::Values(
        ApiKeyCase{"InfoTrimmed", s(" \n key-1\t\n"), "GOOGLE_PLACES_API_KEY = key-2\n", s("key-3"), s("key-1")},
        ApiKeyCase{"InfoPlaceholderAngle", s("<your key>"), "GOOGLE_PLACES_API_KEY = key-2\n", std::nullopt,
                   s("key-2")},
        ApiKeyCase{"InfoPlaceholderPaste", s("PASTE_KEY_HERE"), "GOOGLE_PLACES_API_KEY = key-2", std::nullopt,
                   s("key-2")},
        ApiKeyCase{"InfoUnexpandedVariable", s(" $(GOOGLE_PLACES_API_KEY) "), "x\nGOOGLE_PLACES_API_KEY =  key-2 \ny",
                   std::nullopt, s("key-2")},
        ApiKeyCase{"InfoEmpty", s(""), std::nullopt, s("key-3"), s("key-3")},
        ApiKeyCase{"SecretsFirstOccurrenceAnywhere", std::nullopt,
                   "// GOOGLE_PLACES_API_KEY = first\nGOOGLE_PLACES_API_KEY = second\n", std::nullopt, s("first")},
        ApiKeyCase{"SecretsNeedsTheSpaces", std::nullopt, "GOOGLE_PLACES_API_KEY=key-2\n", s("key-3"), s("key-3")},
        ApiKeyCase{"SecretsPlaceholder", std::nullopt, "GOOGLE_PLACES_API_KEY = <PASTE>\n", s("key-3"), s("key-3")},
        ApiKeyCase{"SecretsEmptyValue", std::nullopt, "GOOGLE_PLACES_API_KEY = \nOTHER = 1", s("key-3"), s("key-3")},
        ApiKeyCase{"SecretsUnexpandedVariableIsTaken", std::nullopt, "GOOGLE_PLACES_API_KEY = $(GOOGLE_PLACES_API_KEY)",
                   std::nullopt, s("$(GOOGLE_PLACES_API_KEY)")},
        ApiKeyCase{"EnvironmentAsItIs", std::nullopt, std::nullopt, s(" key 3 "), s(" key 3 ")},
        ApiKeyCase{"EnvironmentEmpty", std::nullopt, std::nullopt, s(""), std::nullopt},
        ApiKeyCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    test::CaseName());

TEST(GooglePlacesClientLaunch, MadeOnlyForAPresentNonEmptyKey)
{
    FakeClock clock;
    ManualScheduler scheduler(clock);
    QNetworkAccessManager network;
    // No client for an absent or empty key, and a client for any non-empty key, even a single
    // character.
    EXPECT_FALSE(GooglePlacesClient::makeIfConfigured(std::nullopt, network, clock, scheduler));
    EXPECT_FALSE(GooglePlacesClient::makeIfConfigured(QString(), network, clock, scheduler));
    EXPECT_TRUE(GooglePlacesClient::makeIfConfigured(QStringLiteral("k"), network, clock, scheduler));
}
