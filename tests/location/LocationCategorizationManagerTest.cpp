/*
 * Runs the whole location categorization pipeline end to end and checks what it publishes,
 * requests and stores. A real LocationCaptureService sits over a FakeLocationProvider. Places
 * search and reverse geocoding go to a local HttpTestServer, whose answers come from two
 * replaceable functions. The cache and override stores read and write JSON files in the test
 * environment's product folder, and a FakeClock with a ManualScheduler controls time. Each test
 * starts a manager, delivers fixes, drives the scheduler until categorizing ends, then checks the
 * published category, confidence and place name, the requests the server saw and the cache file.
 */
#include "location/LocationCategorizationManager.h"
#include "location/ClusterKey.h"
#include "location/DwellDetector.h"
#include "location/GooglePlacesClient.h"
#include "location/LocationCacheStore.h"
#include "location/LocationCaptureService.h"
#include "location/NominatimReverseGeocoder.h"
#include "location/OpenStreetMapClient.h"
#include "location/PlaceCategorizer.h"
#include "location/UserPlaceOverrideStore.h"
#include "platform/Locations.h"

#include "FakeClock.h"
#include "FakeLocationCategorizationManager.h"
#include "FakeLocationProvider.h"
#include "PlaceServiceDoubles.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The café and, 1 km north, the library.
const LocationCoordinate kCafe{47.37689, 8.54174};
// The library is 0.009° of latitude north of the café, about 1 km, so the two fall under different
// cluster keys in these tests.
const LocationCoordinate kLibrary{47.38589, 8.54174};

// The server routes on these two paths and answers every other path with 404.
const QByteArray kPlacesPath = "/v1/places:searchNearby";
const QByteArray kReversePath = "/reverse";

// Builds a reverse-geocoding reply with a name and an address amenity. The tests below show the
// amenity "Coffee House" leading to the cafe category, with the name becoming the place name.
QJsonObject placemarkReply(const QString &name, const QString &area)
{
    return QJsonObject{
        {QStringLiteral("lat"), QStringLiteral("47.3768")},
        {QStringLiteral("lon"), QStringLiteral("8.5416")},
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), QJsonObject{{QStringLiteral("amenity"), area}}},
    };
}

