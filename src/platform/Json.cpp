/*
 * Strict JSON field readers that turn a missing, null or wrongly typed value into a
 * json::DecodeError naming the key. Required readers go through presentValue, which refuses
 * missing and null alike. Optional readers go through readOptional, which treats both as absent
 * but still fails on a wrong type. Dates are read and written as double seconds since 1970, and
 * parseObject turns raw bytes into the top-level object.
 */
#include "platform/Json.h"

#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QJsonDocument>

#include <cmath>

namespace tamlo::json {

namespace {

[[noreturn]] void fail(const QString &key, const char *what)
{
    // Messages take the form "\"createdAt\": missing", with the key in quotes followed by the
    // problem.
    throw DecodeError(QStringLiteral("\"%1\": %2").arg(key, QLatin1String(what)));
}

QJsonValue presentValue(const QJsonObject &o, const QString &key)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd())
        fail(key, "missing");
    // A required key written as null fails just as a missing one does, but with its own message.
    if (it->isNull())
        fail(key, "null");
    return *it;
}

// Nothing for a missing key or null; the value otherwise.
std::optional<QJsonValue> optionalValue(const QJsonObject &o, const QString &key)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

QString toString(const QJsonValue &v, const QString &key)
{
    if (!v.isString())
        fail(key, "not a string");
    return v.toString();
}

double toDouble(const QJsonValue &v, const QString &key)
{
    if (!v.isDouble())
        fail(key, "not a number");
    return v.toDouble();
}

qint64 toInteger(const QJsonValue &v, const QString &key)
{
    // Only whole numbers within the qint64 range pass: 3.0 gives 3, while 3.5 fails.
    const auto n = asInteger(v);
    if (!n)
        fail(key, "not a whole number");
    return *n;
}

bool toBool(const QJsonValue &v, const QString &key)
{
    if (!v.isBool())
        fail(key, "not a Boolean");
    return v.toBool();
}

QUuid toUuid(const QJsonValue &v, const QString &key)
{
    // The string check runs first, so a number here fails as "not a string" rather than "not a
    // UUID".
    const auto uuid = parseUuid(toString(v, key));
    if (!uuid)
        fail(key, "not a UUID");
    return *uuid;
}

QJsonObject toObject(const QJsonValue &v, const QString &key)
{
    if (!v.isObject())
        fail(key, "not an object");
    return v.toObject();
}

QJsonArray toArray(const QJsonValue &v, const QString &key)
{
    if (!v.isArray())
        fail(key, "not an array");
    return v.toArray();
}

template <typename T, typename Convert>
std::optional<T> readOptional(const QJsonObject &o, const QString &key, Convert convert)
{
    const auto v = optionalValue(o, key);
    if (!v)
        return std::nullopt;
    // Only a present key of the wrong type throws: "x": "5" read with optionalDouble fails, while
    // "x": null gives nothing.
    return convert(*v, key);
}

} // namespace

DecodeError::DecodeError(const QString &message)
    : std::runtime_error(message.toStdString())
{}

std::optional<qint64> asInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The bounds are −2^63 and 2^63, the qint64 range. −2^63 fits and is accepted; 2^63 does not
    // fit and is excluded.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return std::nullopt;
    // The cast is exact because d is whole and within range.
    return qint64(d);
}

QString requiredString(const QJsonObject &o, const QString &key)
{
    return toString(presentValue(o, key), key);
}
double requiredDouble(const QJsonObject &o, const QString &key)
{
    return toDouble(presentValue(o, key), key);
}
qint64 requiredInteger(const QJsonObject &o, const QString &key)
{
    return toInteger(presentValue(o, key), key);
}
bool requiredBool(const QJsonObject &o, const QString &key)
{
    return toBool(presentValue(o, key), key);
}
QUuid requiredUuid(const QJsonObject &o, const QString &key)
{
    return toUuid(presentValue(o, key), key);
}
QJsonObject requiredObject(const QJsonObject &o, const QString &key)
{
    return toObject(presentValue(o, key), key);
}
QJsonArray requiredArray(const QJsonObject &o, const QString &key)
{
    return toArray(presentValue(o, key), key);
}

std::optional<QString> optionalString(const QJsonObject &o, const QString &key)
{
    return readOptional<QString>(o, key, toString);
}
std::optional<double> optionalDouble(const QJsonObject &o, const QString &key)
{
    return readOptional<double>(o, key, toDouble);
}
std::optional<qint64> optionalInteger(const QJsonObject &o, const QString &key)
{
    return readOptional<qint64>(o, key, toInteger);
}
std::optional<bool> optionalBool(const QJsonObject &o, const QString &key)
{
    return readOptional<bool>(o, key, toBool);
}
std::optional<QUuid> optionalUuid(const QJsonObject &o, const QString &key)
{
    return readOptional<QUuid>(o, key, toUuid);
}
std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key)
{
    return readOptional<QJsonObject>(o, key, toObject);
}
std::optional<QJsonArray> optionalArray(const QJsonObject &o, const QString &key)
{
    return readOptional<QJsonArray>(o, key, toArray);
}

QDateTime requiredDate1970(const QJsonObject &o, const QString &key)
{
    // Fractional seconds are allowed; fromSecondsSince1970 rounds them to the millisecond in UTC.
    return fromSecondsSince1970(requiredDouble(o, key));
}

std::optional<QDateTime> optionalDate1970(const QJsonObject &o, const QString &key)
{
    const auto seconds = optionalDouble(o, key);
    if (!seconds)
        return std::nullopt;
    return fromSecondsSince1970(*seconds);
}

QJsonValue date1970(const QDateTime &moment)
{
    return toSecondsSince1970(moment);
}

QJsonObject asObject(const QJsonValue &value, const QString &what)
{
    // The what argument names the value in the message, as in "session: not an object".
    if (!value.isObject())
        throw DecodeError(what + QStringLiteral(": not an object"));
    return value.toObject();
}

QJsonObject parseObject(const QByteArray &data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // Malformed text throws with Qt's parse error message, which names no key.
    if (parseError.error != QJsonParseError::NoError)
        throw DecodeError(parseError.errorString());
    // Valid JSON whose top level is an array or a scalar is refused as well.
    if (!document.isObject())
        throw DecodeError(QStringLiteral("not an object"));
    return document.object();
}

} // namespace tamlo::json
