/*
 * Drives a LocationCaptureService through a FakeLocationProvider and checks what the service emits
 * and asks of the provider. Each test builds the service around a fake provider that it still
 * reaches through a raw pointer. It records every emitted sample, every published authorization
 * status and every permission answer in vectors. It then pushes fixes, authorization reports or
 * errors through the fake and compares those vectors and the provider's counters. The cases cover
 * which fixes become samples, how permission requests are answered, when capture may start and
 * what stops it.
 */
#include "location/LocationCaptureService.h"
#include "location/LocationCaptureError.h"

#include "CaseName.h"
#include "FakeLocationProvider.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace tamlo;
using namespace tamlo::test;

using Status = LocationAuthorizationStatus;

namespace tamlo {
// Test names and failure messages show a status by its name.
void PrintTo(LocationAuthorizationStatus status, std::ostream *os)
{
    // Each named enumerator prints its name and returns, so only a value outside the enumeration
    // reaches the numeric print below.
    switch (status) {
    case Status::notDetermined:
        *os << "NotDetermined";
        return;
    case Status::restricted:
        *os << "Restricted";
        return;
    case Status::denied:
        *os << "Denied";
        return;
    case Status::authorizedAlways:
        *os << "AuthorizedAlways";
        return;
    case Status::authorizedWhenInUse:
        *os << "AuthorizedWhenInUse";
        return;
    }
    *os << int(status);
}
} // namespace tamlo

namespace {

// A fixed UTC instant, so every fix built here and every expected sample carry the same timestamp
// and compare equal.
const QDateTime kWhen = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());

// Builds a fix at a fixed longitude with speed 0.8 and course 90. Tests vary the accuracy, and
// vary the latitude when they need to tell the fixes of one batch apart.
LocationFix fix(double accuracy, double latitude = 47.3769)
{
    return LocationFix{{latitude, 8.5417}, accuracy, 0.8, 90, kWhen};
}

class CaptureTest : public ::testing::Test
{
protected:
    // The service takes ownership of the fake provider, so the raw pointer kept in provider stays
    // usable only while service lives. Both signals are connected before any test step, so no
    // sample or status emitted afterwards is missed.
    void make(Status status)
    {
        auto owned = std::make_unique<FakeLocationProvider>(status);
        provider = owned.get();
        service = std::make_unique<LocationCaptureService>(std::move(owned));
        QObject::connect(service.get(), &LocationCaptureService::sampleCaptured,
                         [this](const LocationSample &s) { samples.push_back(s); });
        QObject::connect(service.get(), &LocationCaptureService::authorizationStatusChanged,
                         [this](Status s) { published.push_back(s); });
    }

    // Answers are collected here; a request that is still waiting adds nothing.
    void request(QObject *context = nullptr)
    {
        // With a non-null context the answer is tied to that object's lifetime;
        // AnswerIsDroppedWhenTheCallerIsGone shows that a destroyed context receives no answer.
        service->requestPermission(context, [this](bool granted) { answers.push_back(granted); });
    }

    // Non-owning; the service owns this provider.
    FakeLocationProvider *provider = nullptr;
    std::unique_ptr<LocationCaptureService> service;
    std::vector<LocationSample> samples;
    std::vector<Status> published;
    std::vector<bool> answers;
};

} // namespace

// Construction alone asks for best accuracy and a 10 m distance filter, takes the status from the
// provider, and does not start updates.
TEST_F(CaptureTest, ConfiguresTheProviderAndReadsItsStatus)
{
    make(Status::denied);
    EXPECT_EQ(provider->desiredAccuracy(), LocationAccuracy::best);
    EXPECT_EQ(provider->distanceFilter(), 10);
    EXPECT_EQ(service->authorizationStatus(), Status::denied);
    EXPECT_FALSE(service->isCapturing());
    EXPECT_EQ(provider->startCount(), 0);
}

namespace {

// The name labels the generated test through PrintTo and CaseName.
struct AccuracyCase
{
    const char *name;
    double accuracy;
    bool accepted;
    friend void PrintTo(const AccuracyCase &c, std::ostream *os) { *os << c.name; }
};

class CaptureAccuracyCases : public CaptureTest, public ::testing::WithParamInterface<AccuracyCase>
{};

} // namespace

// An accepted fix becomes one sample with latitude, longitude, timestamp, accuracy, speed and
// course copied across in that order.
TEST_P(CaptureAccuracyCases, KeepsFixesAccurateTo100Metres)
{
    make(Status::authorizedAlways);
    provider->deliver({fix(GetParam().accuracy)});
    ASSERT_EQ(samples.size(), GetParam().accepted ? 1u : 0u);
    if (GetParam().accepted) {
        EXPECT_EQ(samples[0], (LocationSample{47.3769, 8.5417, kWhen, GetParam().accuracy, 0.8, 90}));
    }
}

