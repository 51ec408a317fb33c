// The REST half of the backend double: tables, filters, embedding, writes, row-level
// security and remote procedures, answering as PostgREST does.
#include "BackendDouble.h"

#include "platform/Uuid.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace tamlo::test {

// One parsed entry of a select parameter: a star, a plain column whose key may be an alias, or an
// embedded table whose children are rendered against the related rows.
struct BackendDouble::SelectItem
{
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    QString key;  // the output key: alias, else the name
    QString name; // column or embedded table
    QString hint; // foreign key of an embedding
    // Filled only for Embed: the nested select list applied to each related row.
    QList<SelectItem> children;
};

namespace {

// A PostgREST error answer, thrown from deep in the engine and answered by rest().
struct RestError
{
    // The full answer, status and JSON body, that rest() returns in place of a normal response.
    HttpResponse response;
};

// Declared ahead with its defaults so the helpers below can call it. It always throws RestError,
// which is why callers need no return after it.
[[noreturn]] void fail(int status, const QString &code, const QString &message,
                       const QJsonValue &details = QJsonValue::Null, const QJsonValue &hint = QJsonValue::Null);

QJsonObject pgError(const QString &code, const QString &message, const QJsonValue &details, const QJsonValue &hint)
{
    return {{QStringLiteral("code"), code},
            {QStringLiteral("message"), message},
            {QStringLiteral("details"), details},
            {QStringLiteral("hint"), hint}};
}

// A letter or underscore followed by letters, digits or underscores, ASCII only: "due_at" passes,
// while "2x" and "a-b" fail.
bool isIdentifier(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(text).hasMatch();
}

// A missing key counts the same as a JSON null, so an absent column behaves like a NULL one in
// filters, ordering and rendering.
bool isNull(const QJsonValue &v)
{
    return v.isNull() || v.isUndefined();
}

// Accepts a date, then T or a space, hours and minutes with optional seconds, an optional fraction
// and an optional zone. It rewrites these into a form Qt's ISO parser with milliseconds can read.
// The fraction is padded or cut to three digits (".5" gives ".500", ".123456" gives ".123"), and a
// missing zone means UTC. Text that fails the pattern or Qt's parse yields nullopt.
std::optional<QDateTime> parseTimestamp(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}:\\d{2}(?::\\d{2})?)(?:\\.(\\d+))?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString normal = m.captured(1) + u'T' + m.captured(2);
    if (m.capturedLength(3) > 0)
        normal += u'.' + QString(m.captured(3) + QStringLiteral("000")).left(3);
    normal += m.captured(4).isEmpty() ? QStringLiteral("Z") : m.captured(4);
    const QDateTime moment = QDateTime::fromString(normal, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

// A three-way comparison built from operator< alone, giving -1, 0 or 1.
template <typename T> int order3(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares a stored value with the text of a filter as Postgres would after casting
// the text to the column's type; nothing for NULL.
std::optional<int> compareWithText(const QJsonValue &value, const QString &text)
{
    // NULL compares with nothing, so every comparing operator treats a NULL row value as not
    // matching.
    if (isNull(value))
        return std::nullopt;
    // The stored value's JSON type decides how the text is cast. Booleans accept true, false, t or
    // f in any case, with false ordered before true, and any other text fails 22P02 as a bad cast
    // would.
    if (value.isBool()) {
        const QString t = text.toLower();
        if (t != u"true" && t != u"false" && t != u"t" && t != u"f")
            fail(400, QStringLiteral("22P02"),
                 QStringLiteral("invalid input syntax for type boolean: \"%1\"").arg(text));
        return order3(int(value.toBool()), int(t.startsWith(u't')));
    }
    if (value.isDouble()) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            fail(400, QStringLiteral("22P02"),
                 QStringLiteral("invalid input syntax for type numeric: \"%1\"").arg(text));
        return order3(value.toDouble(), d);
    }
    // A stored string that parses as a UUID forces the filter text to be a UUID too, and both are
    // compared in lowercase canonical form, so case differences still match. One that parses as a
    // timestamp compares by milliseconds since epoch, so 10:00 at +02:00 equals 08:00Z on the same
    // day. Any other string compares as text by UTF-16 code units.
    if (value.isString()) {
        const QString s = value.toString();
        if (const auto id = parseUuid(s)) {
            const auto other = parseUuid(text);
            if (!other)
                fail(400, QStringLiteral("22P02"),
                     QStringLiteral("invalid input syntax for type uuid: \"%1\"").arg(text));
            return order3(uuidStringLower(*id), uuidStringLower(*other));
        }
        if (const auto moment = parseTimestamp(s)) {
            const auto other = parseTimestamp(text);
            if (!other)
                fail(400, QStringLiteral("22007"),
                     QStringLiteral("invalid input syntax for type timestamp with time zone: \"%1\"").arg(text));
            return order3(moment->toMSecsSinceEpoch(), other->toMSecsSinceEpoch());
        }
        return order3(s, text);
    }
    // Objects and arrays have no comparison here and fail 42883.
    fail(400, QStringLiteral("42883"), QStringLiteral("operator does not exist for a json column"));
}

// Orders two stored values (both not NULL).
int compareValues(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return order3(a.toDouble(), b.toDouble());
    if (a.isBool() && b.isBool())
        return order3(int(a.toBool()), int(b.toBool()));
    // The UUID order applies only when both parse as UUIDs, and the timestamp order only when both
    // parse as timestamps. A UUID against plain text falls back to text order.
    if (a.isString() && b.isString()) {
        const auto ua = parseUuid(a.toString()), ub = parseUuid(b.toString());
        if (ua && ub)
            return order3(uuidStringLower(*ua), uuidStringLower(*ub));
        const auto ta = parseTimestamp(a.toString()), tb = parseTimestamp(b.toString());
        if (ta && tb)
            return order3(ta->toMSecsSinceEpoch(), tb->toMSecsSinceEpoch());
        return order3(a.toString(), b.toString());
    }
    // Values of different JSON types, and objects or arrays, compare as equal, so the stable sort
    // in restRead leaves such rows in their existing order.
    return 0;
}

// Equality of key values: identifiers compare as UUIDs; NULL equals nothing.
bool sameKey(const QJsonValue &a, const QJsonValue &b)
{
    // Two NULL keys are not equal, so a row with a NULL owner never matches a subject and NULL key
    // columns never conflict.
    if (isNull(a) || isNull(b))
        return false;
    if (a.isString() && b.isString()) {
        const auto ua = parseUuid(a.toString()), ub = parseUuid(b.toString());
        if (ua && ub)
            return *ua == *ub;
    }
    // Otherwise plain JSON equality applies, so the number 1 and the string "1" are different
    // keys.
    return a == b;
}

// The items of an in-list "(a,b,"c,d")": quotes group, backslash escapes.
QStringList parseInList(const QString &operand, const QString &raw)
{
    // Both outer parentheses are required; "a,b" without them fails PGRST100.
    if (!operand.startsWith(u'(') || !operand.endsWith(u')'))
        fail(400, QStringLiteral("PGRST100"),
             QStringLiteral("\"failed to parse filter (%1)\" (line 1, column 4)").arg(raw));
    const QString inner = operand.mid(1, operand.size() - 2);
    QStringList items;
    // "()" gives an empty list, which no row matches.
    if (inner.isEmpty())
        return items;
    QString current;
    // quoted is true while inside a quoted item. wasQuoted marks that the current item was quoted,
    // so only a comma may follow its closing quote. Example: (1,"x,y",z) yields "1", "x,y" and
    // "z".
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (quoted) {
            // A backslash escapes only inside quotes; outside them it is kept as an ordinary
            // character.
            if (c == u'\\' && i + 1 < inner.size())
                current += inner.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                current += c;
            continue;
        }
        // A quote opens an item only at its very start. A quote after other unquoted characters,
        // as in a"b, is kept as text.
        if (c == u'"' && current.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            items.append(current);
            current.clear();
            wasQuoted = false;
        } else if (c == u'(' || c == u')' || wasQuoted) {
            fail(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(raw));
        } else {
            current += c;
        }
    }
    // An unterminated quote fails.
    if (quoted)
        fail(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(raw));
    // The last item is appended after the loop, so "(a,)" yields "a" and an empty string.
    items.append(current);
    return items;
}

