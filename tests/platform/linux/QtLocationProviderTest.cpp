/*
 * Drives QtLocationProvider through a scripted QGeoPositionInfoSource whose position() and fail()
 * emit at once, so the provider's reaction is complete when they return. A FakeClock and a
 * ManualScheduler make every time-out and deferred answer happen only when a test advances time or
 * runs due work. The ProviderTest fixture records the provider's three signals (authorization
 * reports, fix batches and error codes) for each test to compare. Further tests cover a source
 * made lazily by a factory, the conversion of one QGeoPositionInfo into a LocationFix, and Qt's
 * real NMEA source replaying a recorded log.
 */
#include "platform/linux/QtLocationProvider.h"

#include "CaseName.h"
#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGeoPositionInfo>
#include <QNmeaPositionInfoSource>
#include <QTimeZone>

#include <functional>
#include <limits>
#include <numbers>

using namespace tamlo;
using namespace tamlo::test;

using Status = LocationAuthorizationStatus;

namespace {

// A Qt position source the test drives: it records what it is asked and emits what
// the test tells it to.
class ScriptedSource final : public QGeoPositionInfoSource
{
public:
    // With NoPositioningMethods, the provider reports restricted and never starts the source, as
    // the tests below expect.
    explicit ScriptedSource(PositioningMethods methods = AllPositioningMethods)
        : QGeoPositionInfoSource(nullptr)
        , m_methods(methods)
    {}

    // These overrides give neutral answers only. Positions and errors reach the provider solely
    // through position() and fail().
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return m_methods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    // Counts starts and records every start and stop in order, so a test can check that a request
    // starts the source once, or that no stop-and-start pair occurs.
    void startUpdates() override
    {
        ++starts;
        running = true;
        calls << "start";
    }
    void stopUpdates() override
    {
        running = false;
        calls << "stop";
    }
    // Does nothing, so no fix arrives unless the test emits one.
    void requestUpdate(int) override {}

    void position(const QGeoPositionInfo &info) { emit positionUpdated(info); }
    void fail(Error error) { emit errorOccurred(error); }

    int starts = 0;
    bool running = false;
    QStringList calls;

private:
    PositioningMethods m_methods;
};

// Every scripted fix carries this time. The fixture's clock starts 30 s later.
const QDateTime kWhen = QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());

// Only the latitude varies, so the distance between two fixes is purely north or south. metres()
// converts it exactly.
QGeoPositionInfo positionAt(double latitude, double accuracy = 12)
{
    QGeoPositionInfo info(QGeoCoordinate(latitude, 8.5417), kWhen);
    info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
    return info;
}

// Metres north as degrees of latitude.
double metres(double m)
{
    // m / R gives the arc in radians, and × 180 / π turns it into degrees of latitude.
    return m / kEarthRadiusMeters * 180.0 / std::numbers::pi;
}

class ProviderTest : public ::testing::Test
{
public:
    // Keeps the raw pointer so tests can drive the source (null is allowed). Each report records
    // the status as it stands at the moment of emission.
    void make(ScriptedSource *scripted)
    {
        source = scripted;
        provider = std::make_unique<QtLocationProvider>(scripted, clock, scheduler);
        QObject::connect(provider.get(), &LocationProvider::didChangeAuthorization,
                         [this] { reports.push_back(provider->authorizationStatus()); });
        QObject::connect(provider.get(), &LocationProvider::didUpdateLocations,
                         [this](const QList<LocationFix> &batch) { fixes.append(batch); });
        QObject::connect(provider.get(), &LocationProvider::didFailWithError,
                         [this](const LocationError &error) { errors.push_back(error.code); });
    }

    // The scheduler reads this clock, so advance() moves the time that the provider's time-outs
    // are measured against.
    FakeClock clock{kWhen.addSecs(30)};
    ManualScheduler scheduler{clock};
    ScriptedSource *source = nullptr;
    std::unique_ptr<QtLocationProvider> provider;
    std::vector<Status> reports;
    QList<LocationFix> fixes;
    std::vector<LocationErrorCode> errors;
};

// One way a pending request can end, and the single status it must report. PrintTo and CaseName
// use name.
struct RequestCase
{
    const char *name;
    std::function<void(ProviderTest &)> answer;
    Status status;

    friend void PrintTo(const RequestCase &c, std::ostream *os) { *os << c.name; }
};

class ProviderRequestCases : public ProviderTest, public ::testing::WithParamInterface<RequestCase>
{};

} // namespace

