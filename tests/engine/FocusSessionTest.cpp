/*
 * Tests FocusSession both as a stored record and as a source of derived figures. FocusLevel is
 * checked for its raw values, display names and order. toJson and fromJson write and read JSON
 * with dates as fractional seconds since 1970, and fromJson throws json::DecodeError on wrong
 * types or missing required keys. Further tests cover the quality label, the system-process name
 * filter, and the category and app rankings taken from appUsageBreakdown. minimalSession supplies
 * the required fields, withBreakdown adds usage on top of it, and kMinimalJson is a record without
 * the optional keys.
 */
#include "engine/FocusSession.h"

#include "FakeClock.h"
#include "SessionFixtures.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace tamlo;

namespace {

// Written with braces and in lower case; tests compare it with ids parsed from brace-less
// upper-case and lower-case text.
const QUuid kId = QUuid(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));

// A session with only the always-present fields set.
FocusSession minimalSession()
{
    // Sets exactly the eight fields that toJson always writes; all optional fields stay empty.
    FocusSession s;
    s.id = kId;
    s.startTime = test::localTime(2026, 3, 9, 9, 0);
    s.endTime = test::localTime(2026, 3, 9, 10, 0);
    s.activeDuration = 3000.5;
    s.maxLevel = FocusLevel::deep1;
    s.wasFragmented = false;
    s.breakTime = 120;
    s.breakCount = 2;
    return s;
}

// The primary category is optional so that tests can watch dominantCategory fall back to it or to
// nothing.
FocusSession withBreakdown(QMap<QString, double> breakdown, std::optional<AppCategory> primary = std::nullopt)
{
    FocusSession s = minimalSession();
    s.appUsageBreakdown = std::move(breakdown);
    s.primaryCategory = primary;
    return s;
}

// Invalid JSON text gives QJsonDocument a null document whose object() is empty, so a broken
// literal would show up as decoding failures.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// startTime carries .25 to check fractional seconds. maxLevel 2 is deep1 by the raw-value order
// checked below. breakTime and breakCount are absent so their defaults show.
const char *kMinimalJson = R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "startTime": 1773043200.25,
    "endTime": 1773046800, "activeDuration": 3000, "maxLevel": 2, "wasFragmented": false})";

} // namespace

TEST(FocusLevel, RawValuesNamesAndOrder)
{
    // Raw values run from 0 to 4, idle to deep3. focusLevelFromRawValue returns empty outside that
    // range, and levels compare and hash by that order, so the duplicate idle collapses in the
    // set.
    const std::pair<FocusLevel, const char *> levels[] = {
        {FocusLevel::idle, "Idle"},
        {FocusLevel::warmUp, "Warming up"},
        {FocusLevel::deep1, "Deep focus"},
        {FocusLevel::deep2, "Sustained deep focus"},
        {FocusLevel::deep3, "Extended deep focus"},
    };
    for (int raw = 0; raw < 5; ++raw) {
        EXPECT_EQ(rawValue(levels[raw].first), raw);
        EXPECT_EQ(focusLevelFromRawValue(raw), levels[raw].first);
        EXPECT_EQ(displayName(levels[raw].first), QString::fromUtf8(levels[raw].second));
    }
    EXPECT_FALSE(focusLevelFromRawValue(-1));
    EXPECT_FALSE(focusLevelFromRawValue(5));
    EXPECT_LT(FocusLevel::warmUp, FocusLevel::deep1);
    EXPECT_EQ(QSet<FocusLevel>({FocusLevel::idle, FocusLevel::deep3, FocusLevel::idle}).size(), 2);
}

TEST(FocusSessionJson, MinimalRecordWritesExactlyTheEightAlwaysPresentKeys)
{
    FocusSession s = minimalSession();
    s.id = QUuid(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    // Empty optionals write no key at all rather than null. The id is written in upper case
    // without braces, dates as seconds since 1970, and maxLevel as a JSON number.
    const QJsonObject o = s.toJson();

    QStringList keys = o.keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"activeDuration", "breakCount", "breakTime", "endTime", "id", "maxLevel", "startTime",
                                 "wasFragmented"}));
    EXPECT_EQ(o.value("id").toString(), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_DOUBLE_EQ(o.value("startTime").toDouble(), toSecondsSince1970(s.startTime));
    EXPECT_TRUE(o.value("maxLevel").isDouble());
    EXPECT_EQ(o.value("maxLevel").toInt(), 2);
    EXPECT_EQ(o.value("breakCount").toInt(), 2);
    EXPECT_FALSE(o.contains("lastSyncedAt"));
}

