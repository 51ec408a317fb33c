/*
 * Builds the answers a PostgREST-style backend double gives to procedure calls. check screens the
 * caller's subject and role and the parameter names. The parameter helpers cast single values and
 * report failures in the service's error body. Row helpers scan a table of the BackendDouble and
 * match a column against a UUID by parsing its text. Procedure handlers call check first, then
 * read their parameters from the returned Checked params.
 */
#include "BackendProcedure.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

#include <algorithm>

namespace tamlo::test::pg {

bool same(const QJsonValue &value, const QUuid &id)
{
    // Parsed UUIDs are compared rather than text, so letter case does not matter as long as
    // parseUuid accepts the string.
    const auto parsed = parseUuid(value.toString());
    return parsed && *parsed == id;
}

std::optional<QUuid> subjectOf(const QString &subject)
{
    // An empty subject is an anonymous token and gives no caller; a non-empty subject that fails
    // to parse gives none either.
    return subject.isEmpty() ? std::nullopt : parseUuid(subject);
}

HttpResponse pgError(int status, const QString &code, const QString &message)
{
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("code"), code},
                                                  {QStringLiteral("message"), message},
                                                  {QStringLiteral("details"), QJsonValue::Null},
                                                  {QStringLiteral("hint"), QJsonValue::Null}});
}

HttpResponse done()
{
    return HttpResponse::empty(204);
}

HttpResponse raise(const QString &message)
{
    // P0001 is the Postgres code for a raised exception, sent with status 400.
    return pgError(400, QStringLiteral("P0001"), message);
}

std::optional<QJsonObject> findRow(const BackendDouble &backend, const QString &table, const QString &column,
                                   const QUuid &id)
{
    // A linear scan in stored order, so when several rows hold the same id the first one wins.
    for (const QJsonValue &row : backend.rows(table)) {
        if (same(row.toObject().value(column), id))
            return row.toObject();
    }
    return std::nullopt;
}

std::variant<Checked, HttpResponse> check(const BackendDouble::Call &call, const QString &name,
                                          const QStringList &required, const QStringList &optional)
{
    // The functions are granted to signed-in people only.
    const auto caller = subjectOf(call.subject);
    // A parsed subject and the authenticated role are both needed; an anon call or a malformed
    // subject gets 401 with 42501.
    if (!caller || call.role != u"authenticated")
        return pgError(401, QStringLiteral("42501"), QStringLiteral("permission denied for function %1").arg(name));
    const QJsonObject params = call.payload.toObject();
    QStringList given = params.keys();
    // Extra names and missing required names both count as an unknown signature. With required
    // {a}, a payload {a, b} fails known and a payload {} fails complete.
    const bool known = std::all_of(given.begin(), given.end(),
                                   [&](const QString &k) { return required.contains(k) || optional.contains(k); });
    const bool complete =
        std::all_of(required.begin(), required.end(), [&](const QString &k) { return params.contains(k); });
    if (!known || !complete) {
        // Sorting keeps the listed names in a stable order; the hint instead lists required then
        // optional names as declared.
        given.sort();
        return HttpResponse::json(
            404,
            QJsonObject{
                {QStringLiteral("code"), QStringLiteral("PGRST202")},
                {QStringLiteral("message"),
                 QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                     .arg(name, given.join(u", "))},
                {QStringLiteral("details"),
                 QStringLiteral("Searched for the function public.%1 with parameters %2").arg(name, given.join(u", "))},
                {QStringLiteral("hint"), QStringLiteral("Perhaps you meant to call the function public.%1(%2)")
                                             .arg(name, (required + optional).join(u", "))}});
    }
    return Checked{*caller, params};
}

std::variant<QUuid, HttpResponse> uuidParam(const QJsonObject &params, const QString &key)
{
    const QJsonValue value = params.value(key);
    // Only JSON strings are parsed; a number or an absent key also fails, and its JSON text goes
    // into the 22P02 message.
    const auto id = value.isString() ? parseUuid(value.toString()) : std::nullopt;
    if (!id)
        return pgError(
            400, QStringLiteral("22P02"),
            QStringLiteral("invalid input syntax for type uuid: \"%1\"").arg(QString::fromUtf8(jsonText(value))));
    return *id;
}

std::variant<QString, HttpResponse> textParam(const QJsonObject &params, const QString &key)
{
    const QJsonValue value = params.value(key);
    // Unlike the uuid and integer helpers, this message names the key rather than quoting the
    // value.
    if (!value.isString())
        return pgError(400, QStringLiteral("22P02"), QStringLiteral("invalid input for text parameter %1").arg(key));
    return value.toString();
}

std::variant<qint64, HttpResponse> integerParam(const QJsonObject &params, const QString &key)
{
    // Only a whole JSON number: a client that sends text or a fraction fails here.
    const QJsonValue value = params.value(key);
    const auto number = json::asInteger(value);
    if (!number)
        return pgError(
            400, QStringLiteral("22P02"),
            QStringLiteral("invalid input syntax for type integer: \"%1\"").arg(QString::fromUtf8(jsonText(value))));
    return *number;
}

} // namespace tamlo::test::pg
