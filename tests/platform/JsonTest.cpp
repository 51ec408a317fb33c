/*
 * Tests the JSON decoding helpers: required and optional getters for single members, decodeRows
 * for an array of records, and decodeObjectMap for an object of records keyed by name. Failures
 * surface as json::DecodeError, and a single bad record fails the whole list or map.
 */
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tamlo;

namespace {
QJsonObject parse(const char *text)
{
    // Text that isn't a JSON object gives an empty object.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

TEST(Json, RequiredAndOptionalRules)
{
    const QJsonObject o = parse(R"({"s": "x", "n": 2, "f": 2.5, "b": true, "z": null})");
    EXPECT_EQ(json::requiredString(o, QStringLiteral("s")), QStringLiteral("x"));
    EXPECT_EQ(json::requiredInteger(o, QStringLiteral("n")), 2);
    // requiredDouble accepts an integer member.
    EXPECT_DOUBLE_EQ(json::requiredDouble(o, QStringLiteral("n")), 2.0);
    EXPECT_TRUE(json::requiredBool(o, QStringLiteral("b")));

    // Missing and null are absent for optionals and failures for required keys.
    EXPECT_FALSE(json::optionalString(o, QStringLiteral("missing")));
    EXPECT_FALSE(json::optionalString(o, QStringLiteral("z")));
    EXPECT_THROW(json::requiredString(o, QStringLiteral("missing")), json::DecodeError);
    EXPECT_THROW(json::requiredString(o, QStringLiteral("z")), json::DecodeError);

    // A wrong type fails in both.
    EXPECT_THROW(json::optionalString(o, QStringLiteral("n")), json::DecodeError);
    EXPECT_THROW(json::requiredBool(o, QStringLiteral("s")), json::DecodeError);
    // requiredInteger refuses 2.5 instead of truncating it.
    EXPECT_THROW(json::requiredInteger(o, QStringLiteral("f")), json::DecodeError);
}

namespace {

// A record of one field, as the row and file decoders read them.
struct Named
{
    QString name;
    // A missing or non-string name throws, and the list and map decoders must pass that on.
    static Named fromJson(const QJsonObject &o) { return {json::requiredString(o, QStringLiteral("name"))}; }
    bool operator==(const Named &) const = default;
};

} // namespace

TEST(Json, RowListsAreArraysOfRecordsAndFailAsAWhole)
{
    const QJsonValue good = QJsonDocument::fromJson(R"([{"name": "a"}, {"name": "b"}])").array();
    EXPECT_EQ(json::decodeRows<Named>(good, QStringLiteral("reply")), (QList<Named>{{"a"}, {"b"}}));
    EXPECT_TRUE(json::decodeRows<Named>(QJsonArray(), QStringLiteral("reply")).isEmpty());

    // Each case pairs input text with a substring of the expected message. The first two show the
    // context label "reply" placed before the reason.
    const struct
    {
        const char *text;
        const char *message;
    } failures[] = {
        {R"({"name": "a"})", "reply: not an array"},
        {R"([{"name": "a"}, 5])", "reply: a row: not an object"},
        {R"([{"name": "a"}, {"name": 5}])", "\"name\""},
    };
    for (const auto &row : failures) {
        SCOPED_TRACE(row.text);
        const QJsonDocument document = QJsonDocument::fromJson(row.text);
        // fromJson gives either an array or an object document. Each is wrapped as a value so that
        // decodeRows also sees the non-array case.
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        try {
            json::decodeRows<Named>(value, QStringLiteral("reply"));
            // Reached only if nothing threw.
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodeError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(row.message))) << error.message().toStdString();
        }
    }
}

TEST(Json, ObjectMapsAreObjectsOfRecordsAndFailAsAWhole)
{
    const QHash<QString, Named> map = json::decodeObjectMap<Named>(R"({"k1": {"name": "a"}, "k2": {"name": "b"}})");
    EXPECT_EQ(map, (QHash<QString, Named>{{"k1", {"a"}}, {"k2", {"b"}}}));
    EXPECT_TRUE(json::decodeObjectMap<Named>("{}").isEmpty());

    // Empty text, truncated text, an array root, a non-object value and a record with a
    // wrong-typed name each throw.
    for (const char *text : {"", "{", "[]", R"({"k1": 5})", R"({"k1": {"name": 5}})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(json::decodeObjectMap<Named>(text), json::DecodeError);
    }
}
