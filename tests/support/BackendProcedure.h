#pragma once

#include "BackendDouble.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

// Helpers for the procedures and tables that installers add to a BackendDouble,
// answering as the hosted service's database does.
namespace tamlo::test::pg {

// Whether value is the text of id (either letter case).
bool same(const QJsonValue &value, const QUuid &id);
// The caller of a token subject; nothing for anon.
std::optional<QUuid> subjectOf(const QString &subject);

// PostgREST's error body.
HttpResponse pgError(int status, const QString &code, const QString &message);
// A procedure that ended without a result (a void function).
HttpResponse done();
// What a "raise exception" in a procedure answers.
HttpResponse raise(const QString &message);

// The first row of table whose column is id.
std::optional<QJsonObject> findRow(const BackendDouble &backend, const QString &table, const QString &column,
                                   const QUuid &id);

// Changes the rows of table that match, in place.
template <typename Match, typename Change>
void changeRows(BackendDouble &backend, const QString &table, Match match, Change change)
{
    QJsonArray rows = backend.rows(table);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject o = rows.at(i).toObject();
        if (match(o)) {
            change(o);
            rows.replace(i, o);
        }
    }
    backend.setRows(table, rows);
}

// The caller and parameters of an acceptable call.
struct Checked
{
    QUuid caller;
    QJsonObject params;
};

// A call of a procedure granted to signed-in people, with exactly these parameter
// names (others give PGRST202, as the service answers an unknown signature); or
// the service's answer.
std::variant<Checked, HttpResponse> check(const BackendDouble::Call &call, const QString &name,
                                          const QStringList &required, const QStringList &optional = {});

// Parameters as Postgres casts them (22P02 otherwise).
std::variant<QUuid, HttpResponse> uuidParam(const QJsonObject &params, const QString &key);
std::variant<QString, HttpResponse> textParam(const QJsonObject &params, const QString &key);
std::variant<qint64, HttpResponse> integerParam(const QJsonObject &params, const QString &key);

// Runs body with the checked call, or answers the check's failure.
template <typename Body>
BackendDouble::Handler procedure(const QString &name, const QStringList &required, const QStringList &optional,
                                 Body body)
{
    return [name, required, optional, body](const BackendDouble::Call &call) {
        auto checked = check(call, name, required, optional);
        if (auto *answer = std::get_if<HttpResponse>(&checked))
            return *answer;
        return body(std::get<Checked>(checked));
    };
}

} // namespace tamlo::test::pg