class PipelineTest : public ::testing::Test
{
protected:
    // The server must be listening before its baseUrl is handed to the OpenStreetMap client here
    // and to the Places client in makeManager.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        osm = std::make_unique<OpenStreetMapClient>(network, clock, scheduler, server.baseUrl());
        // By default: a café right at the first spot, a library at the second, and a
        // geocoder that knows an area of interest.
        placesAnswer = [](const QJsonObject &center) {
            // The search center's latitude picks the answer: within 0.001° of the café it returns
            // the café, and anywhere else the library.
            const double latitude = center[QStringLiteral("latitude")].toDouble();
            if (qAbs(latitude - kCafe.latitude) < 0.001)
                return placesReply(
                    {placeJson(QStringLiteral("cafe-1"), QStringLiteral("Blue Bottle"),
                               {QStringLiteral("cafe"), QStringLiteral("food")}, kCafe.latitude, kCafe.longitude)});
            return placesReply({placeJson(QStringLiteral("library-1"), QStringLiteral("Zentralbibliothek"),
                                          {QStringLiteral("library")}, kLibrary.latitude, kLibrary.longitude)});
        };
        // By default the geocoder returns a placemark named Henrici whose amenity is Coffee House.
        reverseAnswer = [] {
            return HttpResponse::json(200, placemarkReply(QStringLiteral("Henrici"), QStringLiteral("Coffee House")));
        };
    }

    // Raw pointers to the provider and the capture service are kept before ownership moves into
    // the manager. With withPlaces false, no Places client is passed, so the reverse geocoder is
    // the only source. Each change signal appends one line of text to published, so tests can
    // compare the order of notifications. Each connection uses the manager as its context and ends
    // when the manager is destroyed.
    std::unique_ptr<LocationCategorizationManager>
    makeManager(bool withPlaces = true,
                LocationAuthorizationStatus status = LocationAuthorizationStatus::authorizedAlways)
    {
        auto ownedProvider = std::make_unique<FakeLocationProvider>(status);
        provider = ownedProvider.get();
        auto ownedCapture = std::make_unique<LocationCaptureService>(std::move(ownedProvider));
        capture = ownedCapture.get();
        std::unique_ptr<GooglePlacesClient> places;
        if (withPlaces)
            places = std::make_unique<GooglePlacesClient>(QStringLiteral("key"), network, clock, scheduler,
                                                          server.baseUrl());
        auto made = std::make_unique<LocationCategorizationManager>(
            std::move(ownedCapture), std::move(places), std::make_unique<PlaceCategorizer>(),
            std::make_unique<LocationCacheStore>(clock, Locations::current()),
            std::make_unique<UserPlaceOverrideStore>(Locations::current()), std::make_unique<DwellDetector>(clock),
            std::make_unique<NominatimReverseGeocoder>(*osm), clock);
        LocationCategorizationManager *m = made.get();
        QObject::connect(m, &LocationCategorizationManager::currentCategoryChanged, m, [this, m] {
            published << QStringLiteral("category ") +
                             (m->currentCategory() ? rawValue(*m->currentCategory()) : QStringLiteral("none"));
        });
        QObject::connect(m, &LocationCategorizationManager::currentCategoryConfidenceChanged, m, [this, m] {
            published << QStringLiteral("confidence %1").arg(m->currentCategoryConfidence());
        });
        QObject::connect(m, &LocationCategorizationManager::currentPlaceNameChanged, m, [this, m] {
            published << QStringLiteral("name ") + m->currentPlaceName().value_or(QStringLiteral("none"));
        });
        QObject::connect(m, &LocationCategorizationManager::isCategorizingChanged, m, [this, m] {
            published << (m->isCategorizing() ? QStringLiteral("categorizing") : QStringLiteral("done"));
        });
        return made;
    }

    // Makes the manager, starts it and waits for the start.
    void startManager(bool withPlaces = true)
    {
        manager = makeManager(withPlaces);
        // The outer optional records whether the callback ran, and the inner one holds the error
        // if there was one. The assertions require start to call back before returning, with no
        // error and with the provider updating.
        std::optional<std::optional<LocationCategorizationManager::StartError>> started;
        manager->start(nullptr, [&](auto error) { started = error; });
        ASSERT_TRUE(started.has_value());
        ASSERT_FALSE(started->has_value());
        ASSERT_TRUE(provider->isUpdating());
    }

    // A fix at the coordinate, now, through the location service.
    void deliver(const LocationCoordinate &at, double accuracy = 5)
    {
        // Speed and course are zero, and the timestamp is the fake clock's current time.
        provider->deliver({LocationFix{at, accuracy, 0, 0, clock.now()}});
        settle();
    }

    // Runs the sample tasks and the categorization they start to their end.
    void settle()
    {
        // The first pass delivers the queued sample handling. Driving the scheduler then runs the
        // categorization until the manager stops, and the assertion fails if it never does. The
        // last pass flushes anything posted at the end.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(drive(scheduler, [&] { return !manager->isCategorizing(); }));
        QCoreApplication::sendPostedEvents();
    }

    // Counting by path tells search retries, geocoder calls and cache hits apart.
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const HttpRequest &r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    // A missing or unreadable file gives an empty object, so contains checks on it are false.
    QJsonObject cacheFile() const
    {
        QFile file(Locations::current().productFolderPath() + QStringLiteral("/location_cache.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // The product folder is created first, because the overrides are written before any manager
    // exists.
    void writeOverrides(const QByteArray &data)
    {
        QDir().mkpath(Locations::current().productFolderPath());
        QFile file(Locations::current().productFolderPath() + QStringLiteral("/location_overrides.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    TestEnvironment env;
    // A fixed local starting time, advanced only by the tests themselves.
    FakeClock clock{localTime(2026, 3, 10, 9, 0)};
    ManualScheduler scheduler{clock};
    QNetworkAccessManager network;
    std::function<HttpResponse(const QJsonObject &center)> placesAnswer;
    std::function<HttpResponse()> reverseAnswer;
    // A search request's center is read from locationRestriction.circle.center in its JSON body
    // before placesAnswer is called.
    HttpTestServer server{[this](const HttpRequest &request) {
        if (request.path == kPlacesPath) {
            const QJsonObject circle = request.json()
                                           .toObject()[QStringLiteral("locationRestriction")]
                                           .toObject()[QStringLiteral("circle")]
                                           .toObject();
            return placesAnswer(circle[QStringLiteral("center")].toObject());
        }
        if (request.path == kReversePath)
            return reverseAnswer();
        return HttpResponse::empty(404);
    }};
    std::unique_ptr<OpenStreetMapClient> osm;
    FakeLocationProvider *provider = nullptr;
    LocationCaptureService *capture = nullptr;
    std::unique_ptr<LocationCategorizationManager> manager;
    QStringList published;
};

} // namespace

// The confidence works out as 0.45 × 0.9 = 0.405, plus 0.06 and 0.25, plus 0.15 × 0.3 = 0.045,
// giving 0.76. Notifications arrive in the order categorizing, category, confidence, name, done.
// The place came from the search, so the geocoder is never called.
TEST_F(PipelineTest, AFirstSampleIsSearchedJudgedCachedAndPublished)
{
    startManager();
    deliver(kCafe);

    // Types cafe and food at distance 0, a single-sample event (0.3):
    // 0.45 × 0.9 + 0.06 + 0.25 + 0.15 × 0.3.
    ASSERT_EQ(manager->currentCategory(), LocationCategory::cafe);
    EXPECT_NEAR(manager->currentCategoryConfidence(), 0.76, 1e-12);
    EXPECT_EQ(manager->currentPlaceName(), QStringLiteral("Blue Bottle"));
    EXPECT_EQ(manager->displayLocation(), QStringLiteral("Blue Bottle"));
    EXPECT_EQ(published, (QStringList{QStringLiteral("categorizing"), QStringLiteral("category cafe"),
                                      QStringLiteral("confidence 0.76"), QStringLiteral("name Blue Bottle"),
                                      QStringLiteral("done")}));
    EXPECT_EQ(requestsTo(kPlacesPath), 1);
    EXPECT_EQ(requestsTo(kReversePath), 0);
    // A single sample leaves the cluster of dwell events alone.
    EXPECT_FALSE(manager->lastCategorizedClusterKey());

    // The cache file is a JSON object keyed by cluster key; its entry repeats the key and stores
    // the chosen place's id.
    const QString key = clusterKey(kCafe.latitude, kCafe.longitude);
    const QJsonObject cached = cacheFile()[key].toObject();
    EXPECT_EQ(cached[QStringLiteral("clusterKey")].toString(), key);
    EXPECT_EQ(cached[QStringLiteral("categorizedPlace")].toObject()[QStringLiteral("placeId")].toString(),
              QStringLiteral("cafe-1"));
}

// Advancing 700 s puts the café fix out of the window. The four library fixes then span 0 + 100 +
// 100 + 110 = 310 s, which counts as a dwell, and the confidence uses dwellConfidence(4, 310, 5)
// in place of 0.3. The dwell sets the last categorized cluster and triggers a second search.
TEST_F(PipelineTest, ADwellAtANewPlaceIsSearchedWithTheDwellConfidence)
{
    startManager();
    deliver(kCafe);
    ASSERT_EQ(manager->currentCategory(), LocationCategory::cafe);

    // A stay at the library: four fixes over 310 s, once the café has left the window.
    clock.advance(700);
    for (const double step : {0.0, 100.0, 100.0, 110.0}) {
        clock.advance(step);
        deliver(kLibrary);
    }
    ASSERT_EQ(manager->currentCategory(), LocationCategory::library);
    const double dwell = DwellDetector::dwellConfidence(4, 310, 5);
    EXPECT_NEAR(manager->currentCategoryConfidence(), 0.405 + 0.06 + 0.25 + 0.15 * dwell, 1e-9);
    EXPECT_EQ(manager->lastCategorizedClusterKey(), clusterKey(kLibrary.latitude, kLibrary.longitude));
    EXPECT_EQ(requestsTo(kPlacesPath), 2);

    // The same stay reported again does nothing.
    clock.advance(120);
    // A fix 120 s later at the same cluster is part of the same stay and sends no new search.
    deliver(kLibrary);
    EXPECT_EQ(requestsTo(kPlacesPath), 2);
}

// The second manager reads the cache file that the first one wrote. It publishes the same
// category, confidence and name, and the server has still seen only the first search.
TEST_F(PipelineTest, ASecondManagerAnswersFromTheCacheWithoutAsking)
{
    startManager();
    deliver(kCafe);
    manager.reset();
    published.clear();

    clock.advance(3600);
    startManager();
    deliver(kCafe);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::cafe);
    EXPECT_NEAR(manager->currentCategoryConfidence(), 0.76, 1e-12);
    EXPECT_EQ(manager->currentPlaceName(), QStringLiteral("Blue Bottle"));
    EXPECT_EQ(server.requests().size(), 1);
}

// The café's override carries a custom label. The library's entry has an inner clusterKey of "x"
// yet still applies, so overrides are found by their object key. An override wins with confidence
// 1.0, needs no server request and is not written to the cache.
TEST_F(PipelineTest, AnOverrideWinsWithFullConfidenceAndItsLabel)
{
    const QString key = clusterKey(kCafe.latitude, kCafe.longitude);
    writeOverrides(QStringLiteral(R"({"%1": {"clusterKey": "%1", "category": "home", "customLabel": "Atelier",
                                           "createdAt": 0},
                                     "%2": {"clusterKey": "x", "category": "office", "createdAt": 0}})")
                       .arg(key, clusterKey(kLibrary.latitude, kLibrary.longitude))
                       .toUtf8());
    startManager();
    deliver(kCafe);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::home);
    EXPECT_EQ(manager->currentCategoryConfidence(), 1.0);
    EXPECT_EQ(manager->displayLocation(), QStringLiteral("Atelier"));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(cacheFile().contains(key)); // an override is not cached

    // Without a label the category's display name stands in.
    manager->resetForNewSession();
    // After a reset nothing is displayed until the next sample.
    EXPECT_FALSE(manager->displayLocation());
    deliver(kLibrary);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::office);
    // The library override has no label: no place name is published, and the display shows the
    // category's display name.
    EXPECT_FALSE(manager->currentPlaceName());
    EXPECT_EQ(manager->displayLocation(), QStringLiteral("Office"));
}

