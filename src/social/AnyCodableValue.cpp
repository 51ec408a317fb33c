/*
 * Converts payload scalars, and whole payload maps, between JSON and AnyCodableValue.
 */
#include "social/AnyCodableValue.h"

#include "platform/Json.h"

#include <QJsonObject>

namespace tamlo {

AnyCodableValue AnyCodableValue::fromJson(const QJsonValue &json)
{
    // isDouble() is true for every JSON number, so the whole-number test must come first: 3
    // becomes a qint64 and 3.5 a double.
    if (const auto whole = json::asInteger(json))
        return AnyCodableValue(*whole);
    if (json.isDouble())
        return AnyCodableValue(json.toDouble());
    if (json.isBool())
        return AnyCodableValue(json.toBool());
    if (json.isString())
        return AnyCodableValue(json.toString());
    return AnyCodableValue();
}

QJsonValue AnyCodableValue::toJson() const
{
    return std::visit(
        [](const auto &v) -> QJsonValue {
            using T = std::decay_t<decltype(v)>;
            // Null needs its own branch because std::nullptr_t is not a type QJsonValue is built
            // from. Every other alternative converts directly.
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return QJsonValue(QJsonValue::Null);
            else
                return QJsonValue(v);
        },
        value);
}

FeedPayload feedPayloadFromJson(const QJsonObject &object)
{
    FeedPayload payload;
    // Every key is kept. A nested array or object under a key becomes null instead of being
    // dropped.
    for (auto it = object.begin(); it != object.end(); ++it)
        payload.insert(it.key(), AnyCodableValue::fromJson(it.value()));
    return payload;
}

QJsonObject toJson(const FeedPayload &payload)
{
    QJsonObject object;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        object.insert(it.key(), it.value().toJson());
    return object;
}

} // namespace tamlo
