/*
 * Checks the text codings used for backend rows: a strict C-notation number reader, an interval
 * reader that turns hours:minutes:seconds into seconds and gives 0 on any failure, and the writer
 * and reader of backend dates. Each test runs a table of texts through one function and prints the
 * text on a mismatch, so the failing case is named.
 */
#include "sync/RowCoding.h"

#include "FakeClock.h"
#include "ScopedTimeZone.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>

using namespace tamlo;
using namespace tamlo::test;

TEST(ParseDouble, ReadsOnlyWholeCNotationTexts)
{
    struct Case
    {
        const char *text;
        std::optional<double> expected;
    };
    // Leading or trailing whitespace, a comma decimal, trailing text, a digit separator or a
    // non-ASCII digit makes the whole read fail. A hexadecimal float is accepted, so 0x1p3 is 1 ×
    // 2³ = 8.
    const Case cases[] = {
        {"", std::nullopt},    {" 1", std::nullopt},    {"1 ", std::nullopt},
        {"\t1", std::nullopt}, {"1,5", std::nullopt},   {"1.5", 1.5},
        {"1e2", 100},          {"-2.25", -2.25},        {"+3", 3},
        {"0x1p3", 8},          {"1.5x", std::nullopt},  {"abc", std::nullopt},
        {".5", 0.5},           {"1_000", std::nullopt}, {"٣", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseDouble(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Infinity and NaN are read, but they are checked by class because NaN never compares equal.
    // value_or(0) makes a failed read fail the check.
    EXPECT_TRUE(std::isinf(parseDouble(QStringLiteral("inf")).value_or(0)));
    EXPECT_TRUE(std::isnan(parseDouble(QStringLiteral("nan")).value_or(0)));
    // A NUL after the digits counts as trailing text, so the read fails.
    EXPECT_EQ(parseDouble(QStringLiteral("1") + QChar(u'\0')), std::nullopt);
}

TEST(ParseIntervalSeconds, HoursMinutesSecondsEachWithItsOwnSign)
{
    struct Case
    {
        const char *text;
        double seconds;
    };
    // Each field keeps its own sign, so -01:30:00 is -3600 + 1800 = -1800. Hours may pass 24. Any
    // text that isn't exactly three fields, or that has spaces or a non-finite field, gives 0.
    const Case cases[] = {
        {"01:30:00", 5400},
        {"00:00:05.5", 5.5},
        {"100:00:00", 360000},
        {"-01:30:00", -1800},
        {"01:30", 0},
        {"1:2:3:4", 0},
        {"5400", 0},
        {"1 day 02:00:00", 0},
        {" 01:30:00", 0},
        {"01:30:00 ", 0},
        {"::", 0},
        {":", 0},
        {"inf:00:00", 0},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseIntervalSeconds(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

TEST(ParseIntervalSeconds, AFailureIsLoggedWithTheWholeText)
{
    // Debug lines can be compiled out, and then there is nothing to capture.
    if (!log::kDebugEnabled)
        GTEST_SKIP() << "debug lines are compiled out";
    LogCapture logs;
    parseIntervalSeconds(QStringLiteral("01:30"));
    EXPECT_EQ(logs.debugLines(),
              QStringList{QStringLiteral("[SupabaseModels] Failed to parse interval: '01:30' — defaulting to 0")});
}

TEST(BackendDates, WrittenInUtcWithMillisecondsAndNoZone)
{
    const ScopedTimeZone berlin;
    // The zone is UTC+1 here, so 09:15:30.250 local time is written as 08:15:30.250, with no zone
    // suffix.
    const QDateTime moment = localTime(2025, 3, 1, 9, 15, 30).addMSecs(250); // Berlin, UTC+1
    EXPECT_EQ(backendDateText(moment), QStringLiteral("2025-03-01T08:15:30.250"));
    // Milliseconds are always written as three digits, .000 when there are none.
    EXPECT_EQ(backendDateText(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc())),
              QStringLiteral("2025-01-02T03:04:05.000"));
}

TEST(BackendDates, ReadWithOrWithoutFractionsAndZones)
{
    const QDateTime base(QDate(2025, 3, 1), QTime(8, 15, 30), QTimeZone::utc());
    struct Case
    {
        const char *text;
        std::optional<QDateTime> expected;
    };
    // A text without a zone is read as UTC. Fractions are cut to milliseconds, so .250123 gives
    // 250 ms. Offsets may be +hh:mm, +hhmm or +hh. A space separator, a date alone, an impossible
    // date or hour, a bare dot, a one-digit offset hour or a trailing space all fail.
    const Case cases[] = {
        {"2025-03-01T08:15:30.250", base.addMSecs(250)},
        {"2025-03-01T08:15:30", base},
        {"2025-03-01T08:15:30Z", base},
        {"2025-03-01T08:15:30.25Z", base.addMSecs(250)},
        {"2025-03-01T08:15:30.250123+00:00", base.addMSecs(250)},
        {"2025-03-01T09:15:30+01:00", base},
        {"2025-03-01T09:15:30+0100", base},
        {"2025-03-01T07:15:30-01", base},
        {"2025-03-01 08:15:30", std::nullopt},
        {"2025-03-01", std::nullopt},
        {"2025-02-30T08:15:30", std::nullopt},
        {"2025-03-01T24:00:00", std::nullopt},
        {"2025-03-01T08:15:30.", std::nullopt},
        {"2025-03-01T08:15:30+1:00", std::nullopt},
        {"2025-03-01T08:15:30 ", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseBackendDate(QString::fromUtf8(c.text)), c.expected) << c.text;
}
