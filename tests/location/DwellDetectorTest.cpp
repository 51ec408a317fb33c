#include "location/DwellDetector.h"

#include "CaseName.h"
#include "FakeClock.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <numbers>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const LocationCoordinate kHome{47.3769, 8.5417};

// A point due north: along a meridian the great-circle distance is exact, so the
// tests can place samples at whole metres from each other.
LocationCoordinate northOf(LocationCoordinate from, double meters)
{
    return {from.latitude + meters / kEarthRadiusMeters * 180.0 / std::numbers::pi, from.longitude};
}

class DwellDetectorTest : public ::testing::Test
{
protected:
    // A sample taken ageSeconds before the fake "now".
    LocationSample sample(double ageSeconds, double accuracy = 5, LocationCoordinate at = kHome) const
    {
        return LocationSample{.latitude = at.latitude,
                              .longitude = at.longitude,
                              .timestamp = addSeconds(clock.now(), -ageSeconds),
                              .horizontalAccuracy = accuracy};
    }

    void add(double ageSeconds, double accuracy = 5, LocationCoordinate at = kHome)
    {
        detector.addSample(sample(ageSeconds, accuracy, at));
    }

    FakeClock clock;
    DwellDetector detector{clock};
};

struct ConfidenceCase
{
    const char *name;
    int sampleCount;
    double spanSeconds;
    double accuracy; // of every sample
    double confidence;
    bool event;
    friend void PrintTo(const ConfidenceCase &c, std::ostream *os) { *os << c.name; }
};

class DwellConfidenceCases : public DwellDetectorTest, public ::testing::WithParamInterface<ConfidenceCase>
{};

} // namespace

TEST_P(DwellConfidenceCases, ComputesTheConfidenceAndDecides)
{
    const ConfidenceCase &c = GetParam();
    EXPECT_NEAR(DwellDetector::dwellConfidence(c.sampleCount, c.spanSeconds, c.accuracy), c.confidence, 1e-4);

    // Samples spread evenly from spanSeconds ago up to now, all at one spot.
    for (int i = 0; i < c.sampleCount; ++i)
        add(c.spanSeconds * double(c.sampleCount - 1 - i) / double(c.sampleCount - 1), c.accuracy);
    const auto event = detector.detectDwell();
    ASSERT_EQ(event.has_value(), c.event);
    if (event) {
        EXPECT_NEAR(event->dwellConfidence, c.confidence, 1e-4);
        EXPECT_NEAR(event->centerLatitude, kHome.latitude, 1e-9);
        EXPECT_NEAR(event->centerLongitude, kHome.longitude, 1e-9);
        EXPECT_EQ(event->startTimestamp, addSeconds(clock.now(), -c.spanSeconds));
        EXPECT_EQ(event->endTimestamp, clock.now());
        EXPECT_EQ(detector.lastDwellEvent(), event);
    } else {
        EXPECT_FALSE(detector.lastDwellEvent());
    }
}

INSTANTIATE_TEST_SUITE_P(DwellDetector, DwellConfidenceCases,
                         ::testing::Values(
                             // 0.045 + 0.2 + 0.25
                             ConfidenceCase{"ThreeSamplesOver300s", 3, 300, 5, 0.495, false},
                             // 0.045 + 0.2067 + 0.25
                             ConfidenceCase{"ThreeSamplesOver310s", 3, 310, 5, 0.5017, true},
                             // 0.075 + 0.28 + 0.2
                             ConfidenceCase{"FiveSamplesOver420sAt10m", 5, 420, 10, 0.555, true},
                             // Count and duration terms are capped; accuracy 30 m adds nothing.
                             ConfidenceCase{"TwentySamplesOver600sAt30m", 20, 600, 30, 0.7, true},
                             ConfidenceCase{"FortySamplesOver600sAt30m", 40, 600, 30, 0.7, true},
                             // The mean accuracy limit holds however long and dense the window is.
                             ConfidenceCase{"MeanAccuracyOver30m", 40, 600, 30.5, 0.7, false},
                             // A stay shorter than five minutes is no stay.
                             ConfidenceCase{"TwentySamplesOver299s", 20, 299, 1, 0.7893, false}),
                         test::CaseName());

TEST(DwellConfidence, IsAtMostOneAndSevenTenthsAtThirtyMetres)
{
    EXPECT_DOUBLE_EQ(DwellDetector::dwellConfidence(20, 600, 0), 1.0);
    EXPECT_DOUBLE_EQ(DwellDetector::dwellConfidence(100, 6000, 0), 1.0);
    EXPECT_DOUBLE_EQ(DwellDetector::dwellConfidence(20, 600, 30), 0.7);
    EXPECT_DOUBLE_EQ(DwellDetector::dwellConfidence(20, 600, 45), 0.7);
}

TEST_F(DwellDetectorTest, TwoSamplesAreNeverAStay)
{
    add(900, 1);
    add(0, 1);
    EXPECT_FALSE(detector.detectDwell());
}

