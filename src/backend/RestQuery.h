#pragma once

#include "backend/BackendError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>
#include <variant>

namespace tamlo {

// One value of a filter, as the text the backend compares. Identifiers go in as
// QUuid and leave as canonical upper-case text, never as text from outside; moments
// leave as ISO 8601 UTC with milliseconds and "Z".
class RestValue
{
public:
    RestValue(const QString &text)
        : m_text(text)
    {}
    RestValue(const char *text)
        : m_text(QString::fromUtf8(text))
    {}
    RestValue(const QUuid &id);
    RestValue(int number)
        : m_text(QString::number(number))
    {}
    RestValue(qint64 number)
        : m_text(QString::number(number))
    {}
    RestValue(bool flag)
        : m_text(flag ? QStringLiteral("true") : QStringLiteral("false"))
    {}
    RestValue(const QDateTime &moment);

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// "2025-01-31T08:00:00.000Z".
QString isoMillisecondsUtc(const QDateTime &moment);

// A request of the REST interface, ready to send: the client adds the address,
// "apikey" and "Authorization".
struct RestRequest
{
    QByteArray method;
    QString path;     // "/rest/v1/focus_sessions"
    QByteArray query; // percent-encoded, without "?"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

// A query of one table in the backend's REST dialect:
//
//   RestQuery("friend_requests")
//       .select("*, profiles!friend_requests_sender_profile_fkey(display_name)")
//       .eq("receiver_id", userUuid).eq("status", "pending")
//       .order("created_at", RestQuery::Order::Descending, RestQuery::Nulls::Last)
//
// Without a write it reads (GET). insert, upsert and update write; a write returns
// no rows unless select() names the columns to return. Table and column names must
// be plain identifiers; values are percent-encoded, and quoted inside in-lists, so
// no value can add a filter or change another parameter.
class RestQuery
{
public:
    enum class Order { Ascending, Descending };
    enum class Nulls { Default, First, Last };

    explicit RestQuery(const QString &table);

    // Columns and embedded rows: "*", "id, name", "alias:table!foreign_key(col, ...)".
    RestQuery &select(const QString &columns = QStringLiteral("*"));

    // One object or an array of objects.
    RestQuery &insert(const QJsonValue &rows);
    // Insert, or merge into the row that has the same key: the primary key, or the
    // columns of onConflict (a unique key).
    RestQuery &upsert(const QJsonValue &rows, const QStringList &onConflict = {});
    // Sets the values on the rows the filters match; at least one filter is needed.
    RestQuery &update(const QJsonObject &values);

    RestQuery &eq(const QString &column, const RestValue &value);
    RestQuery &in(const QString &column, const QList<RestValue> &values);
    RestQuery &gte(const QString &column, const RestValue &value);
    RestQuery &lt(const QString &column, const RestValue &value);

    RestQuery &order(const QString &column, Order direction = Order::Ascending, Nulls nulls = Nulls::Default);
    RestQuery &limit(qint64 count);

    // Exactly one row, answered as an object; no row or several fail with HTTP 406.
    RestQuery &single();

    const QString &table() const { return m_table; }

    // The request, or why it cannot be sent.
    std::variant<RestRequest, BackendError> build() const;

private:
    enum class Write { None, Insert, Upsert, Update };

    void fail(const QString &message);
    bool checkColumn(const QString &column);
    RestQuery &filter(const QString &column, const char *op, const QString &encodedValue);

    QString m_table;
    std::optional<QString> m_select;
    Write m_write = Write::None;
    QJsonValue m_body;
    QStringList m_onConflict;
    QList<std::pair<QString, QByteArray>> m_filters; // column, encoded "op.value"
    QByteArrayList m_order;
    std::optional<qint64> m_limit;
    bool m_single = false;
    std::optional<QString> m_error;
};

// Whether text is a plain identifier (letters, digits, "_", not starting with a digit).
bool isRestIdentifier(const QString &text);

// Percent-encodes a value for the query string (UTF-8; everything except letters,
// digits and -._~*,():! is encoded, "+" and "&" and "=" included).
QByteArray encodeQueryValue(const QString &text);

} // namespace tamlo