// One query filter: its column, operator and operand text, the parsed items for "in", and whether
// "not." came first. matching applies all of a request's filters together.
struct Filter
{
    QString column;
    QString op;
    QString operand;
    QStringList list;
    bool negated = false;

    // Negation flips the whole test result, including the false that a NULL value gives for
    // comparing operators, so not.eq.5 matches a row whose column is NULL.
    bool matches(const QJsonObject &row) const
    {
        const bool result = test(row.value(column));
        return negated ? !result : result;
    }

    bool test(const QJsonValue &value) const
    {
        // is.null and is.unknown both match a NULL or missing value. is.true and is.false match
        // only a JSON boolean of that value; matching rejects any other operand.
        if (op == u"is") {
            if (operand == u"null")
                return isNull(value);
            if (operand == u"unknown")
                return isNull(value);
            return value.isBool() && value.toBool() == (operand == u"true");
        }
        // A row passes when any item compares equal. An empty list or a NULL value never matches,
        // and an item of the wrong type still fails the request.
        if (op == u"in") {
            for (const QString &item : list) {
                const auto c = compareWithText(value, item);
                if (c && *c == 0)
                    return true;
            }
            return false;
        }
        const auto c = compareWithText(value, operand);
        if (!c)
            return false;
        if (op == u"eq")
            return *c == 0;
        if (op == u"neq")
            return *c != 0;
        if (op == u"gt")
            return *c > 0;
        if (op == u"gte")
            return *c >= 0;
        if (op == u"lt")
            return *c < 0;
        // matching admits only the eight operators, so anything that reaches here is lte.
        return *c <= 0; // lte
    }
};

// Query keys that shape the answer instead of filtering rows. matching skips them, and restInsert
// accepts no others.
const QStringList kReserved = {QStringLiteral("select"), QStringLiteral("order"), QStringLiteral("limit"),
                               QStringLiteral("offset"), QStringLiteral("on_conflict")};

