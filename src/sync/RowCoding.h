#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <stdexcept>

namespace tamlo {

// The fields every backend row has.
namespace row_keys {
inline const QString kId = QStringLiteral("id");
inline const QString kUserId = QStringLiteral("user_id");
inline const QString kCreatedAt = QStringLiteral("created_at");
inline const QString kUpdatedAt = QStringLiteral("updated_at");
} // namespace row_keys

// How the backend rows write their dates. The rows have no date form of their own:
// the carrier decides it.
enum class DateCoding {
    // Requests to and replies from the backend: UTC text with milliseconds and no
    // zone designator, "2025-03-01T08:15:30.250".
    backend,
    // The upload queue file: a JSON number, seconds since 2001-01-01 00:00:00 UTC.
    referenceDate,
};

// A row that cannot be written: a number that is not finite or a date that is not
// valid. Rows are written synchronously, so this is thrown.
class RowEncodingError : public std::runtime_error
{
public:
    explicit RowEncodingError(const QString &message);
};

// Strict text-to-number reading in the C locale's notation: no blank before or
// after, the whole text consumed (sign, fraction, exponent, hexadecimal floating
// forms, "inf" and "nan" as the C library reads them). Nothing for anything else.
std::optional<double> parseDouble(const QString &text);

// An interval text "hours:minutes:seconds" (each piece read by parseDouble, with its
// own sign) as seconds. Never fails: a text of another shape, or one whose result is
// not finite, reads as 0 with a debug line.
double parseIntervalSeconds(const QString &text);

// "2025-03-01T08:15:30.250", in UTC.
QString backendDateText(const QDateTime &moment);
// ISO 8601 date and time with or without fractional seconds; "Z", an offset
// (+hh:mm, +hhmm or +hh) or no designator, which counts as UTC. Nothing otherwise.
std::optional<QDateTime> parseBackendDate(const QString &text);

namespace rowjson {

// Readers and writers of row fields under a date coding. Readers throw
// json::DecodeError naming the key, as every record decoder does.
QJsonValue date(const QDateTime &moment, DateCoding coding);
QDateTime requiredDate(const QJsonObject &o, const QString &key, DateCoding coding);
std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &key, DateCoding coding);

// A finite number; RowEncodingError otherwise.
QJsonValue number(double value, const QString &key);

QJsonObject numberMap(const QMap<QString, double> &map, const QString &key);
std::optional<QMap<QString, double>> optionalNumberMap(const QJsonObject &o, const QString &key);
QMap<QString, QString> requiredTextMap(const QJsonObject &o, const QString &key);

} // namespace rowjson

} // namespace tamlo
