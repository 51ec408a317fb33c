/*
 * Checks parseBackendTimestamp against timestamp texts, and the json helpers that read such texts
 * out of an object. Each case pairs a string with the expected UTC moment, or with none when the
 * text must be rejected.
 */
#include "backend/BackendTimestamp.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tamlo;

TEST(BackendTimestamp, ReadsTheFormsTheBackendWrites)
{
    const QDateTime ten(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());
    struct Case
    {
        const char *text;
        std::optional<QDateTime> moment;
    };
    // Offsets are applied to reach UTC, so 11:30 at +01:30 and 05:00 at -05 both equal ten. Text
    // without an offset is read as UTC, and fractions are kept to milliseconds. A bare date, an
    // impossible day or hour, an offset of 24 hours and leading space are all refused.
    const Case cases[] = {
        {"2026-03-01T10:00:00+00:00", ten},
        {"2026-03-01T10:00:00.123456+00:00", ten.addMSecs(123)},
        {"2026-03-01T10:00:00.5Z", ten.addMSecs(500)},
        {"2026-03-01 10:00:00Z", ten},
        {"2026-03-01T10:00:00", ten},
        {"2026-03-01T11:30:00+01:30", ten},
        {"2026-03-01T11:00:00+0100", ten},
        {"2026-03-01T05:00:00-05", ten},
        {"2026-03-01", std::nullopt},
        {"2026-02-30T10:00:00Z", std::nullopt},
        {"2026-03-01T25:00:00Z", std::nullopt},
        {"2026-03-01T10:00:00+24:00", std::nullopt},
        {" 2026-03-01T10:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseBackendTimestamp(QString::fromLatin1(c.text)), c.moment) << c.text;
}

TEST(BackendTimestamp, JsonReadersFailLikeAWrongType)
{
    const QJsonObject o{{QStringLiteral("at"), QStringLiteral("2026-03-01T10:00:00Z")},
                        {QStringLiteral("bad"), QStringLiteral("soon")},
                        {QStringLiteral("none"), QJsonValue::Null}};
    // requiredTimestamp throws DecodeError for unparsable text and for null, as it would for a
    // wrong type. optionalTimestamp gives none for null or a missing key but still throws on
    // unparsable text.
    EXPECT_EQ(json::requiredTimestamp(o, QStringLiteral("at")),
              QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc()));
    EXPECT_THROW(json::requiredTimestamp(o, QStringLiteral("bad")), json::DecodeError);
    EXPECT_THROW(json::requiredTimestamp(o, QStringLiteral("none")), json::DecodeError);
    EXPECT_FALSE(json::optionalTimestamp(o, QStringLiteral("none")));
    EXPECT_FALSE(json::optionalTimestamp(o, QStringLiteral("missing")));
    EXPECT_THROW(json::optionalTimestamp(o, QStringLiteral("bad")), json::DecodeError);
}