struct Prefer
{
    // True only for return=representation; minimal and headers-only leave it false.
    bool representation = false;
    QString resolution; // empty, "merge-duplicates" or "ignore-duplicates"
};

// Reads every Prefer header and splits it on commas, with later tokens overriding earlier ones.
// Keys other than return and resolution are ignored, but an unknown value for either fails
// PGRST122. For example, "return=representation, resolution=merge-duplicates" sets both fields.
Prefer parsePrefer(const HttpRequest &request)
{
    Prefer prefer;
    for (const auto &[name, value] : request.headers) {
        if (name.compare("Prefer", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &token : value.split(',')) {
            const QString t = QString::fromLatin1(token.trimmed());
            const QString key = t.section(u'=', 0, 0), val = t.section(u'=', 1);
            if (key == u"return") {
                if (val != u"minimal" && val != u"representation" && val != u"headers-only")
                    fail(400, QStringLiteral("PGRST122"), QStringLiteral("Invalid preferences given: ") + t);
                prefer.representation = val == u"representation";
            } else if (key == u"resolution") {
                if (val != u"merge-duplicates" && val != u"ignore-duplicates")
                    fail(400, QStringLiteral("PGRST122"), QStringLiteral("Invalid preferences given: ") + t);
                prefer.resolution = val;
            }
        }
    }
    return prefer;
}

// Whether the caller asked for one object instead of an array.
bool wantsObject(const HttpRequest &request)
{
    // With no Accept header the answer is an array.
    const QByteArray accept = request.header("Accept");
    if (accept.isEmpty())
        return false;
    bool object = false;
    for (const QByteArray &part : accept.split(',')) {
        const QByteArray type = part.split(';').front().trimmed();
        if (type == "application/vnd.pgrst.object+json")
            object = true;
        else if (type != "application/json" && type != "*/*")
            fail(406, QStringLiteral("PGRST107"),
                 QStringLiteral("None of these media types are available: ") + QString::fromLatin1(accept));
    }
    return object;
}

void requireJson(const HttpRequest &request)
{
    // A prefix match, so "application/json; charset=utf-8" passes, while a missing header fails
    // 415.
    if (!request.header("Content-Type").startsWith("application/json"))
        fail(415, QStringLiteral("PGRST107"),
             QStringLiteral("Content-Type not acceptable: ") + QString::fromLatin1(request.header("Content-Type")));
}

[[noreturn]] void fail(int status, const QString &code, const QString &message, const QJsonValue &details,
                       const QJsonValue &hint)
{
    throw RestError{HttpResponse::json(status, pgError(code, message, details, hint))};
}

} // namespace

// --- Set-up

void BackendDouble::addTable(const QString &name)
{
    addTable(name, TableSpec());
}

void BackendDouble::addTable(const QString &name, TableSpec spec)
{
    // The table starts empty, and adding a name again replaces the old table together with its
    // rows.
    m_tables.insert(name, Table{std::move(spec), {}, {}});
}

void BackendDouble::addForeignKey(const QString &name, const QString &table, const QString &column,
                                  const QString &referencedTable, const QString &referencedColumn)
{
    // Only records the key. render later finds it by table pair and name, and neither table is
    // checked here.
    m_foreignKeys.append({name, table, column, referencedTable, referencedColumn});
}

void BackendDouble::setOwnerScoped(const QString &table, const QString &ownerColumn)
{
    // The policy ignores the access kind. A row can be read, inserted or updated only by a
    // signed-in subject equal to its owner column (UUIDs compared without regard to case), so
    // anonymous callers see no rows of the table.
    setPolicy(table, [ownerColumn](Access, const QJsonObject &row, const QString &subject) {
        return !subject.isEmpty() && sameKey(row.value(ownerColumn), subject);
    });
}

void BackendDouble::setPolicy(const QString &table, Policy policy)
{
    // operator[] creates the table if it was never added, which also makes it reachable through
    // rest().
    m_tables[table].policy = std::move(policy);
}

QJsonArray BackendDouble::rows(const QString &table) const
{
    QJsonArray out;
    // An unknown table gives an empty array.
    for (const QJsonObject &row : m_tables.value(table).rows)
        out.append(row);
    return out;
}

// Appends the rows as given, bypassing defaults, onWrite, key checks and policies, and announces
// each one as an insert to realtime subscribers. An unknown table name is created.
void BackendDouble::putRows(const QString &table, const QJsonArray &rows)
{
    for (const QJsonValue &row : rows) {
        m_tables[table].rows.append(row.toObject());
        publishChange(table, Change::Insert, row.toObject(), {});
    }
}

int BackendDouble::removeRows(const QString &table, const std::function<bool(const QJsonObject &row)> &match)
{
    QList<QJsonObject> removed;
    QList<QJsonObject> &rows = m_tables[table].rows;
    // The index is not advanced after takeAt, because the next row has moved into slot i.
    for (qsizetype i = 0; i < rows.size();) {
        if (match(rows[i]))
            removed.append(rows.takeAt(i));
        else
            ++i;
    }
    // Deletes are published only after every match is gone, each with the removed row as its old
    // record.
    for (const QJsonObject &row : removed)
        publishChange(table, Change::Delete, {}, row);
    return int(removed.size());
}