// The gym lies 0.0009° north, about 100 m away. Its low score sends the pipeline on to the
// geocoder, whose Coffee House amenity gives cafe at 0.35 named Henrici, and that result is
// cached.
TEST_F(PipelineTest, AnUncertainSearchResultIsLeftToTheGeocoder)
{
    // A gym 100 m away with a plain name: 0.45 × 0.2 + 0.06 + 0 + 0.045 = 0.195.
    placesAnswer = [](const QJsonObject &) {
        return placesReply({placeJson(QStringLiteral("gym"), QStringLiteral("Kraftwerk"), {QStringLiteral("gym")},
                                      kCafe.latitude + 0.0009, kCafe.longitude)});
    };
    startManager();
    deliver(kCafe);
    // The area of interest "Coffee House": cafe, 0.35, named by the placemark.
    EXPECT_EQ(manager->currentCategory(), LocationCategory::cafe);
    EXPECT_NEAR(manager->currentCategoryConfidence(), 0.35, 1e-12);
    EXPECT_EQ(manager->currentPlaceName(), QStringLiteral("Henrici"));
    EXPECT_EQ(requestsTo(kReversePath), 1);
    EXPECT_TRUE(cacheFile().contains(clusterKey(kCafe.latitude, kCafe.longitude)));
}

