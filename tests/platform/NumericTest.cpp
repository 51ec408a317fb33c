/*
 * Tests that truncToInt, roundToInt and truncToInt64 are defined for every double. NaN and
 * infinities give 0, and values beyond the target type clamp to its limits.
 */
#include "platform/Numeric.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamlo;

TEST(Numeric, ConversionsAreTotal)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        double in;
        int trunc;
        int round;
    };
    // Round goes half away from zero: -0.5 gives -1 and 2.5 gives 3. Trunc drops the fraction
    // toward zero, so 59.9 gives 59.
    const Row rows[] = {
        {59.9, 59, 60},
        {-0.5, 0, -1},
        {2.5, 2, 3},
        {-2.5, -2, -3},
        {nan, 0, 0},
        {inf, 0, 0},
        {-inf, 0, 0},
        {1e300, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min(), std::numeric_limits<int>::min()},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(truncToInt(row.in), row.trunc) << row.in;
        EXPECT_EQ(roundToInt(row.in), row.round) << row.in;
    }
    EXPECT_EQ(truncToInt64(9.3e18), std::numeric_limits<qint64>::max());
    EXPECT_EQ(truncToInt64(-9.3e18), std::numeric_limits<qint64>::min());
    EXPECT_EQ(truncToInt64(nan), 0);
}
