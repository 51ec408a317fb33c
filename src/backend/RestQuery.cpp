/*
 * Turns chained RestQuery calls into a ready RestRequest for one table. Each builder call checks
 * its input and stores it, and the first problem found goes to m_error through fail without
 * stopping the chain. build then rejects combinations that cannot be sent and assembles the rest:
 * the method (GET, POST or PATCH), a percent-encoded query of select, filters, order, limit and
 * on_conflict in that order, the Accept, Prefer and Content-Type headers, and a compact JSON body.
 * build is const, so it can be called again after more calls.
 */
#include "backend/RestQuery.h"

#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace tamlo {

namespace {

constexpr char kObjectAccept[] = "application/vnd.pgrst.object+json";

// Whether a value must be quoted inside an in-list: list syntax, quotes,
// backslashes, white space, the empty text and the word null.
bool needsQuotes(const QString &text)
{
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return true;
    for (const QChar c : text) {
        if (c == u',' || c == u'(' || c == u')' || c == u'"' || c == u'\\' || c.isSpace())
            return true;
    }
    return false;
}

// Puts a backslash before each quote and backslash, then wraps the text in quotes: a"b becomes
// "a\"b".
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

// The select text without white space outside double quotes, as the service's
// clients send it.
QString compactSelect(const QString &columns)
{
    // A quote flips inQuotes before the space test, so the quote itself is kept and spaces between
    // quotes survive: "id, name" becomes "id,name".
    QString out;
    bool inQuotes = false;
    for (const QChar c : columns) {
        if (c == u'"')
            inQuotes = !inQuotes;
        if (!inQuotes && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

// An empty array passes, since the loop finds no non-object.
bool isRowsValue(const QJsonValue &rows)
{
    if (rows.isObject())
        return true;
    if (!rows.isArray())
        return false;
    for (const QJsonValue &row : rows.toArray()) {
        if (!row.isObject())
            return false;
    }
    return true;
}

// Only an object or an array gets here once build's checks have passed; any other value would be
// written as an empty array.
QByteArray json(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
}

} // namespace

RestValue::RestValue(const QUuid &id)
    : m_text(uuidString(id))
{}

RestValue::RestValue(const QDateTime &moment)
    : m_text(isoMillisecondsUtc(moment))
{}

QString isoMillisecondsUtc(const QDateTime &moment)
{
    // Converting to UTC first makes the trailing Z true: 09:00 at UTC+1 on 2025-01-31 gives
    // "2025-01-31T08:00:00.000Z".
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QByteArray RestRequest::header(const QByteArray &name) const
{
    // The first header whose name matches without regard to case wins; an absent header and an
    // empty one both give an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool isRestIdentifier(const QString &text)
{
    // Only ASCII letters, digits and "_" pass, up to 63 characters, so later toLatin1 calls on
    // names lose nothing.
    if (text.isEmpty() || text.size() > 63 || text.front().isDigit())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray encodeQueryValue(const QString &text)
{
    // Characters outside the exclude list and the unreserved set are encoded, so "a&b" becomes
    // "a%26b" and a space becomes "%20", while the parentheses and commas of an in-list stay
    // literal.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("*,():!"));
}

RestQuery::RestQuery(const QString &table)
    : m_table(table)
{
    // The query stays usable for chaining; build reports this error.
    if (!isRestIdentifier(table))
        fail(QStringLiteral("not a table name"));
}

void RestQuery::fail(const QString &message)
{
    // Keeps only the first message, so build reports the earliest mistake.
    if (!m_error)
        m_error = message;
}

bool RestQuery::checkColumn(const QString &column)
{
    if (isRestIdentifier(column))
        return true;
    fail(QStringLiteral("not a column name"));
    return false;
}

RestQuery &RestQuery::select(const QString &columns)
{
    const QString compact = compactSelect(columns);
    // Whitespace alone compacts to nothing and fails, yet the empty text is still stored; a later
    // select replaces the earlier one.
    if (compact.isEmpty())
        fail(QStringLiteral("empty select"));
    m_select = compact;
    return *this;
}

RestQuery &RestQuery::insert(const QJsonValue &rows)
{
    // A second write records the error but still overwrites the kind and body; build refuses it
    // anyway.
    if (m_write != Write::None)
        fail(QStringLiteral("more than one write"));
    if (!isRowsValue(rows))
        fail(QStringLiteral("rows must be an object or an array of objects"));
    m_write = Write::Insert;
    m_body = rows;
    return *this;
}

RestQuery &RestQuery::upsert(const QJsonValue &rows, const QStringList &onConflict)
{
    // Going through insert gives the same row and single-write checks, so upsert after insert
    // fails with "more than one write".
    insert(rows);
    m_write = Write::Upsert;
    for (const QString &column : onConflict)
        checkColumn(column);
    m_onConflict = onConflict;
    return *this;
}

RestQuery &RestQuery::update(const QJsonObject &values)
{
    if (m_write != Write::None)
        fail(QStringLiteral("more than one write"));
    if (values.isEmpty())
        fail(QStringLiteral("an update needs values"));
    m_write = Write::Update;
    m_body = values;
    return *this;
}

RestQuery &RestQuery::filter(const QString &column, const char *op, const QString &value)
{
    // The raw value is encoded here and stored as "op.value": eq("status", "pending") keeps
    // ("status", "eq.pending"). A bad column drops the filter and records the error.
    if (checkColumn(column))
        m_filters.append({column, QByteArray(op) + '.' + encodeQueryValue(value)});
    return *this;
}

RestQuery &RestQuery::eq(const QString &column, const RestValue &value)
{
    return filter(column, "eq", value.text());
}

RestQuery &RestQuery::gte(const QString &column, const RestValue &value)
{
    return filter(column, "gte", value.text());
}

RestQuery &RestQuery::lt(const QString &column, const RestValue &value)
{
    return filter(column, "lt", value.text());
}

RestQuery &RestQuery::in(const QString &column, const QList<RestValue> &values)
{
    QStringList items;
    for (const RestValue &value : values)
        items.append(needsQuotes(value.text()) ? quoted(value.text()) : value.text());
    // Values a, "x y" and null become (a,"x y","null") and then in.(a,%22x%20y%22,%22null%22)
    // after encoding; an empty list gives in.().
    return filter(column, "in", u'(' + items.join(u',') + u')');
}

RestQuery &RestQuery::order(const QString &column, Order direction, Nulls nulls)
{
    if (!checkColumn(column))
        return *this;
    // order("created_at", Descending, Last) gives created_at.desc.nullslast; build joins several
    // terms with commas in call order.
    QByteArray term = column.toLatin1() + (direction == Order::Ascending ? ".asc" : ".desc");
    if (nulls == Nulls::First)
        term += ".nullsfirst";
    else if (nulls == Nulls::Last)
        term += ".nullslast";
    m_order.append(term);
    return *this;
}

RestQuery &RestQuery::limit(qint64 count)
{
    if (count < 0)
        fail(QStringLiteral("negative limit"));
    // A negative count is stored but fails build; zero is kept and sent as limit=0, since only an
    // unset limit is left out.
    m_limit = count;
    return *this;
}

RestQuery &RestQuery::single()
{
    // Changes only the Accept header.
    m_single = true;
    return *this;
}

std::variant<RestRequest, BackendError> RestQuery::build() const
{
    // The checks run in this order, so a stored builder error outranks the combination errors
    // below.
    if (m_error)
        return BackendError::invalidRequest(*m_error);
    const bool writes = m_write != Write::None;
    if ((m_write == Write::Insert || m_write == Write::Upsert) && !m_filters.isEmpty())
        return BackendError::invalidRequest(QStringLiteral("filters on an insert"));
    // The hosted service refuses an update without a filter; so do we, before sending.
    if (m_write == Write::Update && m_filters.isEmpty())
        return BackendError::invalidRequest(QStringLiteral("an update needs a filter"));
    // Any limit, zero included, counts here.
    if (writes && (!m_order.isEmpty() || m_limit))
        return BackendError::invalidRequest(QStringLiteral("order or limit on a write"));

    RestRequest request;
    request.path = QStringLiteral("/rest/v1/") + m_table;

    QByteArrayList params;
    if (m_select)
        params.append("select=" + encodeQueryValue(*m_select));
    else if (!writes)
        params.append("select=*");
    for (const auto &[column, value] : m_filters)
        params.append(column.toLatin1() + '=' + value);
    if (!m_order.isEmpty())
        params.append("order=" + m_order.join(','));
    if (m_limit)
        params.append("limit=" + QByteArray::number(*m_limit));
    if (m_write == Write::Upsert && !m_onConflict.isEmpty())
        params.append("on_conflict=" + m_onConflict.join(u',').toLatin1());
    request.query = params.join('&');

    request.headers.append(
        {QByteArrayLiteral("Accept"), m_single ? QByteArray(kObjectAccept) : QByteArrayLiteral("application/json")});
    if (!writes) {
        request.method = "GET";
        return request;
    }

    QByteArrayList prefer;
    switch (m_write) {
    case Write::Insert:
        request.method = "POST";
        break;
    case Write::Upsert:
        request.method = "POST";
        prefer.append("resolution=merge-duplicates");
        break;
    case Write::Update:
        request.method = "PATCH";
        break;
    // Not reached, since a read returned above.
    case Write::None:
        break;
    }
    // An upsert with select sends "resolution=merge-duplicates,return=representation".
    prefer.append(m_select ? "return=representation" : "return=minimal");
    request.headers.append({QByteArrayLiteral("Prefer"), prefer.join(',')});
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = json(m_body);
    return request;
}

} // namespace tamlo