// A search answered with 403 is tried three times in all before the geocoder is asked.
TEST_F(PipelineTest, AFailedSearchGoesToTheGeocoder)
{
    placesAnswer = [](const QJsonObject &) { return HttpResponse::text(403, "denied"); };
    startManager();
    deliver(kCafe);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::cafe);
    EXPECT_EQ(requestsTo(kPlacesPath), 3); // three attempts
    EXPECT_EQ(requestsTo(kReversePath), 1);
}

// With no Places client and the geocoder failing, the pipeline publishes other at 0.1 with no
// place name. Nothing is cached, so after a reset the next sample asks the geocoder again, gets
// the café, and the server sees a second reverse request.
TEST_F(PipelineTest, AFailedGeocodingPublishesTheFallbackWithoutCachingIt)
{
    reverseAnswer = [] { return HttpResponse::text(503, "offline"); };
    startManager(/*withPlaces=*/false);
    deliver(kCafe);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::other);
    EXPECT_NEAR(manager->currentCategoryConfidence(), 0.1, 1e-12);
    EXPECT_FALSE(manager->currentPlaceName());
    EXPECT_EQ(manager->displayLocation(), QStringLiteral("Other"));
    EXPECT_FALSE(cacheFile().contains(clusterKey(kCafe.latitude, kCafe.longitude)));

    // Back online: the next categorization of the place asks again instead of
    // answering "other" for the rest of the day.
    reverseAnswer = [] {
        return HttpResponse::json(200, placemarkReply(QStringLiteral("Henrici"), QStringLiteral("Coffee House")));
    };
    manager->resetForNewSession();
    clock.advance(60);
    deliver(kCafe);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::cafe);
    EXPECT_EQ(requestsTo(kReversePath), 2);
}

