#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tamlo;

namespace {
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

TEST(Json, RequiredAndOptionalRules)
{
    const QJsonObject o = parse(R"({"s": "x", "n": 2, "f": 2.5, "b": true, "z": null})");
    EXPECT_EQ(json::requiredString(o, QStringLiteral("s")), QStringLiteral("x"));
    EXPECT_EQ(json::requiredInteger(o, QStringLiteral("n")), 2);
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
    EXPECT_THROW(json::requiredInteger(o, QStringLiteral("f")), json::DecodeError);
}