TEST(FocusSessionJson, FullRecordRoundTripsWithFractionalDates)
{
    FocusSession s = minimalSession();
    s.startTime = fromSecondsSince1970(1773043200.125);
    s.timeToDeep1 = 640.5;
    s.maxLevel = FocusLevel::deep3;
    s.primaryCategory = AppCategory::contentCreation;
    s.primaryApp = QStringLiteral("Figma");
    s.appUsageBreakdown = QMap<QString, double>{{"Figma", 2000.0}, {"figma.com", 1000.5}};
    s.location = QStringLiteral("Home");
    s.wasFragmented = true;
    s.detectedPlaceId = "d1";
    s.detectedPlaceName = "Café";
    s.detectedAddress = "Street 1";
    s.detectedLat = 52.5;
    s.detectedLng = 13.4;
    s.detectedCategory = "cafe";
    s.userPlaceIdOverride = "u1";
    s.userPlaceNameOverride = "Mine";
    s.userCategoryOverride = "home";
    s.finalPlaceId = "f1";
    s.finalPlaceName = "Home";
    s.finalCategory = "home";
    s.finalLat = -33.9;
    s.finalLng = 151.2;
    s.finalAddress = "Road 2";
    s.lastSyncedAt = fromSecondsSince1970(1773050000.75);

    // With all 21 optional fields set, the object has 29 keys. The primary category is written as
    // its display text, not its raw value.
    const QJsonObject o = s.toJson();
    EXPECT_EQ(o.size(), 29);
    EXPECT_EQ(o.value("primaryCategory").toString(), QStringLiteral("Content Creation"));
    EXPECT_DOUBLE_EQ(o.value("lastSyncedAt").toDouble(), 1773050000.75);

    // Through text, as the session file stores it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(o).toJson()).object();
    EXPECT_EQ(FocusSession::fromJson(reread), s);
}