// A successful reply that carries only an error field gives the fallback place, and unlike a
// failed request that fallback is cached, equal to fallbackPlace's JSON.
TEST_F(PipelineTest, AGeocoderThatKnowsNothingThereGivesACachedFallback)
{
    reverseAnswer = [] {
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("error"), QStringLiteral("Unable to geocode")}});
    };
    startManager(/*withPlaces=*/false);
    deliver(kCafe);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::other);
    const QJsonObject place = cacheFile()[clusterKey(kCafe.latitude, kCafe.longitude)]
                                  .toObject()[QStringLiteral("categorizedPlace")]
                                  .toObject();
    EXPECT_EQ(place, LocationCategorizationManager::fallbackPlace().toJson());
}

// Holding the server keeps the café search pending, so categorization is still running when the
// library dwell completes. The dwell sets the last categorized cluster at once, but its search
// waits: the held count stays 1. After release, the café result is published first, then the
// library is searched and published.
TEST_F(PipelineTest, ADwellEventDuringACategorizationRunsWhenItEnds)
{
    startManager();
    server.hold(); // the café's search stays in flight
    provider->deliver({LocationFix{kCafe, 5, 0, 0, clock.now()}});
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    ASSERT_TRUE(manager->isCategorizing());

    // Meanwhile the computer has moved and stays at the library.
    clock.advance(700);
    for (const double step : {0.0, 100.0, 100.0, 110.0}) {
        clock.advance(step);
        provider->deliver({LocationFix{kLibrary, 5, 0, 0, clock.now()}});
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(manager->lastCategorizedClusterKey(), clusterKey(kLibrary.latitude, kLibrary.longitude));
    EXPECT_EQ(server.heldCount(), 1);

    server.release();
    ASSERT_TRUE(drive(scheduler, [&] { return requestsTo(kPlacesPath) == 2 && !manager->isCategorizing(); }));
    EXPECT_EQ(manager->currentCategory(), LocationCategory::library);
    EXPECT_EQ(manager->currentPlaceName(), QStringLiteral("Zentralbibliothek"));
    // The café was published on the way.
    EXPECT_TRUE(published.contains(QStringLiteral("name Blue Bottle")));
}

// A reset publishes category none, name none and confidence 0 in that order. The next café fix is
// answered from the cache, so the server still has only one request.
TEST_F(PipelineTest, ResetForNewSessionClearsThePlaceAndTheCacheAnswersAgain)
{
    startManager();
    deliver(kCafe);
    published.clear();
    manager->resetForNewSession();
    EXPECT_EQ(published, (QStringList{QStringLiteral("category none"), QStringLiteral("name none"),
                                      QStringLiteral("confidence 0")}));
    EXPECT_FALSE(manager->currentCategory());
    EXPECT_FALSE(manager->displayLocation());
    deliver(kCafe);
    EXPECT_EQ(manager->currentCategory(), LocationCategory::cafe);
    EXPECT_EQ(server.requests().size(), 1);
}

// Before any sample, forceRecategorize starts nothing and leaves the cache file empty.
TEST_F(PipelineTest, ForceRecategorizeClearsTheCacheAndSearchesTheLastSampleAgain)
{
    startManager();
    manager->forceRecategorize(); // before any sample: nothing starts
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(manager->isCategorizing());
    EXPECT_TRUE(cacheFile().isEmpty());

    deliver(kCafe);
    published.clear();
    // Once there is a sample, it empties the cache file and clears the published state: category,
    // then confidence, then name. It then searches the last sample again as an event worth 0.5 in
    // dwell confidence, so the score is 0.405 + 0.06 + 0.25 + 0.15 × 0.5 = 0.79.
    manager->forceRecategorize();
    EXPECT_TRUE(cacheFile().isEmpty());
    EXPECT_EQ(published, (QStringList{QStringLiteral("category none"), QStringLiteral("confidence 0"),
                                      QStringLiteral("name none")}));
    settle();
    EXPECT_EQ(manager->currentCategory(), LocationCategory::cafe);
    // The event made from the last sample carries 0.5: 0.405 + 0.06 + 0.25 + 0.075.
    EXPECT_NEAR(manager->currentCategoryConfidence(), 0.79, 1e-12);
    EXPECT_EQ(requestsTo(kPlacesPath), 2);
}

TEST_F(PipelineTest, InaccurateSamplesAreRememberedButChangeNothing)
{
    startManager();
    for (const double accuracy : {0.0, 150.0, -1.0}) {
        // Samples are emitted straight from the capture service, which lets through accuracies the
        // provider path would drop. Each one becomes the last known sample, yet none starts a
        // categorization, sends a request or publishes anything.
        emit capture->sampleCaptured(LocationSample{kCafe.latitude, kCafe.longitude, clock.now(), accuracy, 0, 0});
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(manager->lastKnownSample());
        EXPECT_EQ(manager->lastKnownSample()->horizontalAccuracy, accuracy);
        EXPECT_FALSE(manager->isCategorizing());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(published.isEmpty());
}

TEST_F(PipelineTest, StartFailsWithoutPermission)
{
    manager = makeManager(true, LocationAuthorizationStatus::denied);
    std::optional<std::optional<LocationCategorizationManager::StartError>> started;
    manager->start(nullptr, [&](auto error) { started = error; });
    ASSERT_TRUE(started && *started);
    // A denied status fails the start at once with a LocationCategorizationError carrying the
    // permission message, and updates never begin.
    ASSERT_TRUE(std::holds_alternative<LocationCategorizationError>(**started));
    EXPECT_EQ(std::get<LocationCategorizationError>(**started).description(),
              QStringLiteral("Location permission not granted"));
    EXPECT_FALSE(provider->isUpdating());

    // Capture runs in the background, so "when in use" is not enough.
    manager = makeManager(true, LocationAuthorizationStatus::notDetermined);
    started.reset();
    manager->start(nullptr, [&](auto error) { started = error; });
    // While the request waits, a "when in use" report ends the start with an error as well.
    provider->reportAuthorization(LocationAuthorizationStatus::authorizedWhenInUse);
    ASSERT_TRUE(started && *started);
    EXPECT_TRUE(std::holds_alternative<LocationCategorizationError>(**started));
}

TEST_F(PipelineTest, LaunchBuildsTheManagerInATaskAndStartsIt)
{
    QObject context;
    auto ownedProvider = std::make_unique<FakeLocationProvider>(LocationAuthorizationStatus::authorizedAlways);
    FakeLocationProvider *launchedProvider = ownedProvider.get();
    std::unique_ptr<LocationCategorizationManager> kept;
    // launch takes no Places client here. It hands over the manager only after posted events run,
    // and by then the manager is started and the product folder exists.
    LocationCategorizationManager::launch(&context, std::make_unique<LocationCaptureService>(std::move(ownedProvider)),
                                          nullptr, std::make_unique<NominatimReverseGeocoder>(*osm), clock,
                                          Locations::current(), [&](auto made) { kept = std::move(made); });
    EXPECT_FALSE(kept); // not before the launch sequence has returned to the event loop
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(launchedProvider->isUpdating());
    EXPECT_TRUE(QDir(Locations::current().productFolderPath()).exists());
}

// Setting a category publishes once. With an empty place name the display falls back to the
// category's display name, and a reset both clears the display and publishes again, which gives
// two changes and one counted reset.
TEST(FakeLocationCategorizationManager, PublishesLikeThePipeline)
{
    FakeLocationCategorizationManager fake;
    LocationCategorizationManagerInterface &seam = fake;
    int changes = 0;
    QObject::connect(&seam, &LocationCategorizationManagerInterface::currentCategoryChanged, [&] { ++changes; });
    fake.setCurrentCategory(LocationCategory::library);
    fake.setCurrentPlaceName(QString());
    EXPECT_EQ(seam.displayLocation(), QStringLiteral("Library"));
    seam.resetForNewSession();
    EXPECT_FALSE(seam.displayLocation());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(fake.resetCount(), 1);
}
