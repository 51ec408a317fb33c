/*
 * Checks the location category enum and the CategorizedPlace JSON record. It covers each
 * category's raw value and display name in declared order, a strict parse of raw values, a round
 * trip through toJson and fromJson, and the inputs fromJson must reject with json::DecodeError.
 * Expected JSON is written as text and parsed with the local helper, so comparisons are between
 * QJsonObjects and ignore member order and whitespace.
 */
#include "location/CategorizedPlace.h"

#include "CaseName.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tamlo;

namespace {

// Returns an empty object when the text is not valid JSON or not a JSON object, so a typo in an
// expected literal makes the comparison fail instead of crashing.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(LocationCategory, RawValuesAndDisplayNamesInCaseOrder)
{
    const QStringList raw{QStringLiteral("home"),   QStringLiteral("cafe"),    QStringLiteral("cowork"),
                          QStringLiteral("office"), QStringLiteral("library"), QStringLiteral("hotel"),
                          QStringLiteral("school"), QStringLiteral("other")};
    const QStringList shown{QStringLiteral("Home"),   QStringLiteral("Café"),    QStringLiteral("Cowork"),
                            QStringLiteral("Office"), QStringLiteral("Library"), QStringLiteral("Hotel"),
                            QStringLiteral("School"), QStringLiteral("Other")};
    // Pins the count so that a category added to kAllLocationCategories without a matching entry
    // in both lists fails here, before the loop indexes past the end of raw and shown.
    ASSERT_EQ(kAllLocationCategories.size(), 8u);
    for (std::size_t i = 0; i < kAllLocationCategories.size(); ++i) {
        const LocationCategory category = kAllLocationCategories[i];
        EXPECT_EQ(rawValue(category), raw[int(i)]);
        EXPECT_EQ(displayName(category), shown[int(i)]);
        EXPECT_EQ(locationCategoryFromRawValue(raw[int(i)]), category);
    }
}

TEST(LocationCategory, AcceptsOnlyTheExactRawValues)
{
    // Other casing, surrounding spaces, the display form, an accented spelling, another word and
    // the empty string must all be refused: only the exact lowercase raw values parse.
    for (const char *text : {"Home", "HOME", " home", "home ", "café", "Café", "coffee_shop", ""})
        EXPECT_FALSE(locationCategoryFromRawValue(QString::fromUtf8(text))) << text;
}

TEST(CategorizedPlace, FullRecordRoundTrips)
{
    const CategorizedPlace place{.category = LocationCategory::cafe,
                                 .confidence = 0.785,
                                 .placeId = QStringLiteral("ChIJ123"),
                                 .name = QStringLiteral("Blue Bottle"),
                                 .types = {QStringLiteral("cafe"), QStringLiteral("food")},
                                 .distanceMeters = 20.5};
    const QJsonObject json = place.toJson();
    // The whole object is compared, so an extra member written by toJson, or a number not carried
    // exactly, fails the test.
    EXPECT_EQ(json, parse(R"({"category": "cafe", "confidence": 0.785, "placeId": "ChIJ123",
                              "name": "Blue Bottle", "types": ["cafe", "food"], "distanceMeters": 20.5})"));
    EXPECT_EQ(CategorizedPlace::fromJson(json), place);
}

TEST(CategorizedPlace, AbsentOptionalsAreLeftOut)
{
    const CategorizedPlace fallback{.category = LocationCategory::other, .confidence = 0.1};
    const QJsonObject json = fallback.toJson();
    // "types" is written even when empty, while placeId, name and distanceMeters are left out
    // instead of being written as null.
    EXPECT_EQ(json, parse(R"({"category": "other", "confidence": 0.1, "types": []})"));
    EXPECT_EQ(CategorizedPlace::fromJson(json), fallback);

    // Null reads as absent.
    EXPECT_EQ(CategorizedPlace::fromJson(parse(R"({"category": "other", "confidence": 0.1, "types": [],
                                                   "placeId": null, "name": null, "distanceMeters": null})")),
              fallback);
}

namespace {

// PrintTo makes gtest show the case name instead of the raw bytes of the struct when a
// parameterised case fails.
struct BadCase
{
    const char *name;
    const char *json;
    friend void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }
};

class CategorizedPlaceBadCases : public ::testing::TestWithParam<BadCase>
{};

} // namespace

TEST_P(CategorizedPlaceBadCases, FailsToDecode)
{
    EXPECT_THROW(CategorizedPlace::fromJson(parse(GetParam().json)), json::DecodeError);
}

// Each payload differs from a valid one in a single member: the category must be a known raw
// value, types and confidence must be present with the right JSON types, and a name, when present,
// must be a string.
INSTANTIATE_TEST_SUITE_P(
    CategorizedPlace, CategorizedPlaceBadCases,
    ::testing::Values(BadCase{"UnknownCategory", R"({"category": "park", "confidence": 0.5, "types": []})"},
                      BadCase{"DisplayNameAsCategory", R"({"category": "Cafe", "confidence": 0.5, "types": []})"},
                      BadCase{"MissingCategory", R"({"confidence": 0.5, "types": []})"},
                      BadCase{"NullCategory", R"({"category": null, "confidence": 0.5, "types": []})"},
                      BadCase{"MissingTypes", R"({"category": "cafe", "confidence": 0.5})"},
                      BadCase{"TypesNotStrings", R"({"category": "cafe", "confidence": 0.5, "types": ["cafe", 3]})"},
                      BadCase{"MissingConfidence", R"({"category": "cafe", "types": []})"},
                      BadCase{"ConfidenceAsText", R"({"category": "cafe", "confidence": "0.5", "types": []})"},
                      BadCase{"NameAsNumber", R"({"category": "cafe", "confidence": 0.5, "types": [], "name": 4})"}),
    test::CaseName());