// The cases bound the accepted accuracy from both sides: 100 and 4.5 pass, while 100.1, zero, a
// negative value and NaN are all dropped.
INSTANTIATE_TEST_SUITE_P(LocationCaptureService, CaptureAccuracyCases,
                         ::testing::Values(AccuracyCase{"Exactly100", 100, true}, AccuracyCase{"Fine", 4.5, true},
                                           AccuracyCase{"Above100", 100.1, false}, AccuracyCase{"Zero", 0, false},
                                           AccuracyCase{"Invalid", -1, false},
                                           AccuracyCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false}),
                         test::CaseName());

// An empty batch emits nothing. In a batch only the last fix is judged: the first batch ends with
// a 500 m fix and yields nothing, and the second ends with the 5 m fix at latitude 2.
TEST_F(CaptureTest, LooksOnlyAtTheLastFixOfABatch)
{
    make(Status::authorizedAlways);
    provider->deliver({});
    provider->deliver({fix(5, 1), fix(500, 2)}); // accurate first fix is not used
    EXPECT_TRUE(samples.empty());

    provider->deliver({fix(500, 1), fix(5, 2)});
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].latitude, 2);
}

// The -1 markers for unknown speed and course come out as 0 in the sample.
TEST_F(CaptureTest, UnknownSpeedAndCourseBecomeZero)
{
    make(Status::authorizedAlways);
    provider->deliver({LocationFix{{1, 2}, 20, -1, -1, kWhen}});
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].speed, 0);
    EXPECT_EQ(samples[0].course, 0);
}

namespace {

struct DecidedCase
{
    const char *name;
    Status status;
    bool granted;
    friend void PrintTo(const DecidedCase &c, std::ostream *os) { *os << c.name; }
};

class CaptureDecidedCases : public CaptureTest, public ::testing::WithParamInterface<DecidedCase>
{};

} // namespace

// A status that is already decided is answered synchronously from the stored status, and the
// provider is never asked for authorization.
TEST_P(CaptureDecidedCases, AnswersAtOnceWithoutAsking)
{
    make(GetParam().status);
    request();
    EXPECT_EQ(answers, std::vector<bool>{GetParam().granted});
    EXPECT_EQ(provider->authorizationRequests(), 0);
}

// Only "always" counts as granted.
INSTANTIATE_TEST_SUITE_P(LocationCaptureService, CaptureDecidedCases,
                         ::testing::Values(DecidedCase{"Restricted", Status::restricted, false},
                                           DecidedCase{"Denied", Status::denied, false},
                                           DecidedCase{"Always", Status::authorizedAlways, true},
                                           DecidedCase{"WhenInUse", Status::authorizedWhenInUse, false}),
                         test::CaseName());

namespace {

class CaptureAskedCases : public CaptureTest, public ::testing::WithParamInterface<DecidedCase>
{};

} // namespace

