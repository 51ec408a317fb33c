/*
 * Checks how the row types read and write backend JSON rows. Session durations are read leniently,
 * while every other session field is strict and fails with json::DecodeError. Optional fields are
 * left out when absent, and a non-finite number makes toJson throw RowEncodingError. Each row type
 * must round-trip under both DateCoding values with exactly its codingKeys. The helpers build one
 * valid session row, then derive each case from a copy with a single key changed or removed.
 */
#include "SyncTestSupport.h"
#include "TestEnvironment.h"

#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Fixed UTC instant shared by the rows, so the start_time text written in
// AbsentOptionalsAreNotWritten can be compared exactly.
const QDateTime kStart(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());

// One valid session row with a fixed id and kJaneId; each test changes a fresh copy, so cases
// never affect one another.
QJsonObject baseRow()
{
    return sessionRowJson(QUuid::fromString(QStringLiteral("{0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e}")), kJaneId, kStart);
}

// Takes the object by value and returns the changed copy; an Undefined value removes the key, so
// one case table can express both a missing key and a wrong value.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Key sets are compared as sets because QJsonObject key order says nothing about what was written.
QSet<QString> keysOf(const QJsonObject &object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

} // namespace

// A duration is read from a JSON number or an interval text, e.g. "01:30:00" is 1*3600 + 30*60 =
// 5400 and "00:00:05.5" is 5.5. A bare numeric string, null, missing, bool or array reads as 0
// instead of throwing.
TEST(FocusSessionRow, DurationsAreNumbersOrIntervalTextsAndFallBackToZero)
{
    struct Case
    {
        QJsonValue value;
        double seconds;
    };
    const Case cases[] = {
        {5400, 5400},
        {5400.0, 5400},
        {QStringLiteral("01:30:00"), 5400},
        {QStringLiteral("00:00:05.5"), 5.5},
        {QStringLiteral("5400"), 0},
        {QJsonValue(QJsonValue::Null), 0},
        {QJsonValue(QJsonValue::Undefined), 0},
        {true, 0},
        {QJsonArray{1}, 0},
    };
    for (const Case &c : cases) {
        // Both duration keys get the same value, so each case checks both fields.
        const QJsonObject row = with(with(baseRow(), QStringLiteral("total_duration"), c.value),
                                     QStringLiteral("deep_focus_duration"), c.value);
        const FocusSessionDTO read = FocusSessionDTO::fromJson(row, DateCoding::backend);
        EXPECT_EQ(read.totalDuration, c.seconds) << QJsonDocument(row).toJson().toStdString();
        EXPECT_EQ(read.deepFocusDuration, c.seconds);
    }
}

TEST(FocusSessionRow, UnreadableDurationsAreLogged)
{
    // The asserted lines are debug output, so the test has nothing to observe when that output is
    // compiled out.
    if (!log::kDebugEnabled)
        GTEST_SKIP() << "debug lines are compiled out";
    LogCapture logs;
    QJsonObject row = baseRow();
    // One key missing and the other null, so both unreadable paths must log their own line.
    row.remove(QStringLiteral("total_duration"));
    row.insert(QStringLiteral("deep_focus_duration"), QJsonValue::Null);
    FocusSessionDTO::fromJson(row, DateCoding::backend);
    EXPECT_TRUE(logs.debugLines().contains(
        QStringLiteral("[SupabaseModels] totalDuration could not be decoded — defaulting to 0")));
    EXPECT_TRUE(logs.debugLines().contains(
        QStringLiteral("[SupabaseModels] deepFocusDuration could not be decoded — defaulting to 0")));
}

