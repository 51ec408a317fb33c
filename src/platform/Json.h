#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <stdexcept>

namespace tamlo::json {

// Strict reading of JSON objects, shared by every record with a JSON form:
//  - required(): the key must be present, not null and of the right type;
//  - optional(): a missing key or null gives nothing, a wrong type fails.
// Failures throw DecodeError naming the key, so a record decoder reads like its
// field list and fails as a whole.
class DecodeError : public std::runtime_error
{
public:
    explicit DecodeError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

QString requiredString(const QJsonObject &o, const QString &key);
double requiredDouble(const QJsonObject &o, const QString &key);
qint64 requiredInteger(const QJsonObject &o, const QString &key);
bool requiredBool(const QJsonObject &o, const QString &key);
QUuid requiredUuid(const QJsonObject &o, const QString &key);
QJsonObject requiredObject(const QJsonObject &o, const QString &key);
QJsonArray requiredArray(const QJsonObject &o, const QString &key);

std::optional<QString> optionalString(const QJsonObject &o, const QString &key);
std::optional<double> optionalDouble(const QJsonObject &o, const QString &key);
std::optional<qint64> optionalInteger(const QJsonObject &o, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &o, const QString &key);
std::optional<QUuid> optionalUuid(const QJsonObject &o, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &o, const QString &key);

// A whole number: a JSON number without a fractional part that fits 64 bits.
std::optional<qint64> asInteger(const QJsonValue &value);

// Writes value under key only when present (absent optionals are left out, never null).
template <typename T> void putOptional(QJsonObject &o, const QString &key, const std::optional<T> &value)
{
    if (value)
        o.insert(key, *value);
}

// Dates as seconds since 1970-01-01 UTC with fraction (the session files' form).
QDateTime requiredDate1970(const QJsonObject &o, const QString &key);
std::optional<QDateTime> optionalDate1970(const QJsonObject &o, const QString &key);
QJsonValue date1970(const QDateTime &moment);

// A value that must be an object; what names it in the error.
QJsonObject asObject(const QJsonValue &value, const QString &what);

// A list of records: the value must be an array of objects, each read by
// Row::fromJson. Fails as a whole; what names the list in the error.
template <typename Row> QList<Row> decodeRows(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        throw DecodeError(QStringLiteral("%1: not an array").arg(what));
    QList<Row> rows;
    const QJsonArray array = value.toArray();
    for (const auto &row : array)
        rows.append(Row::fromJson(asObject(row, what + QStringLiteral(": a row"))));
    return rows;
}

// A JSON document whose top level is an object.
QJsonObject parseObject(const QByteArray &data);

// A file that maps keys to records: an object of objects, each read by
// Record::fromJson. Fails as a whole.
template <typename Record> QHash<QString, Record> decodeObjectMap(const QByteArray &data)
{
    const QJsonObject root = parseObject(data);
    QHash<QString, Record> records;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it)
        records.insert(it.key(), Record::fromJson(asObject(it.value(), QStringLiteral("\"%1\"").arg(it.key()))));
    return records;
}

} // namespace tamlo::json