// Two requests share one start of the source. Each answer ends the request with exactly one report
// and stops the source, because nobody asked for updates, and the fix that answers is not
// delivered.
TEST_P(ProviderRequestCases, EveryRequestEndsInOneReport)
{
    make(new ScriptedSource);
    EXPECT_EQ(provider->authorizationStatus(), Status::notDetermined);

    provider->requestWhenInUseAuthorization();
    provider->requestWhenInUseAuthorization(); // joins the running request
    EXPECT_TRUE(source->running);
    EXPECT_EQ(source->starts, 1);
    EXPECT_TRUE(reports.empty());

    GetParam().answer(*this);
    EXPECT_EQ(reports, std::vector<Status>{GetParam().status});
    EXPECT_EQ(provider->authorizationStatus(), GetParam().status);
    EXPECT_FALSE(source->running); // nobody asked for updates
    EXPECT_TRUE(fixes.isEmpty());

    // Advancing well past the time-out gives no second report, so the time-out was cancelled
    // together with the request.
    scheduler.advance(120); // the time-out is gone with the request
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ProviderTest, AListenerThatStartsUpdatesOnTheGrantKeepsTheSourceRunning)
{
    // As capture does: the grant's report starts updates at once.
    make(new ScriptedSource);
    // The listener runs inside the grant's report, while the provider is still handling the fix
    // that granted access.
    QObject::connect(provider.get(), &LocationProvider::didChangeAuthorization, [this] {
        if (provider->authorizationStatus() == Status::authorizedAlways)
            provider->startUpdatingLocation();
    });
    provider->requestWhenInUseAuthorization();
    source->position(positionAt(47.3769));

    // Never stopped and started again within one report: GeoClue's plugin cannot take it.
    EXPECT_EQ(source->calls, QStringList{"start"});
    EXPECT_TRUE(source->running);
    ASSERT_EQ(fixes.size(), 1);

    // A listener that does not start updates lets the source stop after the report.
    provider->stopUpdatingLocation();
    EXPECT_EQ(source->calls, (QStringList{"start", "stop"}));
}

// Fix → authorizedAlways, AccessError → denied, ClosedError → restricted, UnknownSourceError →
// notDetermined, and silence → notDetermined after the request's time-out.
INSTANTIATE_TEST_SUITE_P(
    QtLocationProvider, ProviderRequestCases,
    ::testing::Values(
        RequestCase{"FirstFixGrants", [](ProviderTest &fixture) { fixture.source->position(positionAt(47.3769)); },
                    Status::authorizedAlways},
        RequestCase{"AccessErrorDenies",
                    [](ProviderTest &fixture) { fixture.source->fail(QGeoPositionInfoSource::AccessError); },
                    Status::denied},
        RequestCase{"ClosedServiceIsRestricted",
                    [](ProviderTest &fixture) { fixture.source->fail(QGeoPositionInfoSource::ClosedError); },
                    Status::restricted},
        RequestCase{"UnknownErrorLeavesItUndecided",
                    [](ProviderTest &fixture) { fixture.source->fail(QGeoPositionInfoSource::UnknownSourceError); },
                    Status::notDetermined},
        RequestCase{"SilenceTimesOutUndecided",
                    [](ProviderTest &fixture) {
                        // A fix time-out alone is no answer; the request waits for its own.
                        fixture.source->fail(QGeoPositionInfoSource::UpdateTimeoutError);
                        // The request started at the fixture's clock time, so 59 s on there is
                        // still no report. One more second reaches 60 s and fires the time-out.
                        fixture.scheduler.advance(59);
                        EXPECT_TRUE(fixture.reports.empty());
                        fixture.scheduler.advance(1);
                    },
                    Status::notDetermined}),
    test::CaseName());

// With no source, the status is restricted from the start. The answer to a request is still
// delivered through the scheduler, and the update calls must not fail.
TEST_F(ProviderTest, WithoutASourceItIsRestrictedAndStillAnswers)
{
    make(nullptr);
    EXPECT_EQ(provider->authorizationStatus(), Status::restricted);
    provider->requestWhenInUseAuthorization();
    EXPECT_TRUE(reports.empty()); // answered after returning
    scheduler.runDue();
    EXPECT_EQ(reports, std::vector<Status>{Status::restricted});

    provider->setDesiredAccuracy(LocationAccuracy::best);
    provider->startUpdatingLocation();
    provider->stopUpdatingLocation();
}