void BackendDouble::setRows(const QString &table, const QJsonArray &rows)
{
    // Clearing announces nothing for the old rows; only the new ones are published, as inserts.
    m_tables[table].rows.clear();
    putRows(table, rows);
}

void BackendDouble::addRpc(const QString &name, const Handler &handler)
{
    // A second handler under the same name replaces the first.
    m_rpcs.insert(name, handler);
}

// --- Dispatch

HttpResponse BackendDouble::rest(const HttpRequest &request, const Claims &claims)
{
    // Every RestError thrown anywhere below this call becomes the response here.
    try {
        // The first nine bytes of the path are dropped, leaving either the table name or "rpc/"
        // followed by a function name.
        const QString rest = QString::fromUtf8(request.path.mid(9));
        if (rest.startsWith(QLatin1String("rpc/")))
            return rpc(request, claims, rest.mid(4));
        if (!m_tables.contains(rest))
            fail(404, QStringLiteral("PGRST205"),
                 QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(rest));
        if (request.method == "GET")
            return restRead(request, rest, claims);
        if (request.method == "POST")
            return restInsert(request, rest, claims);
        if (request.method == "PATCH")
            return restUpdate(request, rest, claims);
        // Only GET, POST and PATCH are served. Other methods fail 405 only after the table lookup,
        // so an unknown table still answers 404.
        fail(405, QStringLiteral("PGRST117"),
             QStringLiteral("Unsupported HTTP method: ") + QString::fromLatin1(request.method));
    } catch (const RestError &error) {
        return error.response;
    }
}

HttpResponse BackendDouble::rpc(const HttpRequest &request, const Claims &claims, const QString &name)
{
    // The function is looked up before the method is checked, so an unknown name answers 404
    // whatever the method.
    const auto it = m_rpcs.constFind(name);
    if (it == m_rpcs.constEnd())
        fail(404, QStringLiteral("PGRST202"),
             QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
    if (request.method != "POST")
        fail(405, QStringLiteral("PGRST101"), QStringLiteral("Only POST is accepted for this function"));
    requireJson(request);
    const QJsonValue params = request.json();
    // The body must be a JSON object; an array or invalid JSON fails PGRST102. The handler
    // receives the caller's subject and role, the parsed parameters and the raw request.
    if (!params.isObject())
        fail(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    return (*it)(Call{claims.subject, claims.role, params, request});
}

// --- Reading

bool BackendDouble::allowed(const Table &table, Access access, const QJsonObject &row, const Claims &claims) const
{
    // A table without a policy allows every access. A policy sees only the subject, never the
    // role.
    return !table.policy || table.policy(access, row, claims.subject);
}

void BackendDouble::checkColumn(const QString &table, const QString &column) const
{
    const QStringList &columns = m_tables.value(table).spec.columns;
    // A table declared without columns accepts any name; otherwise an unknown name fails 42703.
    if (!columns.isEmpty() && !columns.contains(column))
        fail(400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table, column));
}

// Every non-reserved query item is parsed into a filter before any row is scanned, so a malformed
// filter fails even on an empty table. The result lists, in table order, the indices of rows that
// the policy allows for this access and that pass every filter. Rows the policy hides are skipped
// silently instead of refused.
QList<int> BackendDouble::matching(const HttpRequest &request, const QString &table, Access access,
                                   const Claims &claims) const
{
    QList<Filter> filters;
    for (const auto &[key, value] : request.queryItems()) {
        if (kReserved.contains(key))
            continue;
        const QString raw = key + u'=' + value;
        if (!isIdentifier(key))
            fail(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(raw));
        checkColumn(table, key);
        Filter f;
        f.column = key;
        // Example: "done=not.is.true" gives negated, op "is" and operand "true", while "id=eq" has
        // no dot and fails as a missing operator.
        QString rest = value;
        if (rest.startsWith(QLatin1String("not."))) {
            f.negated = true;
            rest = rest.mid(4);
        }
        const qsizetype dot = rest.indexOf(u'.');
        f.op = dot < 0 ? rest : rest.left(dot);
        f.operand = dot < 0 ? QString() : rest.mid(dot + 1);
        static const QStringList ops = {QStringLiteral("eq"),  QStringLiteral("neq"), QStringLiteral("gt"),
                                        QStringLiteral("gte"), QStringLiteral("lt"),  QStringLiteral("lte"),
                                        QStringLiteral("in"),  QStringLiteral("is")};
        if (dot < 0 || !ops.contains(f.op))
            fail(400, QStringLiteral("PGRST100"),
                 QStringLiteral("\"failed to parse filter (%1)\" (line 1, column 1)").arg(value),
                 QStringLiteral("unexpected \"%1\" expecting an operator").arg(f.op));
        if (f.op == u"in")
            f.list = parseInList(f.operand, value);
        // is accepts only null, true, false or unknown as its operand.
        if (f.op == u"is" && !QStringList{QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false"),
                                          QStringLiteral("unknown")}
                                  .contains(f.operand))
            fail(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(value));
        filters.append(f);
    }
    QList<int> out;
    const Table &t = m_tables[table];
    for (int i = 0; i < t.rows.size(); ++i) {
        const QJsonObject &row = t.rows[i];
        if (!allowed(t, access, row, claims))
            continue;
        if (std::all_of(filters.begin(), filters.end(), [&](const Filter &f) { return f.matches(row); }))
            out.append(i);
    }
    return out;
}

// A recursive-descent parse of "item,item,...", where each item is "*" or
// "[alias:]name[!hint][(items)]", with spaces allowed around names. Example:
// "id,who:owner!fk(name)" gives a Column id and an Embed keyed "who" on table owner through the
// foreign key fk, with one child, name. Casts such as "a::text", a hint without parentheses, an
// empty name and trailing text all fail PGRST100.
QList<BackendDouble::SelectItem> BackendDouble::parseSelect(const QString &text) const
{
    qsizetype pos = 0;
    const auto bad = [&]() -> void {
        fail(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text));
    };
    const auto skip = [&] {
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
    };
    const auto ident = [&]() -> QString {
        skip();
        const qsizetype start = pos;
        // isLetterOrNumber also accepts non-ASCII letters and digits, unlike isIdentifier.
        while (pos < text.size() && (text.at(pos).isLetterOrNumber() || text.at(pos) == u'_'))
            ++pos;
        if (pos == start)
            bad();
        QString name = text.mid(start, pos - start);
        skip();
        return name;
    };
    // Held in a std::function so the lambda can call itself for nested parentheses.
    std::function<QList<SelectItem>()> list = [&]() -> QList<SelectItem> {
        QList<SelectItem> items;
        while (true) {
            skip();
            SelectItem item;
            if (pos < text.size() && text.at(pos) == u'*') {
                item.kind = SelectItem::Kind::Star;
                ++pos;
                skip();
            } else {
                QString name = ident();
                item.key = name;
                if (pos < text.size() && text.at(pos) == u':') {
                    if (pos + 1 < text.size() && text.at(pos + 1) == u':')
                        bad(); // casts are not spoken here
                    ++pos;
                    name = ident();
                }
                item.name = name;
                if (pos < text.size() && text.at(pos) == u'!') {
                    ++pos;
                    item.hint = ident();
                }
                if (pos < text.size() && text.at(pos) == u'(') {
                    ++pos;
                    item.kind = SelectItem::Kind::Embed;
                    item.children = list();
                    if (pos >= text.size() || text.at(pos) != u')')
                        bad();
                    ++pos;
                    skip();
                } else if (!item.hint.isEmpty()) {
                    bad();
                }
            }
            items.append(item);
            if (pos < text.size() && text.at(pos) == u',') {
                ++pos;
                continue;
            }
            return items;
        }
    };
    QList<SelectItem> items = list();
    // After the top-level list only the end of the text may remain, so a stray ")" fails here.
    if (pos != text.size())
        bad();
    return items;
}