TEST(FocusSessionJson, DecodesDefaultsAndIgnoresUnknownKeys)
{
    // fromJson accepts a lower-case id, ignores unknown keys, treats a null optional as absent and
    // defaults missing break fields to 0; the .25 becomes 250 ms.
    QJsonObject o = parse(kMinimalJson);
    o.insert("somethingNew", 1);
    o.insert("location", QJsonValue::Null);
    o.insert("id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");

    const FocusSession s = FocusSession::fromJson(o);
    EXPECT_EQ(s.id, kId);
    EXPECT_EQ(s.startTime, QDateTime::fromMSecsSinceEpoch(1773043200250, QTimeZone::utc()));
    EXPECT_EQ(s.breakTime, 0);
    EXPECT_EQ(s.breakCount, 0);
    EXPECT_FALSE(s.location);
    EXPECT_FALSE(s.appUsageBreakdown);
    EXPECT_EQ(s.toJson().value("id").toString(), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

    o.insert("breakTime", QJsonValue::Null);
    o.insert("breakCount", QJsonValue::Null);
    // Explicit nulls in the break fields decode like missing keys.
    EXPECT_EQ(FocusSession::fromJson(o).breakCount, 0);
}

TEST(FocusSessionJson, DecodingFailures)
{
    // Each edit must throw: a required key removed or null, a value of the wrong JSON type, a
    // maxLevel outside 0 to 4 or not whole, a category not spelled exactly as its display text, a
    // breakCount that is fractional or too large for an int, and a usage map that is not an object
    // of numbers.
    const std::pair<const char *, QJsonValue> edits[] = {
        {"id", QJsonValue(QJsonValue::Undefined)},
        {"id", QJsonValue::Null},
        {"id", "not-a-uuid"},
        {"startTime", QJsonValue(QJsonValue::Undefined)},
        {"startTime", "2026-03-09T09:00:00Z"},
        {"endTime", QJsonValue::Null},
        {"activeDuration", QJsonValue(QJsonValue::Undefined)},
        {"activeDuration", "3000"},
        {"maxLevel", QJsonValue(QJsonValue::Undefined)},
        {"maxLevel", 5},
        {"maxLevel", -1},
        {"maxLevel", 2.5},
        {"maxLevel", "2"},
        {"wasFragmented", QJsonValue(QJsonValue::Undefined)},
        {"wasFragmented", 0},
        {"primaryCategory", "content creation"},
        {"primaryCategory", 3},
        {"timeToDeep1", "600"},
        {"location", 7},
        {"finalLat", "52.5"},
        {"lastSyncedAt", "yesterday"},
        {"breakTime", "60"},
        {"breakCount", 1.5},
        {"breakCount", 3e10},
        {"appUsageBreakdown", QJsonArray()},
        {"appUsageBreakdown", QJsonObject{{"Xcode", "60"}}},
        {"appUsageBreakdown", QJsonObject{{"Xcode", QJsonValue::Null}}},
    };
    for (const auto &[key, value] : edits) {
        QJsonObject o = parse(kMinimalJson);
        // An Undefined value marks a key for removal; any other value, Null included, replaces the
        // key.
        if (value.isUndefined())
            o.remove(QString::fromLatin1(key));
        else
            o.insert(QString::fromLatin1(key), value);
        EXPECT_THROW(FocusSession::fromJson(o), json::DecodeError)
            << key << " " << value.toVariant().toString().toStdString();
    }
}

TEST(FocusSession, QualityLabel)
{
    struct Case
    {
        FocusLevel level;
        bool fragmented;
        bool reachedDeep;
        const char *expected;
    };
    // deep3 is always Peak. deep1 and deep2 are Fragmented when fragmented, otherwise Good and
    // Focused. Below deep1 the label is Good when timeToDeep1 is set and Warm Up otherwise.
    const Case cases[] = {
        {FocusLevel::deep3, true, true, "Peak"},       {FocusLevel::deep3, false, false, "Peak"},
        {FocusLevel::deep2, true, true, "Fragmented"}, {FocusLevel::deep2, false, true, "Focused"},
        {FocusLevel::deep1, true, true, "Fragmented"}, {FocusLevel::deep1, false, true, "Good"},
        {FocusLevel::warmUp, false, true, "Good"},     {FocusLevel::warmUp, false, false, "Warm Up"},
        {FocusLevel::idle, false, false, "Warm Up"},
    };
    for (const auto &c : cases) {
        FocusSession s = minimalSession();
        s.maxLevel = c.level;
        s.wasFragmented = c.fragmented;
        s.timeToDeep1 = c.reachedDeep ? std::optional<double>(300) : std::nullopt;
        EXPECT_EQ(s.qualityLabel(), QString::fromLatin1(c.expected)) << rawValue(c.level);
    }
}

TEST(FocusSession, IsSystemProcessMatchesSubstringsInAnyCase)
{
    // Matching is case-insensitive and by substring, so names that merely contain a system name
    // also match: Paddock contains dock, and CMDS contains mds.
    for (const char *name :
         {"Dock", "dock", "mdworker_shared", "mds_stores", "Spotlight", "loginwindow", "SystemUIServer",
          "NotificationCenter", "WindowServer", "Paddock Manager", "Docker Desktop", "CMDS"})
        EXPECT_TRUE(isSystemProcess(QString::fromLatin1(name))) << name;
    // Fragments shorter than a whole system name, such as md or Notification, and the empty string
    // do not match.
    for (const char *name : {"Xcode", "Finder", "Terminal", "md", "Notification", ""})
        EXPECT_FALSE(isSystemProcess(QString::fromLatin1(name))) << name;
}

TEST(FocusSessionDerived, WithoutUsageFallsBackToPrimaryCategory)
{
    // Without usage, or with an empty or all-zero breakdown, dominantCategory returns
    // primaryCategory, or nothing when that is unset, and topApps stays empty.
    FocusSession none = minimalSession();
    none.primaryCategory = AppCategory::research;
    EXPECT_EQ(none.dominantCategory(), AppCategory::research);
    EXPECT_FALSE(none.topApp(AppCategory::research));
    EXPECT_TRUE(none.topApps().empty());

    const FocusSession empty = withBreakdown({}, AppCategory::coding);
    EXPECT_EQ(empty.dominantCategory(), AppCategory::coding);
    EXPECT_TRUE(empty.topApps().empty());

    const FocusSession zeros = withBreakdown({{"Xcode", 0.0}, {"Slack", 0.0}}, AppCategory::writing);
    EXPECT_EQ(zeros.dominantCategory(), AppCategory::writing);
    EXPECT_TRUE(zeros.topApps().empty());

    EXPECT_FALSE(withBreakdown({{"Xcode", 0.0}}).dominantCategory());
}

TEST(FocusSessionDerived, DominantCategoryLeavesOutOtherAndSmallShares)
{
    struct Case
    {
        QMap<QString, double> breakdown;
        AppCategory expected;
    };
    // Seconds are totalled per category. Other and any category under 5 % of all seconds are set
    // aside before the largest is picked. In the Xcode/Terminal case, 10 of 1010 is about 1 %,
    // which leaves nothing, so the largest of the full map wins, other included. The fallback ai
    // never wins here.
    const Case cases[] = {
        // other is excluded; 40 s is under 5 % of 6040 s.
        {{{"Xcode", 1000}, {"Slack", 40}, {"Terminal", 5000}}, AppCategory::coding},
        // 5 % exactly is kept.
        {{{"Xcode", 50}, {"Terminal", 950}}, AppCategory::coding},
        // Only other: the fallback over the full map.
        {{{"Terminal", 100}, {"Calculator", 50}}, AppCategory::other},
        // Everything else is under 5 %: the largest of the full map, other included.
        {{{"Xcode", 10}, {"Terminal", 1000}}, AppCategory::other},
        // Web keys by the domain rules, names by the application rules, totals per category.
        {{{"github.com", 500}, {"Slack", 400}}, AppCategory::coding},
        {{{"docs.google.com", 300}, {"Pages", 300}, {"github.com", 500}}, AppCategory::writing},
        // A bundle-looking key is a name: "com.spotify.client" is leisure by keyword.
        {{{"com.spotify.client", 700}, {"Xcode", 600}}, AppCategory::leisure},
        // ... and is never looked up in the bundle table: this coding tool's
        // identifier names no category, so it is other and the notes lead.
        {{{"com.todesktop.230313mzl4w4u92", 700}, {"Pages", 300}}, AppCategory::writing},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withBreakdown(c.breakdown, AppCategory::ai).dominantCategory(), c.expected)
            << c.breakdown.firstKey().toStdString();
}

TEST(FocusSessionDerived, TopAppSkipsSystemProcessesAndOtherCategories)
{
    // topApp returns the key with the most seconds in the asked category and skips names that
    // match isSystemProcess. So the 900 s Dock key is dropped, and the 300 s web key beats the 100
    // s app for coding.
    const FocusSession s = withBreakdown(
        {{"Xcode", 100}, {"github.com", 300}, {"Dock Code Helper", 900}, {"Slack", 2000}, {"Terminal", 50}});
    EXPECT_EQ(s.topApp(AppCategory::coding), QStringLiteral("github.com"));
    EXPECT_EQ(s.topApp(AppCategory::communication), QStringLiteral("Slack"));
    EXPECT_EQ(s.topApp(AppCategory::other), QStringLiteral("Terminal"));
    EXPECT_FALSE(s.topApp(AppCategory::leisure));
    // A breakdown holding only system processes yields no top app for any category.
    EXPECT_FALSE(withBreakdown({{"Dock", 100}}).topApp(AppCategory::other));
}

// One session, one category for each of its keys: the primary application, whose
// name alone says Other, sorts as the category the record gives it everywhere.
TEST(FocusSessionDerived, ThePrimaryApplicationSortsAsTheRecordSaysWhereItsNameSaysOther)
{
    // The fixture's primary app has a name the rules sort as other. Because the record's
    // primaryCategory applies to it, it leads writing and is absent from other.
    const FocusSession quill = test::quillSession(test::localTime(2026, 3, 9, 9, 0));
    EXPECT_EQ(quill.dominantCategory(), AppCategory::writing);
    EXPECT_EQ(quill.topApp(AppCategory::writing), QStringLiteral("Quill"));
    EXPECT_FALSE(quill.topApp(AppCategory::other));

    struct Case
    {
        const char *key;
        std::optional<QString> primaryApp;
        std::optional<AppCategory> primaryCategory;
        AppCategory expected;
    };
    // The record's primaryCategory replaces other only for the key equal to primaryApp. A key the
    // rules sort keeps its own category, and without a primaryCategory the key stays other.
    const Case cases[] = {
        {"Quill", QStringLiteral("Quill"), AppCategory::writing, AppCategory::writing},
        // Another key whose name says Other: the record knows nothing more of it.
        {"Qwerty Zed", QStringLiteral("Quill"), AppCategory::writing, AppCategory::other},
        // A name the rules sort keeps their category.
        {"Xcode", QStringLiteral("Xcode"), AppCategory::writing, AppCategory::coding},
        {"Tamlo", QStringLiteral("Quill"), AppCategory::writing, AppCategory::tamlo},
        // No primary category: Other.
        {"Quill", QStringLiteral("Quill"), std::nullopt, AppCategory::other},
    };
    for (const Case &c : cases) {
        FocusSession s = quill;
        s.primaryApp = c.primaryApp;
        s.primaryCategory = c.primaryCategory;
        EXPECT_EQ(s.usageKeyCategory(QString::fromLatin1(c.key)), c.expected) << c.key;
    }
}

TEST(FocusSessionDerived, TopAppsAreTheThreeLargestSharesOfAllSeconds)
{
    const FocusSession s =
        withBreakdown({{"Xcode", 500}, {"Dock", 250}, {"Slack", 100}, {"Terminal", 100}, {"Safari", 50}});
    // Shares are of all 1000 seconds, system processes included, so 500 s is 50. The tie at 100
    // makes the third name order-dependent, so only its 10 is checked.
    const auto top = s.topApps();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], (AppShare{"Xcode", 50}));
    EXPECT_EQ(top[1], (AppShare{"Dock", 25})); // system processes are included here
    EXPECT_EQ(top[2].percentage, 10);

    // With two keys the list has two entries, and 10 of 40 seconds is 25.
    const auto two = withBreakdown({{"Xcode", 30}, {"Slack", 10}}).topApps();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], (AppShare{"Slack", 25}));
}