// Outside the durations, a missing required key or a wrong type throws. The cases that read show
// what is allowed: an uppercase id, null or missing optionals, and unknown columns, which are
// ignored. category_times values must be numbers; unlike durations, the string "1500" fails.
TEST(FocusSessionRow, OtherFieldsAreStrict)
{
    const QJsonValue missing(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    struct Case
    {
        const char *key;
        QJsonValue value;
        bool reads;
    };
    const Case cases[] = {
        {"id", missing, false},
        {"id", QStringLiteral("not-a-uuid"), false},
        {"id", QStringLiteral("0B9D3E5A-1C2F-4A6B-8D7E-9F0A1B2C3D4E"), true},
        {"user_id", null, false},
        {"start_time", missing, false},
        {"start_time", 12345, false},
        {"end_time", QStringLiteral("2026-03-02"), false},
        {"reached_deep2", missing, false},
        {"reached_deep1", QStringLiteral("true"), false},
        {"deep1_reached_time", null, true},
        {"deep1_reached_time", QStringLiteral("soon"), false},
        {"category_times", null, true},
        {"category_times", missing, true},
        {"category_times", QJsonObject{{QStringLiteral("Coding"), QStringLiteral("1500")}}, false},
        {"app_usage_breakdown", QJsonArray{}, false},
        {"location", 7, false},
        {"location_times", null, true},
        {"break_time", QStringLiteral("90"), false},
        {"break_count", 2.5, false},
        {"break_count", null, true},
        {"synced_from_device", missing, true},
        {"created_at", missing, false},
        {"updated_at", null, false},
        {"unknown_column", QStringLiteral("ignored"), true},
    };
    for (const Case &c : cases) {
        const QJsonObject row = with(baseRow(), QString::fromLatin1(c.key), c.value);
        // Only json::DecodeError counts as a refusal; any other exception escapes and fails the
        // test.
        bool read = true;
        try {
            FocusSessionDTO::fromJson(row, DateCoding::backend);
        } catch (const json::DecodeError &) {
            read = false;
        }
        // The value is wrapped in an array because QJsonDocument can serialize only an object or
        // an array.
        EXPECT_EQ(read, c.reads) << c.key << " " << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
    }
}

// A null category_times is read as an empty map but written back as an empty object, never as
// null.
TEST(FocusSessionRow, NullCategoryTimesReadEmptyAndWriteAnEmptyObject)
{
    const FocusSessionDTO row = FocusSessionDTO::fromJson(
        with(baseRow(), QStringLiteral("category_times"), QJsonValue::Null), DateCoding::backend);
    EXPECT_TRUE(row.categoryTimes.isEmpty());
    const QJsonObject written = row.toJson(DateCoding::backend);
    ASSERT_TRUE(written.value(QStringLiteral("category_times")).isObject());
    EXPECT_TRUE(written.value(QStringLiteral("category_times")).toObject().isEmpty());
}

// Absent optionals are omitted, not written as null; once all are set, the written keys are
// exactly codingKeys, all 19 of them.
TEST(FocusSessionRow, AbsentOptionalsAreNotWritten)
{
    FocusSessionDTO row = FocusSessionDTO::fromJson(baseRow(), DateCoding::backend);
    const QJsonObject bare = row.toJson(DateCoding::backend);
    for (const char *key : {"deep1_reached_time", "app_usage_breakdown", "location", "location_times", "break_time",
                            "break_count", "synced_from_device"})
        EXPECT_FALSE(bare.contains(QString::fromLatin1(key))) << key;

    row.deep1ReachedTime = kStart.addSecs(60);
    row.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Xcode"), 10}};
    row.location = QStringLiteral("Home");
    // An empty map still counts as set, so location_times is written.
    row.locationTimes = QMap<QString, double>{};
    row.breakTime = 30;
    row.breakCount = 1;
    row.syncedFromDevice = QStringLiteral("DEVICE");
    const QJsonObject full = row.toJson(DateCoding::backend);
    const QStringList keys = FocusSessionDTO::codingKeys();
    EXPECT_EQ(keysOf(full), QSet<QString>(keys.begin(), keys.end()));
    EXPECT_EQ(keys.size(), 19);
    // start_time is written with milliseconds and no zone suffix, and the id is written in
    // uppercase.
    EXPECT_EQ(full.value(QStringLiteral("start_time")), QStringLiteral("2026-03-02T08:00:00.000"));
    EXPECT_EQ(full.value(QStringLiteral("id")), QStringLiteral("0B9D3E5A-1C2F-4A6B-8D7E-9F0A1B2C3D4E"));
    EXPECT_EQ(FocusSessionDTO::fromJson(full, DateCoding::backend), row);
    EXPECT_EQ(FocusSessionDTO::fromJson(row.toJson(DateCoding::referenceDate), DateCoding::referenceDate), row);
}

// Infinity has no JSON form, so toJson must refuse the row rather than write it.
TEST(FocusSessionRow, ANumberThatIsNotFiniteCannotBeWritten)
{
    FocusSessionDTO row = FocusSessionDTO::fromJson(baseRow(), DateCoding::backend);
    row.totalDuration = std::numeric_limits<double>::infinity();
    EXPECT_THROW(row.toJson(DateCoding::backend), RowEncodingError);
}

TEST(OtherRows, RoundTripUnderBothCodingsWithTheirKeys)
{
    // The 125 ms part checks that milliseconds survive the round trip under both codings.
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 0, 0, 125), QTimeZone::utc());
    const AppPreferenceDTO app = makeAppPreference();
    const SavedLocationDTO place{
        newUuid(), kJaneId, QStringLiteral("Office"), 52.52, 13.405, 150, QStringLiteral("work"), at, at};
    const FocusScoreDTO score = makeScore();
    const AIInsightDTO insight{
        newUuid(), kJaneId, QStringLiteral("weekly"), QStringLiteral("w10"), at, QStringLiteral("Mornings work best."),
        at,        at};
    const WebsitePreferenceDTO site{newUuid(), kJaneId, QStringLiteral("github.com"), QStringLiteral("coding"), at, at};

    // Generic lambda; Row is the decayed row type, so the same check reaches each type's static
    // codingKeys, kTable and fromJson.
    const auto check = [](const auto &row) {
        using Row = std::decay_t<decltype(row)>;
        for (const DateCoding coding : {DateCoding::backend, DateCoding::referenceDate}) {
            const QJsonObject json = row.toJson(coding);
            const QStringList keys = Row::codingKeys();
            EXPECT_EQ(keysOf(json), QSet<QString>(keys.begin(), keys.end())) << Row::kTable.toStdString();
            EXPECT_EQ(Row::fromJson(json, coding), row) << Row::kTable.toStdString();
        }
    };
    check(app);
    check(place);
    check(score);
    check(insight);
    check(site);
}

