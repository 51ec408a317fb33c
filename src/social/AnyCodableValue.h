#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <cstddef>
#include <variant>

namespace tamlo {

// One JSON scalar of a feed event's payload: a text, a whole number, a floating-point
// number, a Boolean or null. Equal when the same case holds equal contents.
struct AnyCodableValue
{
    std::variant<std::nullptr_t, QString, qint64, double, bool> value = nullptr;

    AnyCodableValue() = default;
    AnyCodableValue(std::nullptr_t) {}
    AnyCodableValue(const QString &text)
        : value(text)
    {}
    AnyCodableValue(const char *text)
        : value(QString::fromUtf8(text))
    {}
    AnyCodableValue(qint64 number)
        : value(number)
    {}
    AnyCodableValue(int number)
        : value(qint64(number))
    {}
    AnyCodableValue(double number)
        : value(number)
    {}
    AnyCodableValue(bool flag)
        : value(flag)
    {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }

    // Tries, in this order, a whole number, a floating-point number, a Boolean and a
    // text; anything else (an array, an object, null) is null. Never fails.
    static AnyCodableValue fromJson(const QJsonValue &json);
    // The case's plain JSON value (null for null).
    QJsonValue toJson() const;

    friend bool operator==(const AnyCodableValue &, const AnyCodableValue &) = default;
};

// The facts of a feed event, by key.
using FeedPayload = QMap<QString, AnyCodableValue>;

FeedPayload feedPayloadFromJson(const QJsonObject &object);
QJsonObject toJson(const FeedPayload &payload);

} // namespace tamlo
