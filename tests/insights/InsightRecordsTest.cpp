/*
 * Checks the small insight value types. For the three-part fingerprint: its length rule, its JSON
 * form, and its equality and hashing. For DetectedPattern: its type names and the two placeholder
 * patterns the system makes. Also the raw names of the location categories. Each test runs a table
 * of inputs through the public functions and states the exact name or value expected.
 */
#include "insights/DetectedPattern.h"
#include "insights/InsightFingerprint.h"
#include "insights/InsightLocationCategory.h"

#include "platform/Json.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

// Concatenates the given number of copies of piece, to make inputs of an exact length in
// characters.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A fingerprint that differs from the others only in its pattern type.
InsightFingerprint fingerprint(const QString &patternType)
{
    return {patternType, QStringLiteral("deep_minutes"), QStringLiteral("week")};
}

// Invalid JSON, or JSON that is not an object, gives an empty object, as QJsonDocument returns for
// those.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// Each of the three fields must hold 1 to 50 grapheme clusters. Fifty joined emoji or fifty flags
// exceed 50 UTF-16 units yet pass, while 51 plain letters fail.
TEST(InsightFingerprint, FieldLengthsCountCharactersAsPeopleSeeThem)
{
    const QString family = QString::fromUtf8("👩‍👩‍👧"); // one character of five code points
    const QString accented = QString::fromUtf8("e\u0301");          // e + combining acute
    const QString flag = QString::fromUtf8("🇩🇪");
    struct Case
    {
        const char *what;
        QString field;
        bool valid;
    };
    const Case cases[] = {
        {"50 letters", repeated(QStringLiteral("a"), 50), true},
        {"51 letters", repeated(QStringLiteral("a"), 51), false},
        {"empty", QString(), false},
        {"a single blank", QStringLiteral(" "), true},
        {"50 emoji", repeated(QString::fromUtf8("😀"), 50), true},
        {"51 emoji", repeated(QString::fromUtf8("😀"), 51), false},
        {"50 joined emoji", repeated(family, 50), true},
        {"50 flags", repeated(flag, 50), true},
        {"50 accented letters", repeated(accented, 50), true},
        {"51 accented letters", repeated(accented, 51), false},
    };
    // Every case is run with the field in each of the three positions, so the rule holds for all
    // of them.
    for (const Case &c : cases) {
        EXPECT_EQ(fingerprint(c.field).isStructurallyValid(), c.valid) << c.what;
        const InsightFingerprint inMetric{QStringLiteral("x"), c.field, QStringLiteral("week")};
        EXPECT_EQ(inMetric.isStructurallyValid(), c.valid) << c.what << " as metric";
        const InsightFingerprint inScope{QStringLiteral("x"), QStringLiteral("m"), c.field};
        EXPECT_EQ(inScope.isStructurallyValid(), c.valid) << c.what << " as scope";
    }
    // A flag, a joined family and an e with a combining accent count as three characters.
    EXPECT_EQ(graphemeCount(flag + family + accented), 3);
}

TEST(InsightFingerprint, JsonFormRequiresTheThreeStringsAndIgnoresOthers)
{
    const InsightFingerprint expected = fingerprint(QStringLiteral("time_window"));
    EXPECT_EQ(InsightFingerprint::fromJson(expected.toJson()), expected);
    // QJsonObject::keys is sorted, so this checks for exactly these three names and no others.
    EXPECT_EQ(expected.toJson().keys(), (QStringList{QStringLiteral("patternType"), QStringLiteral("primaryMetric"),
                                                     QStringLiteral("timeScope")}));

    // Unknown keys are ignored on decode.
    EXPECT_EQ(
        InsightFingerprint::fromJson(parse(
            R"({"patternType": "time_window", "primaryMetric": "deep_minutes", "timeScope": "week", "extra": 1})")),
        expected);
    // A missing field throws DecodeError, and so does a field of the wrong JSON type.
    EXPECT_THROW(InsightFingerprint::fromJson(parse(R"({"patternType": "a", "primaryMetric": "b"})")),
                 json::DecodeError);
    EXPECT_THROW(InsightFingerprint::fromJson(parse(R"({"patternType": "a", "primaryMetric": "b", "timeScope": 7})")),
                 json::DecodeError);
}