// Builds one output object for the row by walking the select items. An Embed recurses with its
// children and applies the target table's read policy to each related row.
QJsonObject BackendDouble::render(const QString &table, const QJsonObject &row, const QList<SelectItem> &items,
                                  const Claims &claims) const
{
    QJsonObject out;
    const Table &t = m_tables[table];
    for (const SelectItem &item : items) {
        switch (item.kind) {
        case SelectItem::Kind::Star: {
            // With declared columns the star lists exactly those, giving NULL for any the row
            // lacks; without them, it copies the row's own keys.
            const QStringList columns = t.spec.columns.isEmpty() ? row.keys() : t.spec.columns;
            for (const QString &column : columns)
                out.insert(column, isNull(row.value(column)) ? QJsonValue(QJsonValue::Null) : row.value(column));
            break;
        }
        case SelectItem::Kind::Column:
            checkColumn(table, item.name);
            out.insert(item.key, isNull(row.value(item.name)) ? QJsonValue(QJsonValue::Null) : row.value(item.name));
            break;
        case SelectItem::Kind::Embed: {
            // A foreign key qualifies in either direction between the two tables, and a hint
            // narrows the choice to the key with that name. No candidate, or an unknown target
            // table, fails PGRST200. More than one fails with status 300 and PGRST201, so an
            // ambiguous pair needs a hint.
            QList<ForeignKey> candidates;
            for (const ForeignKey &fk : m_foreignKeys) {
                const bool joins = (fk.table == table && fk.referencedTable == item.name) ||
                                   (fk.table == item.name && fk.referencedTable == table);
                if (joins && (item.hint.isEmpty() || fk.name == item.hint))
                    candidates.append(fk);
            }
            if (candidates.isEmpty() || !m_tables.contains(item.name))
                fail(400, QStringLiteral("PGRST200"),
                     QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                         .arg(table, item.name));
            if (candidates.size() > 1)
                fail(300, QStringLiteral("PGRST201"),
                     QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                         .arg(table, item.name));
            const ForeignKey fk = candidates.front();
            const Table &target = m_tables[item.name];
            // When the key lives on this table the embed is many-to-one; otherwise it is
            // one-to-many. A key from a table to itself always takes the many-to-one branch.
            if (fk.table == table) {
                // Many-to-one: the referenced row, or null.
                QJsonValue value = QJsonValue::Null;
                // The first readable referenced row wins. An absent or unreadable one renders as
                // null, and a NULL key never matches.
                for (const QJsonObject &other : target.rows) {
                    if (sameKey(other.value(fk.referencedColumn), row.value(fk.column)) &&
                        allowed(target, Access::Read, other, claims)) {
                        value = render(item.name, other, item.children, claims);
                        break;
                    }
                }
                out.insert(item.key, value);
            } else {
                // One-to-many: every referencing row.
                QJsonArray values;
                // Every readable referencing row, in table order; with none the result is an empty
                // array, not null.
                for (const QJsonObject &other : target.rows) {
                    if (sameKey(other.value(fk.column), row.value(fk.referencedColumn)) &&
                        allowed(target, Access::Read, other, claims))
                        values.append(render(item.name, other, item.children, claims));
                }
                out.insert(item.key, values);
            }
            break;
        }
        }
    }
    return out;
}