// With an undetermined status the provider is asked exactly once, and the answer waits for the
// provider's next report. A second report does not answer the same caller again.
TEST_P(CaptureAskedCases, AsksAndAnswersWithTheNextReport)
{
    make(Status::notDetermined);
    request();
    EXPECT_EQ(provider->authorizationRequests(), 1);
    EXPECT_TRUE(answers.empty());

    provider->reportAuthorization(GetParam().status);
    EXPECT_EQ(answers, std::vector<bool>{GetParam().granted});
    EXPECT_EQ(service->authorizationStatus(), GetParam().status);

    provider->reportAuthorization(Status::authorizedAlways); // answered once only
    EXPECT_EQ(answers.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(LocationCaptureService, CaptureAskedCases,
                         ::testing::Values(DecidedCase{"Always", Status::authorizedAlways, true},
                                           DecidedCase{"Denied", Status::denied, false},
                                           DecidedCase{"Restricted", Status::restricted, false},
                                           DecidedCase{"WhenInUse", Status::authorizedWhenInUse, false},
                                           // A report that still says "not determined" ends the wait.
                                           DecidedCase{"StillUndetermined", Status::notDetermined, false}),
                         test::CaseName());

// One report answers both waiting callers, in the order they asked.
TEST_F(CaptureTest, EveryWaitingCallerIsAnsweredOnce)
{
    make(Status::notDetermined);
    request();
    request();
    provider->reportAuthorization(Status::authorizedAlways);
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
}

// The fake reports its decision while the request is still being made; the answer still arrives.
TEST_F(CaptureTest, AProviderThatAnswersAtOnceIsHeard)
{
    make(Status::notDetermined);
    provider->answerRequestsAtOnce(Status::authorizedAlways);
    request();
    EXPECT_EQ(answers, std::vector<bool>{true});
}

// The caller's context is destroyed before the report, so its callback never runs.
TEST_F(CaptureTest, AnswerIsDroppedWhenTheCallerIsGone)
{
    make(Status::notDetermined);
    auto context = std::make_unique<QObject>();
    request(context.get());
    context.reset();
    provider->reportAuthorization(Status::authorizedAlways);
    EXPECT_TRUE(answers.empty());
}

// Destroying the service answers every caller still waiting with false.
TEST_F(CaptureTest, WaitingCallersHearNoWhenTheServiceGoes)
{
    make(Status::notDetermined);
    request();
    service.reset();
    EXPECT_EQ(answers, std::vector<bool>{false});
}

// Every report is republished, including repeats of the current status.
TEST_F(CaptureTest, PublishesEveryReportEvenWhenUnchanged)
{
    make(Status::authorizedAlways);
    provider->reportAuthorization(Status::authorizedAlways);
    provider->reportAuthorization(Status::authorizedAlways);
    provider->reportAuthorization(Status::denied);
    EXPECT_EQ(published, (std::vector<Status>{Status::authorizedAlways, Status::authorizedAlways, Status::denied}));
}

namespace {

class CaptureRefusedCases : public CaptureTest, public ::testing::WithParamInterface<Status>
{};

} // namespace

// Each refused status makes startCapture throw a LocationCaptureError with the notAuthorized code
// and a fixed description. Capture stays off and the provider is never started.
TEST_P(CaptureRefusedCases, StartRefusesWithoutAlwaysAccess)
{
    make(GetParam());
    try {
        service->startCapture();
        FAIL() << "no error";
    } catch (const LocationCaptureError &error) {
        EXPECT_EQ(error.code(), LocationCaptureError::Code::notAuthorized);
        EXPECT_EQ(error.description(), QStringLiteral("Location permission not granted"));
    }
    EXPECT_FALSE(service->isCapturing());
    EXPECT_EQ(provider->startCount(), 0);
}

// Every status except authorizedAlways.
INSTANTIATE_TEST_SUITE_P(LocationCaptureService, CaptureRefusedCases,
                         ::testing::Values(Status::notDetermined, Status::restricted, Status::denied,
                                           Status::authorizedWhenInUse));

// A second start while already capturing does not start the provider again.
TEST_F(CaptureTest, StartsUpdatesOnce)
{
    make(Status::authorizedAlways);
    service->startCapture();
    service->startCapture();
    EXPECT_TRUE(service->isCapturing());
    EXPECT_EQ(provider->startCount(), 1);
}

// A report that withdraws access stops the provider. A later grant leaves capture off until
// startCapture is called again, which starts the provider a second time.
TEST_F(CaptureTest, WithdrawnAccessStopsCaptureAndRegrantingDoesNotRestartIt)
{
    make(Status::authorizedAlways);
    service->startCapture();
    provider->reportAuthorization(Status::authorizedAlways); // still granted: stays on
    EXPECT_TRUE(service->isCapturing());
    EXPECT_EQ(provider->stopCount(), 0);

    provider->reportAuthorization(Status::denied);
    EXPECT_FALSE(service->isCapturing());
    EXPECT_EQ(provider->stopCount(), 1);
    EXPECT_FALSE(provider->isUpdating());

    provider->reportAuthorization(Status::authorizedAlways);
    EXPECT_FALSE(service->isCapturing());
    EXPECT_EQ(provider->startCount(), 1);

    service->startCapture(); // only a new start turns it on again
    EXPECT_TRUE(provider->isUpdating());
    EXPECT_EQ(provider->startCount(), 2);
}

// Location errors, with or without a message, neither stop the provider nor block the next fix
// from becoming a sample.
TEST_F(CaptureTest, LocationErrorsLeaveCaptureRunning)
{
    make(Status::authorizedAlways);
    service->startCapture();
    provider->fail(LocationErrorCode::locationUnknown);
    provider->fail(LocationErrorCode::other, QStringLiteral("the service hiccupped"));
    EXPECT_TRUE(service->isCapturing());
    EXPECT_EQ(provider->stopCount(), 0);
    provider->deliver({fix(10)});
    EXPECT_EQ(samples.size(), 1u);
}
