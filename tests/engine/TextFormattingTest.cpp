/*
 * Checks the helpers that turn seconds, percentages, counts and times of day into display strings,
 * and the colour gradient picked for each focus level. Each table row pairs one input with the
 * expected output of several formatters, so one row shows how they agree on truncation, sign and
 * non-finite input. The locale tests change the process-wide default QLocale and put back a copy
 * taken first, so later tests see the same default. The AM/PM expectations assume the default
 * locale at start uses a 12-hour short time.
 */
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
    // The duration and elapsed forms truncate toward zero (59.9 reads 0m, and 0:59 on the clock)
    // and add hours from 3600 on; the clock form pads minutes and seconds to two digits and reads
    // any negative value as 0:00.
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
    // Negative input keeps its sign on each part: -65 gives -1m -5s, and -3725, over an hour in
    // size, still reads only -2m -5s, the part left over after the whole hour.
    for (const auto &c : cases) {
        EXPECT_EQ(formatDuration(c.seconds), QString::fromLatin1(c.duration)) << c.seconds;
        EXPECT_EQ(formatClockTime(c.seconds), QString::fromLatin1(c.clock)) << c.seconds;
        EXPECT_EQ(formatElapsedTime(c.seconds), QString::fromLatin1(c.elapsed)) << c.seconds;
    }
}

TEST(TextFormatting, HugeValuesClampInsteadOfOverflowing)
{
    // 1e300 is far beyond any whole count of seconds, yet the duration comes out as one fixed,
    // finite figure; the negative form clamps to 0:00, and infinity still yields some text.
    const double huge = 1e300;
    EXPECT_EQ(formatDuration(huge), QStringLiteral("2562047788015215h 30m"));
    EXPECT_EQ(formatClockTime(-huge), QStringLiteral("0:00"));
    EXPECT_FALSE(formatElapsedTime(std::numeric_limits<double>::infinity()).isEmpty());
}

// Both times in the locale's short time style, joined by a hyphen between spaces.
TEST(TextFormatting, TimeRangeInLocalShortTime)
{
    // The hour has no leading zero, and 22:30 reads as 10:30 PM.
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

TEST(TextFormatting, FiguresRoundAsCWritesThem)
{
    struct Case
    {
        double value;
        const char *percent;
        const char *signedPercent;
    };
    // 62.5 goes down to 62 and 63.5 up to 64, the even neighbour each time; NaN and infinity both
    // print as 0%, and the signed form puts a plus before zero.
    const Case cases[] = {
        // Exact halves go to the even neighbour.
        {62.5, "62%", "+62%"},
        {63.5, "64%", "+64%"},
        {33.5, "34%", "+34%"},
        {66.5, "66%", "+66%"},
        {0.5, "0%", "+0%"},
        {-40, "-40%", "-40%"},
        {12.4, "12%", "+12%"},
        {0, "0%", "+0%"},
        {std::numeric_limits<double>::quiet_NaN(), "0%", "+0%"},
        {std::numeric_limits<double>::infinity(), "0%", "+0%"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatPercent(c.value), QString::fromLatin1(c.percent)) << c.value;
        EXPECT_EQ(formatSignedPercent(c.value), QString::fromLatin1(c.signedPercent)) << c.value;
    }
    // 0.25 is stored exactly, so it is a true half and goes to the even 0.2.
    EXPECT_EQ(formatFigure("%.1fh", 0.25), QStringLiteral("0.2h"));
    EXPECT_EQ(formatFigure("%.1fh", 0.35), QStringLiteral("0.3h")); // 0.35 lies below the half
}

TEST(TextFormatting, CountsNameTheirNoun)
{
    // Only a count of one takes the singular; zero takes the plural.
    EXPECT_EQ(countText(0, "session", "sessions"), QStringLiteral("0 sessions"));
    EXPECT_EQ(countText(1, "session", "sessions"), QStringLiteral("1 session"));
    EXPECT_EQ(countText(2, "category", "categories"), QStringLiteral("2 categories"));
}

// Session times read to the minute in every locale, also where the locale's short
// time has seconds.
TEST(TextFormatting, TimesOfDayAreToTheMinuteInEveryLocale)
{
    const QDateTime moment = test::localTime(2026, 3, 10, 11, 24, 54);
    EXPECT_EQ(formatTimeOfDay(moment), QStringLiteral("11:24 AM"));
    // Copied so it can be restored at the end; otherwise the C or German default would leak into
    // later tests.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    // Under the C locale the same moment reads in 24-hour form with no marker, and its 54 seconds
    // are still dropped.
    EXPECT_EQ(formatTimeOfDay(moment), QStringLiteral("11:24"));
    EXPECT_EQ(formatTimeRange(moment, moment.addSecs(2092)), QStringLiteral("11:24 - 11:59"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatTimeOfDay(moment), QStringLiteral("11:24"));
    QLocale::setDefault(before);
}

// The fixed pattern "h:mm a" reads alike in every locale: no leading zero, the
// locale's day-period marker, never a 24-hour clock.
TEST(TextFormatting, TheFixedTimePatternIsTheSameInEveryLocale)
{
    const QDateTime morning = test::localTime(2026, 3, 10, 9, 5, 59);
    const QDateTime evening = test::localTime(2026, 3, 10, 21, 30);
    const QLocale before;
    // 9:05:59 still reads 9:05 under each locale, so seconds are cut off, not rounded up.
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(formatFixedTimeOfDay(morning), QStringLiteral("9:05 AM")) << locale.name().toStdString();
        EXPECT_EQ(formatFixedTimeOfDay(evening), QStringLiteral("9:30 PM")) << locale.name().toStdString();
    }
    QLocale::setDefault(before);
}