TEST_F(DwellDetectorTest, OneFarSampleSpoilsTheWindowUntilItAgesOut)
{
    // Three at home and one 68 m north: the centre is 17 m north, the far sample 51 m from it.
    add(590, 5, northOf(kHome, 68));
    add(500);
    add(400);
    add(310);
    EXPECT_FALSE(detector.detectDwell());

    clock.advance(20); // the far sample is now 610 s old and leaves with the next sample
    add(0);
    ASSERT_EQ(detector.samples().size(), 4u);
    const auto event = detector.detectDwell();
    ASSERT_TRUE(event);
    EXPECT_NEAR(event->centerLatitude, kHome.latitude, 1e-9);
    EXPECT_EQ(event->startTimestamp, addSeconds(clock.now(), -520));
}

TEST_F(DwellDetectorTest, WindowKeepsSixHundredSecondsAndTheNewestSample)
{
    add(600); // exactly at the edge: stays
    add(-30); // dated in the future: stays
    add(700); // too old, still appended, sorted in first
    ASSERT_EQ(detector.samples().size(), 3u);
    EXPECT_EQ(detector.samples().front().timestamp, addSeconds(clock.now(), -700));
    EXPECT_EQ(detector.samples().back().timestamp, addSeconds(clock.now(), 30));

    add(10); // the next sample removes it
    ASSERT_EQ(detector.samples().size(), 3u);
    EXPECT_EQ(detector.samples().front().timestamp, addSeconds(clock.now(), -600));

    clock.advance(0.001); // now the edge sample is just too old
    add(0);
    ASSERT_EQ(detector.samples().size(), 3u);
    EXPECT_EQ(detector.samples().front().timestamp, addSeconds(clock.now(), -10.001));
}

TEST_F(DwellDetectorTest, EqualTimestampsKeepTheirOrder)
{
    add(10, 1, kHome);
    add(10, 2, northOf(kHome, 5));
    add(20, 3, kHome);
    ASSERT_EQ(detector.samples().size(), 3u);
    EXPECT_EQ(detector.samples()[0].horizontalAccuracy, 3);
    EXPECT_EQ(detector.samples()[1].horizontalAccuracy, 1);
    EXPECT_EQ(detector.samples()[2].horizontalAccuracy, 2);
}

TEST_F(DwellDetectorTest, CentroidWeighsSamplesByAccuracy)
{
    add(20, 0, {0, 0}); // weight 1
    add(10, 1, {3, 6}); // weight 1/2
    const LocationCoordinate centre = detector.weightedCentroid();
    EXPECT_DOUBLE_EQ(centre.latitude, 1.0);
    EXPECT_DOUBLE_EQ(centre.longitude, 2.0);
}

TEST_F(DwellDetectorTest, CentroidFallsBackToThePlainMeanWithoutPositiveWeight)
{
    add(20, -3, {0, 0}); // weight -1/2
    add(10, -3, {2, 4});
    const LocationCoordinate centre = detector.weightedCentroid();
    EXPECT_DOUBLE_EQ(centre.latitude, 1.0);
    EXPECT_DOUBLE_EQ(centre.longitude, 2.0);
}

namespace {

struct RepeatCase
{
    const char *name;
    double secondsLater;
    double shiftMeters;
    bool newEvent;
    friend void PrintTo(const RepeatCase &c, std::ostream *os) { *os << c.name; }
};

class DwellRepeatCases : public DwellDetectorTest, public ::testing::WithParamInterface<RepeatCase>
{};

} // namespace

TEST_P(DwellRepeatCases, SuppressesTheSameStayWithinAMinuteAnd25Metres)
{
    const RepeatCase &c = GetParam();
    add(310);
    add(200);
    add(100);
    const auto first = detector.detectDwell();
    ASSERT_TRUE(first);

    clock.advance(c.secondsLater);
    // Weight 1 against 3 × 1/6: the centre moves two thirds of the way to the new sample.
    add(0, 0, northOf(kHome, 1.5 * c.shiftMeters));
    const auto second = detector.detectDwell();
    EXPECT_NEAR(distanceMeters(detector.weightedCentroid(), kHome), c.shiftMeters, 1e-6);
    if (c.newEvent) {
        ASSERT_TRUE(second);
        EXPECT_EQ(detector.lastDwellEvent(), second);
        EXPECT_EQ(second->endTimestamp, clock.now());
    } else {
        EXPECT_FALSE(second);
        EXPECT_EQ(detector.lastDwellEvent(), first);
    }
}

INSTANTIATE_TEST_SUITE_P(DwellDetector, DwellRepeatCases,
                         ::testing::Values(RepeatCase{"After30sAt10m", 30, 10, false},
                                           RepeatCase{"After61sAt10m", 61, 10, true},
                                           RepeatCase{"After30sAt26m", 30, 26, true}),
                         test::CaseName());

TEST(LocationSample, UnknownSpeedAndCourseBecomeZero)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const LocationFix unknown{{47.1, 8.2}, 12, -1, -1, when};
    EXPECT_EQ(LocationSample::fromFix(unknown), (LocationSample{47.1, 8.2, when, 12, 0, 0}));
    const LocationFix known{{47.1, 8.2}, 12, 1.5, 270, when};
    EXPECT_EQ(LocationSample::fromFix(known), (LocationSample{47.1, 8.2, when, 12, 1.5, 270}));
}