TEST_F(ProviderTest, ASourceWithoutPositioningMethodsIsRestricted)
{
    // The source exists but offers no methods, so the request is answered restricted and the
    // source is never started.
    make(new ScriptedSource(QGeoPositionInfoSource::NoPositioningMethods));
    EXPECT_EQ(provider->authorizationStatus(), Status::restricted);
    provider->requestWhenInUseAuthorization();
    scheduler.runDue();
    EXPECT_EQ(reports, std::vector<Status>{Status::restricted});
    EXPECT_EQ(source->starts, 0);
}

// Once a status is decided, a new request is answered again from the scheduler without starting
// the source a second time.
TEST_F(ProviderTest, ADecidedStatusIsReportedAgain)
{
    make(new ScriptedSource);
    provider->requestWhenInUseAuthorization();
    source->fail(QGeoPositionInfoSource::AccessError);
    provider->requestWhenInUseAuthorization();
    scheduler.runDue();
    EXPECT_EQ(reports, (std::vector<Status>{Status::denied, Status::denied}));
    EXPECT_EQ(source->starts, 1);
}

// Advancing 60 s times out the first request as notDetermined. The next request starts the source
// again (starts == 2), and its fix grants access.
TEST_F(ProviderTest, UndecidedCanBeAskedAgain)
{
    make(new ScriptedSource);
    provider->requestWhenInUseAuthorization();
    scheduler.advance(60);
    provider->requestWhenInUseAuthorization();
    EXPECT_EQ(source->starts, 2);
    source->position(positionAt(47.3769));
    EXPECT_EQ(reports, (std::vector<Status>{Status::notDetermined, Status::authorizedAlways}));
}

// The distance filter is measured from the last reported fix: 9.9 m is dropped, 10.1 m passes, and
// a fix without a coordinate is dropped.
TEST_F(ProviderTest, ReportsFixesOnlyWhileUpdatingAndAppliesTheDistanceFilter)
{
    make(new ScriptedSource);
    provider->setDistanceFilter(10);
    provider->requestWhenInUseAuthorization();
    source->position(positionAt(47.3769)); // the request's fix is not reported
    EXPECT_TRUE(fixes.isEmpty());

    provider->startUpdatingLocation();
    EXPECT_TRUE(source->running);
    source->position(positionAt(47.3769));
    source->position(positionAt(47.3769 + metres(9.9))); // too close to the last reported
    source->position(positionAt(47.3769 + metres(10.1)));
    source->position(QGeoPositionInfo(QGeoCoordinate(), kWhen)); // no coordinate
    ASSERT_EQ(fixes.size(), 2);
    EXPECT_EQ(fixes[0].coordinate.latitude, 47.3769);
    EXPECT_EQ(fixes[1].coordinate.latitude, 47.3769 + metres(10.1));

    provider->stopUpdatingLocation();
    EXPECT_FALSE(source->running);
    // Any fix that arrives after a stop is ignored.
    source->position(positionAt(50));
    EXPECT_EQ(fixes.size(), 2);

    // After a new start the first fix is reported wherever it is.
    provider->startUpdatingLocation();
    // This fix is 0 m from fixes[1], yet it is reported, because a fresh start has no last
    // reported fix to filter against.
    source->position(positionAt(47.3769 + metres(10.1)));
    EXPECT_EQ(fixes.size(), 3);
}

TEST_F(ProviderTest, AccessCanBeWithdrawnAndRegained)
{
    make(new ScriptedSource);
    provider->requestWhenInUseAuthorization();
    source->position(positionAt(47.3769));
    provider->startUpdatingLocation();

    // While authorized, ClosedError leaves the status as it is and only raises an error with code
    // other.
    source->fail(QGeoPositionInfoSource::ClosedError); // a service restart takes nothing away
    EXPECT_EQ(provider->authorizationStatus(), Status::authorizedAlways);

    // AccessError withdraws access: the status becomes denied, with a denied error and a report.
    source->fail(QGeoPositionInfoSource::AccessError);
    EXPECT_EQ(provider->authorizationStatus(), Status::denied);

    // A later fix gives the access back, which makes the third report.
    source->position(positionAt(47.3769));
    EXPECT_EQ(reports, (std::vector<Status>{Status::authorizedAlways, Status::denied, Status::authorizedAlways}));
    EXPECT_EQ(errors, (std::vector<LocationErrorCode>{LocationErrorCode::other, LocationErrorCode::denied}));
}

