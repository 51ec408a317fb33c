/*
 * Checks the minute formatters and humanizeMinutesInText, which rewrites minute figures of 60 or
 * more in free text as hours and minutes. A word unit gives words and an m suffix gives the
 * compact form. Each table pairs an input with the exact text expected.
 */
#include "insights/InsightTextFormatting.h"

#include <gtest/gtest.h>

using namespace tamlo;

TEST(InsightTextFormatting, MinutesAsWordsAndCompact)
{
    struct Case
    {
        qint64 minutes;
        const char *words;
        const char *compact;
    };
    // Units are singular at 1, and the minute part is dropped on whole hours, as 60 and 120 show.
    const Case cases[] = {
        {0, "0 minutes", "0m"},           {1, "1 minute", "1m"},
        {45, "45 minutes", "45m"},        {60, "1 hour", "1h"},
        {61, "1 hour 1 minute", "1h 1m"}, {90, "1 hour 30 minutes", "1h 30m"},
        {120, "2 hours", "2h"},           {150, "2 hours 30 minutes", "2h 30m"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatMinutesAsWords(c.minutes), QLatin1String(c.words)) << c.minutes;
        EXPECT_EQ(formatMinutesCompact(c.minutes), QLatin1String(c.compact)) << c.minutes;
    }
}

TEST(InsightTextFormatting, HumanizesMinuteFiguresOfAnHourOrMore)
{
    struct Case
    {
        const char *given;
        const char *returned; // nullptr: unchanged
    };
    // Only "minute" or "minutes" in any letter case, or an m suffix, with or without a space, is
    // rewritten, and the unit comes out lowercase. Left alone: "min" and "mins", figures under 60,
    // values beyond the 64-bit range, overlong digit runs and the empty string.
    const Case cases[] = {
        {"Focus for 90 minutes", "Focus for 1 hour 30 minutes"},
        {"Focus for 90 Minutes", "Focus for 1 hour 30 minutes"},
        {"Focus for 90minutes", "Focus for 1 hour 30 minutes"},
        {"A 120m block", "A 2h block"},
        {"A 135m block", "A 2h 15m block"},
        {"60 minute sessions", "1 hour sessions"},
        {"90 minutes, then 150 minutes", "1 hour 30 minutes, then 2 hours 30 minutes"},
        {"59 minutes or 45m", nullptr},
        {"90 mins", nullptr},
        {"90min", nullptr},
        {"1234567890123456789012345 minutes", nullptr},
        {"", nullptr},
        // Beyond the table: digits of another script are matched but not read.
        {"\u0669\u0660 minutes", nullptr},
        {"\u066990 minutes", nullptr},
        {"Blocks of 30 MINUTES and 75m \u2014 then 61 minutes",
         "Blocks of 30 MINUTES and 1h 15m \u2014 then 1 hour 1 minute"},
        {"9223372036854775808m", nullptr},
    };
    for (const Case &c : cases) {
        const QString given = QString::fromUtf8(c.given);
        const QString expected = c.returned ? QString::fromUtf8(c.returned) : given;
        EXPECT_EQ(humanizeMinutesInText(given), expected) << c.given;
    }
}