TEST(InsightFingerprint, EqualAndHashedByAllThreeTexts)
{
    // Putting fingerprints in a QSet needs both equality and qHash. A change in any one text, here
    // the scope, makes two fingerprints unequal.
    QSet<InsightFingerprint> seen{fingerprint(QStringLiteral("a"))};
    EXPECT_TRUE(seen.contains(fingerprint(QStringLiteral("a"))));
    EXPECT_FALSE(seen.contains(fingerprint(QStringLiteral("b"))));
    EXPECT_NE(fingerprint(QStringLiteral("a")),
              (InsightFingerprint{QStringLiteral("a"), QStringLiteral("deep_minutes"), QStringLiteral("day")}));
}

TEST(DetectedPattern, PatternTypesRoundTripByExactCaseName)
{
    // Each of the 24 types round-trips through rawValue, which is its case name. Lookup is
    // case-sensitive, so a leading capital fails.
    ASSERT_EQ(allPatternTypes().size(), 24u);
    for (const auto type : allPatternTypes())
        EXPECT_EQ(patternTypeFromRawValue(rawValue(type)), type) << rawValue(type).toStdString();
    EXPECT_EQ(rawValue(allPatternTypes().front()), QStringLiteral("timeOfDayComparison"));
    EXPECT_EQ(patternTypeFromRawValue(QStringLiteral("comprehensive")), DetectedPattern::PatternType::comprehensive);
    EXPECT_EQ(patternTypeFromRawValue(QStringLiteral("TimeOfDayComparison")), std::nullopt);
}

TEST(DetectedPattern, TheTwoPlaceholdersMadeByTheSystem)
{
    // The placeholder for insights from an AI reply: comprehensive type, priority 10, month-one
    // tier and zeroed session-length data.
    const DetectedPattern reply = DetectedPattern::fromAiReply();
    EXPECT_EQ(reply.type, DetectedPattern::PatternType::comprehensive);
    EXPECT_EQ(reply.priority, 10);
    EXPECT_EQ(reply.tier, DetectedPattern::InsightTier::monthOne);
    ASSERT_TRUE(std::holds_alternative<SessionLengthData>(reply.data));
    const auto &length = std::get<SessionLengthData>(reply.data);
    EXPECT_EQ(length.thresholdMinutes, 0);
    EXPECT_EQ(length.shortSessions.count, 0);
    EXPECT_EQ(length.longSessions.successRate, 0.0);
    EXPECT_FALSE(length.longSessions.timeContext);

    // The placeholder for insights read from the cache: time-of-day type, priority 999, first-week
    // tier and zeroed time-comparison data.
    const DetectedPattern cached = DetectedPattern::fromCache();
    EXPECT_EQ(cached.type, DetectedPattern::PatternType::timeOfDayComparison);
    EXPECT_EQ(cached.priority, 999);
    EXPECT_EQ(cached.tier, DetectedPattern::InsightTier::week1);
    ASSERT_TRUE(std::holds_alternative<TimeComparisonData>(cached.data));
    EXPECT_EQ(std::get<TimeComparisonData>(cached.data).morning.avgDeepMinutes, 0);
}

TEST(InsightLocationCategory, RawValuesMatchExactly)
{
    // The order of allInsightLocationCategories must match this table. The raw form and the JSON
    // form are both the snake_case string, and lookup accepts only that exact form.
    const char *raws[] = {"home", "coffee_shop", "office", "library", "coworking", "other"};
    ASSERT_EQ(allInsightLocationCategories().size(), std::size(raws));
    for (size_t i = 0; i < std::size(raws); ++i) {
        EXPECT_EQ(rawValue(allInsightLocationCategories()[i]), QLatin1String(raws[i]));
        EXPECT_EQ(toJson(allInsightLocationCategories()[i]), QJsonValue(QLatin1String(raws[i])));
    }
    EXPECT_EQ(insightLocationCategoryFromRawValue(QStringLiteral("coffee_shop")), InsightLocationCategory::coffeeShop);
    EXPECT_EQ(insightLocationCategoryFromRawValue(QStringLiteral("coffeeShop")), std::nullopt);
    EXPECT_EQ(insightLocationCategoryFromRawValue(QStringLiteral("Home")), std::nullopt);
}
