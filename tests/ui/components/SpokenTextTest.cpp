/*
 * Tests the functions that turn figures into words for a screen reader: durations, counts, hours
 * of the day, ages, activity lines, emoji stripping, and the live session card's name and
 * description.
 */
#include "ui/components/SpokenText.h"

#include <gtest/gtest.h>

using namespace tamlo;

TEST(SpokenText, DurationsCountsAndHoursInWords)
{
    struct Case
    {
        QString said;
        QString expected;
    };
    // The cases show these rules. Negative values read as zero, units with a zero count are left
    // out (3900 seconds is 1 hour 5 minutes), and a count of 1 is singular. spokenMinutes and
    // spokenHoursAndMinutes drop seconds, so 539 is 8 minutes and 3659 is 1 hour. spokenHour reads
    // both 0 and 12 as 12. withoutEmoji drops a leading emoji and its space but keeps other
    // non-ASCII text. spokenFigure expands only a string that is nothing but a compact figure.
    const Case cases[] = {
        {spokenDuration(0), QStringLiteral("0 seconds")},
        {spokenDuration(1), QStringLiteral("1 second")},
        {spokenDuration(50 * 60), QStringLiteral("50 minutes")},
        {spokenDuration(22 * 60 + 50), QStringLiteral("22 minutes 50 seconds")},
        {spokenDuration(3600 + 5 * 60), QStringLiteral("1 hour 5 minutes")},
        {spokenDuration(2 * 3600 + 1), QStringLiteral("2 hours 1 second")},
        {spokenDuration(-5), QStringLiteral("0 seconds")},
        {spokenMinutes(59), QStringLiteral("less than a minute")},
        {spokenMinutes(50 * 60 + 20), QStringLiteral("50 minutes")},
        {spokenMinutes(3600 + 59), QStringLiteral("1 hour")},
        {spokenHour(0), QStringLiteral("12 a.m.")},
        {spokenHour(11), QStringLiteral("11 a.m.")},
        {spokenHour(12), QStringLiteral("12 p.m.")},
        {spokenHour(23), QStringLiteral("11 p.m.")},
        {withoutEmoji(QStringLiteral("🔒 How We Use Your Data")), QStringLiteral("How We Use Your Data")},
        {withoutEmoji(QStringLiteral("📊 Data We Collect")), QStringLiteral("Data We Collect")},
        {withoutEmoji(QStringLiteral("🛡️ Security")), QStringLiteral("Security")},
        {withoutEmoji(QStringLiteral("Café — 50%")), QStringLiteral("Café — 50%")},
        // What "8m", "1h 5m" and "7d" say.
        {spokenHoursAndMinutes(0), QStringLiteral("0 minutes")},
        {spokenHoursAndMinutes(8 * 60 + 59), QStringLiteral("8 minutes")},
        {spokenHoursAndMinutes(3600), QStringLiteral("1 hour")},
        {spokenHoursAndMinutes(3600 + 5 * 60), QStringLiteral("1 hour 5 minutes")},
        {spokenHoursAndMinutes(-30), QStringLiteral("0 minutes")},
        {spokenFigure(QStringLiteral("0m")), QStringLiteral("0 minutes")},
        {spokenFigure(QStringLiteral("8m")), QStringLiteral("8 minutes")},
        {spokenFigure(QStringLiteral("1h 18m")), QStringLiteral("1 hour 18 minutes")},
        {spokenFigure(QStringLiteral("7d")), QStringLiteral("7 days")},
        {spokenFigure(QStringLiteral("85%")), QStringLiteral("85%")},
        {spokenFigure(QStringLiteral("Cinema 4d")), QStringLiteral("Cinema 4d")},
        {spokenDays(1), QStringLiteral("1 day")},
        {spokenAge(30), QStringLiteral("now")},
        {spokenAge(5 * 60), QStringLiteral("5 minutes ago")},
        {spokenAge(2 * 3600 + 60), QStringLiteral("2 hours ago")},
        {spokenAge(3 * 86400), QStringLiteral("3 days ago")},
        {spokenActivity(QStringLiteral("Coding"), QStringLiteral("Xcode"), 10 * 60 + 5),
         QStringLiteral("Coding in Xcode, 10 minutes")},
        {spokenActivity(QStringLiteral("Writing"), std::nullopt, 3600), QStringLiteral("Writing, 1 hour")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.said, c.expected);
}

TEST(SpokenText, LiveCardSaysLevelTimeNextLevelAndScore)
{
    struct Case
    {
        LiveSessionFacts facts;
        QString expected;
    };
    // Facts are given by position. The first flag is false in the idle and paused rows, and it is
    // followed by the level, the elapsed seconds and the seconds to the next level. The fifth
    // field sets precision: true keeps seconds (50 minutes 20 seconds), while false cuts 1153
    // seconds to 19 minutes and 90 seconds to 1 minute. A missing score reads none, or loading
    // when the seventh field is true, and an eighth field, set only in the last row, makes it
    // paused.
    const Case cases[] = {
        // The figures the card draws ("50m 20s", "Next Level: 24m 40s"), in words.
        {{true, FocusLevel::deep1, 50 * 60 + 20, 24 * 60.0 + 40, true, std::nullopt, false},
         QStringLiteral("Session 50 minutes 20 seconds. Next level in 24 minutes 40 seconds. Yesterday's score: none")},
        // In whole minutes (what decides when screen readers hear of a change).
        {{true, FocusLevel::warmUp, 19 * 60 + 13, 90.0, false, 72, false},
         QStringLiteral("Session 19 minutes. Next level in 1 minute. Yesterday's score: 72")},
        {{true, FocusLevel::deep3, 3 * 3600, std::nullopt, true, std::nullopt, true},
         QStringLiteral("Session 3 hours. In peak state. Yesterday's score: loading")},
        {{false, FocusLevel::idle, 0, std::nullopt, true, 64, false},
         QStringLiteral("No session running. Yesterday's score: 64")},
        // Paused, to go on when the person is back: the figures it stopped at.
        {{false, FocusLevel::warmUp, 4 * 60 + 1, 20 * 60.0 + 59, true, std::nullopt, false, true},
         QStringLiteral("Session paused at 4 minutes 1 second. Next level in 20 minutes 59 seconds. Yesterday's score: "
                        "none")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(liveCardDescription(c.facts), c.expected);
    // The card's name comes from the level alone.
    EXPECT_EQ(liveCardName(FocusLevel::deep1), QStringLiteral("Focus level: Deep focus"));
    EXPECT_EQ(liveCardName(FocusLevel::warmUp), QStringLiteral("Focus level: Warming up"));
}