HttpResponse BackendDouble::rowsResponse(const HttpRequest &request, int status, const QJsonArray &rows) const
{
    // When an object was asked for, exactly one row is answered bare. Any other count fails 406
    // PGRST116 with the count in the details. Callers build the response before committing, so a
    // failed object request writes nothing.
    if (wantsObject(request)) {
        if (rows.size() != 1)
            fail(406, QStringLiteral("PGRST116"),
                 QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                 QStringLiteral("The result contains %1 rows").arg(rows.size()));
        return HttpResponse::json(status, rows.at(0));
    }
    return HttpResponse::json(status, rows);
}

HttpResponse BackendDouble::restRead(const HttpRequest &request, const QString &table, const Claims &claims)
{
    // Called only to reject a bad Accept header before any work; rowsResponse reads it again.
    wantsObject(request);
    // The order of work is: filters and read policy, then order, offset, limit, the select list
    // and rendering.
    QList<int> indices = matching(request, table, Access::Read, claims);
    const QList<QJsonObject> &all = m_tables[table].rows;
    QList<QJsonObject> rows;
    for (int i : indices)
        rows.append(all[i]);

    if (const auto order = request.queryValue(QStringLiteral("order"))) {
        struct Term
        {
            QString column;
            bool descending = false;
            bool nullsFirst = false;
        };
        QList<Term> terms;
        // Each term has the form column[.asc|.desc][.nullsfirst|.nullslast]. "due.desc,id" sorts
        // due descending with NULLs first, then id ascending with NULLs last, since without an
        // explicit choice NULLs come first only for descending terms.
        for (const QString &part : order->split(u',')) {
            const QStringList pieces = part.split(u'.');
            Term term{pieces.front()};
            if (!isIdentifier(term.column))
                fail(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse order (%1)\"").arg(*order));
            checkColumn(table, term.column);
            qsizetype i = 1;
            if (i < pieces.size() && (pieces[i] == u"asc" || pieces[i] == u"desc"))
                term.descending = pieces[i++] == u"desc";
            term.nullsFirst = term.descending;
            if (i < pieces.size() && (pieces[i] == u"nullsfirst" || pieces[i] == u"nullslast"))
                term.nullsFirst = pieces[i++] == u"nullsfirst";
            if (i != pieces.size())
                fail(400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse order (%1)\"").arg(*order));
            terms.append(term);
        }
        // NULL placement is decided by nullsFirst before the direction is applied. stable_sort
        // keeps table order among rows that tie on every term.
        std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            for (const Term &t : terms) {
                const QJsonValue va = a.value(t.column), vb = b.value(t.column);
                if (isNull(va) != isNull(vb))
                    return isNull(va) == t.nullsFirst;
                if (isNull(va))
                    continue;
                const int c = compareValues(va, vb);
                if (c != 0)
                    return t.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // Allows one to nine digits, so a negative value or one too large for toInt fails instead.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    if (const auto offset = request.queryValue(QStringLiteral("offset"))) {
        if (!digits.match(*offset).hasMatch())
            fail(400, QStringLiteral("PGRST100"),
                 QStringLiteral("\"failed to parse offset parameter (%1)\"").arg(*offset));
        // Offset is applied before limit: offset=2&limit=3 on ten rows keeps the third to fifth,
        // and an offset past the end leaves nothing.
        rows = rows.mid(offset->toInt());
    }
    if (const auto limit = request.queryValue(QStringLiteral("limit"))) {
        if (!digits.match(*limit).hasMatch())
            fail(400, QStringLiteral("PGRST100"),
                 QStringLiteral("\"failed to parse limit parameter (%1)\"").arg(*limit));
        // limit=0 answers an empty array.
        rows = rows.mid(0, limit->toInt());
    }
    // Without a select parameter every column is rendered.
    const QList<SelectItem> items =
        parseSelect(request.queryValue(QStringLiteral("select")).value_or(QStringLiteral("*")));
    QJsonArray out;
    for (const QJsonObject &row : rows)
        out.append(render(table, row, items, claims));
    return rowsResponse(request, 200, out);
}

// --- Writing

