#include "platform/LocationCoordinate.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace tamlo;

TEST(LocationCoordinate, GreatCircleDistances)
{
    const double oneDegree = kEarthRadiusMeters * std::numbers::pi / 180.0; // about 111.195 km
    EXPECT_DOUBLE_EQ(distanceMeters({0, 0}, {0, 0}), 0.0);
    EXPECT_NEAR(distanceMeters({0, 0}, {1, 0}), oneDegree, 1e-6);
    EXPECT_NEAR(distanceMeters({0, 0}, {0, 1}), oneDegree, 1e-6);
    // A degree of longitude shrinks with the cosine of the latitude.
    EXPECT_NEAR(distanceMeters({60, 8}, {60, 9}), oneDegree / 2, 1.0);
    // Across the antimeridian and between antipodes.
    EXPECT_NEAR(distanceMeters({0, 179.5}, {0, -179.5}), oneDegree, 1e-6);
    EXPECT_NEAR(distanceMeters({0, 0}, {0, 180}), kEarthRadiusMeters * std::numbers::pi, 1e-6);
    // Zurich to Berlin, about 670 km.
    EXPECT_NEAR(distanceMeters({47.3769, 8.5417}, {52.5200, 13.4050}), 670'000, 10'000);
    EXPECT_DOUBLE_EQ(distanceMeters({47.3769, 8.5417}, {52.52, 13.405}),
                     distanceMeters({52.52, 13.405}, {47.3769, 8.5417}));
}

TEST(LocationCoordinate, ShortDistancesStayAccurate)
{
    // One metre north of Zurich: no loss to rounding at the scale the dwell rules use.
    const double metreInDegrees = 180.0 / std::numbers::pi / kEarthRadiusMeters;
    EXPECT_NEAR(distanceMeters({47.3769, 8.5417}, {47.3769 + metreInDegrees, 8.5417}), 1.0, 1e-6);
}
