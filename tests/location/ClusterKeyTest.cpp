/*
 * Pins clusterKey, which snaps a latitude and longitude to a grid and formats both as six-decimal
 * text joined by a comma. The cases show a step of 0.000225 degrees: 8.54174 / 0.000225 is about
 * 37963.3, which rounds to 37963 and gives 8.541675, while 47.37689 snaps to 47.3769.
 */
#include "location/ClusterKey.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tamlo;

namespace {

struct KeyCase
{
    double latitude;
    double longitude;
    const char *key;

    friend void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.key; }
};

class ClusterKeyCases : public ::testing::TestWithParam<KeyCase>
{};

} // namespace

TEST_P(ClusterKeyCases, SnapsToTheGridAndFormatsSixDecimals)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(clusterKey(c.latitude, c.longitude), QString::fromLatin1(c.key));
}

INSTANTIATE_TEST_SUITE_P(ClusterKey, ClusterKeyCases,
                         ::testing::Values(KeyCase{47.37689, 8.54174, "47.376900,8.541675"},
                                           // Snapping to zero from below keeps the sign.
                                           KeyCase{0.0001, -0.0001, "0.000000,-0.000000"},
                                           KeyCase{-0.0001, 0.0001, "-0.000000,0.000000"},
                                           KeyCase{0.0, -0.0, "0.000000,-0.000000"},
                                           // Exactly half a step rounds away from zero, on both sides.
                                           KeyCase{0.0001125, -0.0001125, "0.000225,-0.000225"},
                                           KeyCase{-0.0001125, 0.0001125, "-0.000225,0.000225"},
                                           // Just below half a step rounds toward zero.
                                           KeyCase{0.0001124, -0.0001124, "0.000000,-0.000000"},
                                           KeyCase{-33.8688, 151.2093, "-33.868800,151.209225"},
                                           KeyCase{90.0, -180.0, "90.000000,-180.000000"}));

TEST(ClusterKey, NeighboursInOneCellShareTheKey)
{
    EXPECT_EQ(clusterKey(47.37689, 8.54174), clusterKey(47.37691, 8.54170));
    // Adding one full step to the latitude must move the point into the next cell and change the
    // key.
    EXPECT_NE(clusterKey(47.37689, 8.54174), clusterKey(47.37689 + 0.000225, 8.54174));
}

TEST(ClusterKey, IgnoresTheDefaultLocale)
{
    const QLocale saved;
    // German writes decimals with a comma, which would collide with the comma between the two
    // numbers; the default is restored before asserting so a failure cannot leak the locale into
    // later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString key = clusterKey(47.37689, 8.54174);
    QLocale::setDefault(saved);
    EXPECT_EQ(key, QStringLiteral("47.376900,8.541675"));
}