TEST_F(ProviderTest, FixTimeOutsAreLocationUnknown)
{
    make(new ScriptedSource);
    // With no request pending, a fix time-out becomes a locationUnknown error and changes no
    // authorization.
    source->fail(QGeoPositionInfoSource::UpdateTimeoutError);
    EXPECT_EQ(errors, std::vector<LocationErrorCode>{LocationErrorCode::locationUnknown});
    EXPECT_TRUE(reports.empty());
}

TEST_F(ProviderTest, DesiredAccuracyChoosesThePositioningMethods)
{
    make(new ScriptedSource);
    // hundredMeters asks only for non-satellite methods, while best asks for all of them.
    provider->setDesiredAccuracy(LocationAccuracy::hundredMeters);
    EXPECT_EQ(source->preferredPositioningMethods(), QGeoPositionInfoSource::NonSatellitePositioningMethods);
    provider->setDesiredAccuracy(LocationAccuracy::best);
    EXPECT_EQ(source->preferredPositioningMethods(), QGeoPositionInfoSource::AllPositioningMethods);
}

// The plugin's source is made when location is first asked for, not at start: until
// then nothing is loaded, and what was set meanwhile applies to it.
TEST_F(ProviderTest, ALaterSourceIsMadeAtTheFirstRequestOrStart)
{
    struct Case
    {
        const char *name;
        QGeoPositionInfoSource::PositioningMethods methods;
        std::function<void(QtLocationProvider &)> first;
        Status status;
    };
    const Case cases[] = {
        {"request", QGeoPositionInfoSource::AllPositioningMethods,
         [](QtLocationProvider &p) { p.requestWhenInUseAuthorization(); }, Status::notDetermined},
        {"start", QGeoPositionInfoSource::AllPositioningMethods,
         [](QtLocationProvider &p) { p.startUpdatingLocation(); }, Status::notDetermined},
        {"request, no methods", QGeoPositionInfoSource::NoPositioningMethods,
         [](QtLocationProvider &p) { p.requestWhenInUseAuthorization(); }, Status::restricted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int made = 0;
        ScriptedSource *scripted = nullptr;
        // The factory counts how often it is called and keeps the source it made, so each case can
        // check what was applied to that source.
        QtLocationProvider lazy(QtLocationProvider::SourceFactory([&] {
                                    ++made;
                                    scripted = new ScriptedSource(c.methods);
                                    return scripted;
                                }),
                                clock, scheduler);
        EXPECT_EQ(lazy.authorizationStatus(), Status::notDetermined);
        lazy.setDesiredAccuracy(LocationAccuracy::hundredMeters);
        lazy.setDistanceFilter(50);
        // Settings and a stop made before any request must not make the source.
        lazy.stopUpdatingLocation();
        EXPECT_EQ(made, 0);

        c.first(lazy);
        ASSERT_EQ(made, 1);
        // The hundredMeters setting made earlier is applied to the newly made source.
        EXPECT_EQ(scripted->preferredPositioningMethods(), QGeoPositionInfoSource::NonSatellitePositioningMethods);
        // A source without methods is made but never started, and the provider turns restricted.
        EXPECT_EQ(scripted->starts, c.status == Status::restricted ? 0 : 1);
        EXPECT_EQ(lazy.authorizationStatus(), c.status);
        lazy.startUpdatingLocation();
        lazy.requestWhenInUseAuthorization();
        // Later starts and requests reuse the source already made.
        EXPECT_EQ(made, 1);
    }
}

// fixFromPositionInfo turns missing or non-finite attributes into -1 and fills an invalid
// timestamp from the fallback. LocationFix is coordinate, accuracy, speed, course, timestamp.
TEST(QtLocationProviderFix, MissingAttributesBecomeNegative)
{
    const QDateTime fallback = kWhen.addSecs(99);

    // 10:00 at an offset of +3600 s is 09:00 UTC, the same instant as kWhen, which is what the fix
    // must carry.
    QGeoPositionInfo full(QGeoCoordinate(47.1, 8.2), QDateTime(QDate(2026, 3, 10), QTime(10, 0), QTimeZone(3600)));
    full.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 15);
    full.setAttribute(QGeoPositionInfo::GroundSpeed, 1.5);
    full.setAttribute(QGeoPositionInfo::Direction, 270);
    EXPECT_EQ(QtLocationProvider::fixFromPositionInfo(full, fallback), (LocationFix{{47.1, 8.2}, 15, 1.5, 270, kWhen}));

    QGeoPositionInfo bare(QGeoCoordinate(47.1, 8.2), QDateTime());
    EXPECT_EQ(QtLocationProvider::fixFromPositionInfo(bare, fallback),
              (LocationFix{{47.1, 8.2}, -1, -1, -1, fallback}));

    QGeoPositionInfo notNumbers(QGeoCoordinate(47.1, 8.2), kWhen);
    // Infinity and NaN count as missing, like the Direction that is never set here: all three
    // become -1.
    notNumbers.setAttribute(QGeoPositionInfo::HorizontalAccuracy, std::numeric_limits<double>::infinity());
    notNumbers.setAttribute(QGeoPositionInfo::GroundSpeed, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(QtLocationProvider::fixFromPositionInfo(notNumbers, fallback),
              (LocationFix{{47.1, 8.2}, -1, -1, -1, kWhen}));
}

namespace {

// Runs the event loop in 20 ms slices for up to 20 s, then returns the final check, so a slow
// success is still caught.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// The real Qt path, fed by a recorded NMEA log instead of a location service.
TEST(QtLocationProviderNmea, ReplaysARecordedWalk)
{
    FakeClock clock;
    ManualScheduler scheduler(clock);
    auto *file = new QFile(QStringLiteral(TAMLO_LOCATION_TEST_DATA "/walk.nmea"));
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    // SimulationMode replays the log with its recorded timing. Making the file a child of the
    // source ties the file's lifetime to the source's.
    auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    file->setParent(source);
    source->setDevice(file);
    source->setUserEquivalentRangeError(5); // accuracy = 2 × HDOP × 5 m

    QtLocationProvider provider(source, clock, scheduler);
    provider.setDistanceFilter(10);
    std::vector<Status> reports;
    QList<LocationFix> fixes;
    QObject::connect(&provider, &LocationProvider::didChangeAuthorization,
                     [&] { reports.push_back(provider.authorizationStatus()); });
    QObject::connect(&provider, &LocationProvider::didUpdateLocations,
                     [&](const QList<LocationFix> &batch) { fixes.append(batch); });

    // The first fix of the log answers the request.
    EXPECT_EQ(provider.authorizationStatus(), Status::notDetermined);
    provider.requestWhenInUseAuthorization();
    // The real source answers asynchronously, so the test spins the event loop until the first
    // report arrives.
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<Status>{Status::authorizedAlways});

    // The rest: one fix, one within 4 m of it (filtered), one 41 m on without RMC data.
    provider.startUpdatingLocation();
    ASSERT_TRUE(waitFor([&] { return fixes.size() >= 2; }));
    const QDateTime day(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
    // NMEA gives degrees and decimal minutes: 47° plus 22.6141′ / 60.
    EXPECT_NEAR(fixes[0].coordinate.latitude, 47 + 22.6141 / 60, 1e-9);
    EXPECT_NEAR(fixes[0].coordinate.longitude, 8 + 32.5020 / 60, 1e-9);
    // 20 m of accuracy means an HDOP of 2 under the rule above: 2 × 2 × 5 m.
    EXPECT_DOUBLE_EQ(fixes[0].horizontalAccuracy, 20);
    // One knot is 1852 m per 3600 s, about 0.514 m/s.
    EXPECT_NEAR(fixes[0].speed, 1.0 * 1852 / 3600, 1e-9); // one knot
    EXPECT_DOUBLE_EQ(fixes[0].course, 90);
    EXPECT_EQ(fixes[0].timestamp, day.addSecs(1));

    // 22.6360′ − 22.6141′ = 0.0219′ of latitude, about 0.0219 × 1852 m ≈ 40.6 m, well past the 10
    // m filter. 40 m of accuracy means an HDOP of 4.
    EXPECT_NEAR(fixes[1].coordinate.latitude, 47 + 22.6360 / 60, 1e-9);
    EXPECT_DOUBLE_EQ(fixes[1].horizontalAccuracy, 40);
    // Without RMC data the fix has no speed or course, so both become -1.
    EXPECT_EQ(fixes[1].speed, -1);
    EXPECT_EQ(fixes[1].course, -1);
    EXPECT_EQ(fixes[1].timestamp, day.addSecs(3));
    // Exactly two: the fix within 4 m of the first was filtered out.
    EXPECT_EQ(fixes.size(), 2);
}