HttpResponse BackendDouble::restInsert(const HttpRequest &request, const QString &table, const Claims &claims)
{
    requireJson(request);
    // Checks the Accept header up front, since rowsResponse runs only when a representation is
    // asked for.
    wantsObject(request);
    const Prefer prefer = parsePrefer(request);
    // Only reserved keys may appear, so any filter on an insert fails PGRST100.
    for (const auto &[key, value] : request.queryItems()) {
        if (!kReserved.contains(key))
            fail(400, QStringLiteral("PGRST100"), QStringLiteral("filters are not accepted on an insert: ") + key);
    }
    const QJsonValue body = request.json();
    QList<QJsonObject> inputs;
    // A single object or an array of objects. An empty array inserts nothing and still answers
    // 201.
    if (body.isObject()) {
        inputs.append(body.toObject());
    } else if (body.isArray()) {
        for (const QJsonValue &v : body.toArray()) {
            if (!v.isObject())
                fail(400, QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
            inputs.append(v.toObject());
        }
    } else {
        fail(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }

    Table &t = m_tables[table];
    // The conflict target defaults to the primary key. on_conflict must name the same set of
    // columns as the primary key or a unique key, in any order, so "b,a" matches a key ["a","b"];
    // otherwise it fails 42P10.
    QStringList conflict = t.spec.primaryKey;
    if (const auto onConflict = request.queryValue(QStringLiteral("on_conflict"))) {
        conflict = onConflict->split(u',');
        for (const QString &column : conflict)
            checkColumn(table, column);
        const auto sameSet = [&](const QStringList &key) {
            return QSet<QString>(key.begin(), key.end()) == QSet<QString>(conflict.begin(), conflict.end());
        };
        if (!sameSet(t.spec.primaryKey) && std::none_of(t.spec.uniqueKeys.begin(), t.spec.uniqueKeys.end(), sameSet))
            fail(400, QStringLiteral("42P10"),
                 QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"));
    }
    // Policy failures answer 401 to an anonymous caller and 403 to a signed-in one.
    const int rlsStatus = claims.subject.isEmpty() ? 401 : 403;
    // Every unique constraint, the primary key first, is checked for duplicates on a plain insert.
    QList<QStringList> keys{t.spec.primaryKey};
    keys.append(t.spec.uniqueKeys);
    // Returns the index of the first row that agrees with row on every column of key under
    // sameKey, else -1. Rows with a NULL in the key therefore never conflict.
    const auto findConflict = [](const QList<QJsonObject> &rows, const QJsonObject &row, const QStringList &key) {
        for (int i = 0; i < rows.size(); ++i) {
            if (std::all_of(key.begin(), key.end(),
                            [&](const QString &c) { return sameKey(rows[i].value(c), row.value(c)); }))
                return i;
        }
        return -1;
    };

    // All writes go to a copy, which later inputs of the same request also see. Any failure throws
    // before t.rows is touched, so a request changes all of its rows or none.
    QList<QJsonObject> copy = t.rows;
    QList<int> affected;
    // Records each write to announce after the commit: its index in the copy and, for an update,
    // the row as it was before.
    struct Written
    {
        Change change;
        int index;
        QJsonObject old;
    };
    QList<Written> written;
    for (const QJsonObject &input : inputs) {
        for (auto it = input.begin(); it != input.end(); ++it) {
            const QStringList &columns = t.spec.columns;
            if (!columns.isEmpty() && !columns.contains(it.key()))
                fail(400, QStringLiteral("PGRST204"),
                     QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(it.key(), table));
        }
        // Defaults fill the new row first and the input overrides them. Defaults are never applied
        // when the input merges into an existing row.
        QJsonObject row;
        if (t.spec.defaults)
            t.spec.defaults(row);
        for (auto it = input.begin(); it != input.end(); ++it)
            row.insert(it.key(), it.value());
        // The primary key is checked after defaults, so a default can supply it.
        for (const QString &column : t.spec.primaryKey) {
            if (isNull(row.value(column)))
                fail(400, QStringLiteral("23502"),
                     QStringLiteral("null value in column \"%1\" of relation \"%2\" violates not-null constraint")
                         .arg(column, table));
        }
        // An upsert looks only at the conflict target. Without a resolution preference a match
        // falls through to the duplicate check below and fails 409.
        const int existing = findConflict(copy, row, conflict);
        if (existing >= 0 && !prefer.resolution.isEmpty()) {
            // A row this request already inserted or merged cannot be hit again. This check comes
            // before the ignore branch, so a later duplicate of such a row fails 500 21000 even
            // under ignore-duplicates.
            if (affected.contains(existing))
                fail(500, QStringLiteral("21000"),
                     QStringLiteral("ON CONFLICT DO UPDATE command cannot affect row a second time"));
            // Ignored duplicates are not added to affected, so a representation does not return
            // them.
            if (prefer.resolution == u"ignore-duplicates")
                continue;
            // The existing row must pass the update policy before the merge, and the merged row
            // must pass it again after onWrite.
            if (!allowed(t, Access::Update, copy[existing], claims))
                fail(rlsStatus, QStringLiteral("42501"),
                     QStringLiteral("new row violates row-level security policy (USING expression) for table \"%1\"")
                         .arg(table));
            // The input overrides only the columns it names; all other columns of the existing row
            // are kept.
            QJsonObject merged = copy[existing];
            for (auto it = input.begin(); it != input.end(); ++it)
                merged.insert(it.key(), it.value());
            if (t.spec.onWrite)
                t.spec.onWrite(merged);
            if (!allowed(t, Access::Update, merged, claims))
                fail(rlsStatus, QStringLiteral("42501"),
                     QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
            written.append({Change::Update, existing, copy[existing]});
            copy[existing] = merged;
            affected.append(existing);
            continue;
        }
        // For example, a table "tasks" with primary key ["id"] and unique key ["owner","title"]
        // reports "tasks_pkey" or "tasks_owner_title_key" in the 409 message.
        for (const QStringList &key : keys) {
            if (findConflict(copy, row, key) >= 0)
                fail(409, QStringLiteral("23505"),
                     QStringLiteral("duplicate key value violates unique constraint \"%1_%2\"")
                         .arg(table, key == t.spec.primaryKey ? QStringLiteral("pkey")
                                                              : key.join(u'_') + QStringLiteral("_key")));
        }
        // onWrite runs after the key checks and before the insert policy, so the policy sees the
        // row as it will be stored.
        if (t.spec.onWrite)
            t.spec.onWrite(row);
        if (!allowed(t, Access::Insert, row, claims))
            fail(rlsStatus, QStringLiteral("42501"),
                 QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
        copy.append(row);
        affected.append(int(copy.size() - 1));
        written.append({Change::Insert, int(copy.size() - 1), {}});
    }

    QJsonArray returned;
    // affected holds the indices of inserted and merged rows in input order, and they are rendered
    // from the copy.
    if (prefer.representation) {
        const QList<SelectItem> items =
            parseSelect(request.queryValue(QStringLiteral("select")).value_or(QStringLiteral("*")));
        for (int i : affected)
            returned.append(render(table, copy[i], items, claims));
    }
    // Built before committing, so a 406 from an object request leaves the table unchanged.
    HttpResponse response = prefer.representation ? rowsResponse(request, 201, returned) : HttpResponse::empty(201);
    t.rows = copy; // all rows or none, as one statement
    // Published only after the commit, one event per write in input order. An upsert's event
    // carries the stored row and the row it replaced.
    for (const Written &w : written)
        publishChange(table, w.change, copy[w.index], w.old);
    return response;
}

HttpResponse BackendDouble::restUpdate(const HttpRequest &request, const QString &table, const Claims &claims)
{
    requireJson(request);
    wantsObject(request);
    const Prefer prefer = parsePrefer(request);
    const QJsonValue body = request.json();
    // The body must be a single object; an array or invalid JSON fails PGRST102.
    if (!body.isObject())
        fail(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    const QJsonObject values = body.toObject();
    Table &t = m_tables[table];
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!t.spec.columns.isEmpty() && !t.spec.columns.contains(it.key()))
            fail(400, QStringLiteral("PGRST204"),
                 QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(it.key(), table));
    }
    bool filtered = false;
    // Any non-reserved query item counts as a filter here; matching parses and validates the
    // filters afterwards.
    for (const auto &[key, value] : request.queryItems())
        filtered = filtered || !kReserved.contains(key);
    // The hosted service runs with safeupdate: no UPDATE without a WHERE clause.
    if (!filtered)
        fail(400, QStringLiteral("21000"), QStringLiteral("UPDATE requires a WHERE clause"));

    // Rows the update policy hides are left out silently, so an update that matches nothing still
    // answers 204 or an empty array.
    const QList<int> indices = matching(request, table, Access::Update, claims);
    QList<QJsonObject> copy = t.rows;
    // Each matched row is changed in the copy, passed through onWrite and must then still satisfy
    // the update policy. One failure aborts the whole request.
    for (int i : indices) {
        for (auto it = values.begin(); it != values.end(); ++it)
            copy[i].insert(it.key(), it.value());
        if (t.spec.onWrite)
            t.spec.onWrite(copy[i]);
        if (!allowed(t, Access::Update, copy[i], claims))
            fail(claims.subject.isEmpty() ? 401 : 403, QStringLiteral("42501"),
                 QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
    }
    // By default the answer is 204 with no body; a representation answers 200 with the changed
    // rows.
    HttpResponse response = HttpResponse::empty(204);
    if (prefer.representation) {
        const QList<SelectItem> items =
            parseSelect(request.queryValue(QStringLiteral("select")).value_or(QStringLiteral("*")));
        QJsonArray returned;
        for (int i : indices)
            returned.append(render(table, copy[i], items, claims));
        response = rowsResponse(request, 200, returned);
    }
    // exchange commits the copy and keeps the old rows. The same indices are valid in both,
    // because an update neither adds nor removes rows, so each published update pairs a new row
    // with its old one.
    const QList<QJsonObject> before = std::exchange(t.rows, copy);
    for (int i : indices)
        publishChange(table, Change::Update, copy[i], before[i]);
    return response;
}

} // namespace tamlo::test