// insight_key is the only optional key: nullopt is omitted and an explicit null reads back as
// nullopt. For the score row, removing any key, a breakdown of another shape, or a fractional
// score all throw.
TEST(OtherRows, EveryKeyIsRequiredButTheInsightKey)
{
    const AIInsightDTO insight{
        newUuid(), kJaneId, QStringLiteral("weekly"), std::nullopt, kStart, QStringLiteral("text"), kStart, kStart};
    const QJsonObject written = insight.toJson(DateCoding::backend);
    EXPECT_FALSE(written.contains(QStringLiteral("insight_key")));
    const AIInsightDTO read =
        AIInsightDTO::fromJson(with(written, QStringLiteral("insight_key"), QJsonValue::Null), DateCoding::backend);
    EXPECT_EQ(read.insightKey, std::nullopt);

    const QJsonObject score = makeScore().toJson(DateCoding::backend);
    for (const QString &key : FocusScoreDTO::codingKeys())
        EXPECT_THROW(FocusScoreDTO::fromJson(with(score, key, QJsonValue::Undefined), DateCoding::backend),
                     json::DecodeError)
            << key.toStdString();
    EXPECT_THROW(
        FocusScoreDTO::fromJson(with(score, QStringLiteral("breakdown"), QJsonObject{{QStringLiteral("a"), 1}}),
                                DateCoding::backend),
        json::DecodeError);
    EXPECT_THROW(FocusScoreDTO::fromJson(with(score, QStringLiteral("score"), 83.5), DateCoding::backend),
                 json::DecodeError);
}
