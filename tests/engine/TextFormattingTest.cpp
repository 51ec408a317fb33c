#include "engine/TextFormatting.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamlo;

TEST(TextFormatting, SecondsTable)
{
    struct Case
    {
        double seconds;
        const char *duration;
        const char *clock;
        const char *elapsed;
    };
    const Case cases[] = {
        {0, "0m", "0:00", "0m 0s"},
        {59.9, "0m", "0:59", "0m 59s"},
        {65, "1m", "1:05", "1m 5s"},
        {3599.9, "59m", "59:59", "59m 59s"},
        {3600, "1h 0m", "1:00:00", "1h 0m 0s"},
        {3725, "1h 2m", "1:02:05", "1h 2m 5s"},
        {86400, "24h 0m", "24:00:00", "24h 0m 0s"},
        {-65, "-1m", "0:00", "-1m -5s"},
        {-0.5, "0m", "0:00", "0m 0s"},
        {-3725, "-2m", "0:00", "-2m -5s"}, // under an hour by sign: minutes of the whole value
        {360000, "100h 0m", "100:00:00", "100h 0m 0s"},
        // Not finite: counts as 0.
        {std::numeric_limits<double>::quiet_NaN(), "0m", "0:00", "0m 0s"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatDuration(c.seconds), QString::fromLatin1(c.duration)) << c.seconds;
        EXPECT_EQ(formatClockTime(c.seconds), QString::fromLatin1(c.clock)) << c.seconds;
        EXPECT_EQ(formatElapsedTime(c.seconds), QString::fromLatin1(c.elapsed)) << c.seconds;
    }
}

TEST(TextFormatting, HugeValuesClampInsteadOfOverflowing)
{
    const double huge = 1e300;
    EXPECT_EQ(formatDuration(huge), QStringLiteral("2562047788015215h 30m"));
    EXPECT_EQ(formatClockTime(-huge), QStringLiteral("0:00"));
    EXPECT_FALSE(formatElapsedTime(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(TextFormatting, TimeRangeInLocalShortTime)
{
    const QString range = formatTimeRange(test::localTime(2026, 3, 10, 9, 5), test::localTime(2026, 3, 10, 22, 30));
    EXPECT_EQ(range, QStringLiteral("9:05 AM - 10:30 PM"));

    const QDateTime same = test::localTime(2026, 3, 10, 14, 0);
    EXPECT_EQ(formatTimeRange(same, same), QStringLiteral("2:00 PM - 2:00 PM"));
}

TEST(TextFormatting, LevelGradients)
{
    EXPECT_EQ(focusLevelGradient(FocusLevel::idle).colors, std::vector<Color>{SystemColor::gray});
    EXPECT_EQ(focusLevelGradient(FocusLevel::warmUp).colors,
              (std::vector<Color>{SystemColor::orange, SystemColor::yellow}));
    EXPECT_EQ(focusLevelGradient(FocusLevel::deep1).colors, (std::vector<Color>{SystemColor::blue, SystemColor::cyan}));
    EXPECT_EQ(focusLevelGradient(FocusLevel::deep2).colors,
              (std::vector<Color>{SystemColor::purple, SystemColor::pink}));
    EXPECT_EQ(focusLevelGradient(FocusLevel::deep3).colors, (std::vector<Color>{SystemColor::pink, SystemColor::red}));
}
