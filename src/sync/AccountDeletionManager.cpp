/*
 * Carries out account deletion, the backend data export and a local export of the store's
 * sessions. requestDeletion and exportUserData check for a host address, then hand off to
 * callFunction, which queues the client lookup and the request through context and sends transport
 * failures and non-HTTP replies down the failure path. A 200 deletion reply must carry a
 * well-formed date; the export's 200 body, or the local sessions as JSON, end in writeExportFile.
 * Every failure is one AccountDeletionFailure variant, which description turns into text.
 */
#include "sync/AccountDeletionManager.h"

#include "account/AuthManager.h"
#include "backend/BackendClient.h"
#include "backend/BackendSettings.h"
#include "platform/Clock.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "store/SessionPersistenceManager.h"
#include "sync/RowCoding.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace tamlo {

namespace {

// A non-200 reply (or a 200 deletion reply without a date): the backend's "error" text.
AccountDeletionError errorOf(const QByteArray &body)
{
    // An unparsable or non-object body gives an empty object, so error is undefined and the result
    // is unknown.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (document.isObject() && error.isString())
        return AccountDeletionError::serverError(error.toString());
    return {AccountDeletionError::Kind::unknown, {}};
}

// Runs the edge-function call of both operations: checks, client, request, reply.
void callFunction(const AuthManager &auth, const QString &name, const QByteArray &method, const QString &failureLine,
                  QObject *context, std::function<void(AccountDeletionFailure)> fail,
                  std::function<void(const FunctionResponse &)> answered)
{
    // The client is looked up only when the queued call runs, so a sign-out before then gives
    // notAuthenticated; auth is held by reference and must outlive that call.
    const QPointer<QObject> guard(context);
    // Like every completion here, after the call returned and on the main thread.
    QMetaObject::invokeMethod(
        context,
        [&auth, guard, name, method, failureLine, fail = std::move(fail), answered = std::move(answered)] {
            BackendClient *client = auth.supabaseClient();
            if (!client) {
                fail(AccountDeletionError{AccountDeletionError::Kind::notAuthenticated, {}});
                return;
            }
            FunctionRequest request;
            request.method = method;
            // Sixty seconds for either function.
            request.timeoutMs = AccountDeletionManager::kTimeoutMs;
            // A JSON call carries a JSON body: a function that parses its body fails on none.
            if (method == "POST")
                request.json = QJsonObject{};
            client->invokeFunction(name, request, guard.data(),
                                   [failureLine, fail, answered](const BackendResult<FunctionResponse> &result) {
                                       if (const auto *error = std::get_if<BackendError>(&result)) {
                                           // failureLine begins the debug line; the backend error
                                           // itself is passed on unchanged as the failure.
                                           TAMLO_DEBUG(failureLine + error->description());
                                           fail(*error);
                                           return;
                                       }
                                       const FunctionResponse &response = std::get<FunctionResponse>(result);
                                       // A status of zero or below means no HTTP status came back,
                                       // which is invalidResponse; any real status, 200 or not,
                                       // goes to answered.
                                       if (response.status <= 0) {
                                           fail(AccountDeletionError{AccountDeletionError::Kind::invalidResponse, {}});
                                           return;
                                       }
                                       answered(response);
                                   });
        },
        Qt::QueuedConnection);
}

// Both exports end here: "tamlo-data-export-<seconds since 1970>.json" in the
// Downloads folder, owner-only (the person's whole history) and whole or not at all.
AccountDeletionResult<QString> writeExportFile(const QByteArray &contents, const Clock &clock,
                                               const Locations &locations)
{
    const QString folder = locations.downloadsFolder();
    if (folder.isEmpty())
        return AccountDeletionError{AccountDeletionError::Kind::invalidConfiguration, {}};
    // Whole seconds, truncated: e.g. now at 1,700,000,000,999 ms names the file
    // tamlo-data-export-1700000000.json, so two exports within one second share a name.
    const qint64 seconds = clock.now().toMSecsSinceEpoch() / 1000;
    const QString path = QDir(folder).filePath(QStringLiteral("tamlo-data-export-") + QString::number(seconds) +
                                               QStringLiteral(".json"));
    // mkpath creates a missing Downloads folder; its result is not checked, and a failure shows up
    // in the write.
    QDir().mkpath(folder);
    QString reason;
    // writePrivateFile reports its reason through the pointer; it becomes an ExportFileError that
    // also carries the path.
    if (!writePrivateFile(path, contents, &reason)) {
        const ExportFileError error{path, reason};
        TAMLO_DEBUG(QStringLiteral("❌ [AccountDeletion] Error exporting data: ") + error.description());
        return AccountDeletionFailure(error);
    }
    TAMLO_DEBUG(QStringLiteral("✅ [AccountDeletion] Data exported to ") + path);
    return path;
}

} // namespace

QString AccountDeletionError::description() const
{
    // Every kind except serverError has fixed text; unknown leaves the switch and reaches the last
    // line.
    switch (kind) {
    case Kind::serverError:
        return serverMessage;
    case Kind::invalidConfiguration:
        return QStringLiteral("Invalid app configuration");
    case Kind::notAuthenticated:
        return QStringLiteral("Not authenticated");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid server response");
    case Kind::emptyExport:
        return QStringLiteral("The export holds no data");
    case Kind::unknown:
        break;
    }
    return QStringLiteral("An unknown error occurred");
}

QString ExportFileError::description() const
{
    return QStringLiteral("Could not write ") + path + QStringLiteral(": ") + message;
}

QString LocalExportError::description() const
{
    return QStringLiteral("The sessions on this computer cannot be read now (") + reason + u')';
}

QString description(const AccountDeletionFailure &failure)
{
    // std::visit calls the description of whichever of the four alternatives the failure holds.
    return std::visit([](const auto &error) { return error.description(); }, failure);
}

const QString AccountDeletionManager::kDeleteFunction = QStringLiteral("delete-account");
const QString AccountDeletionManager::kExportFunction = QStringLiteral("export-user-data");

std::optional<QDateTime> AccountDeletionManager::parseDeletionDate(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ss followed by "Z" or ±hh:mm, nothing else.
    const bool zulu = text.size() == 20 && text.at(19) == u'Z';
    // Only the shape is checked here: 19 characters of date and time plus Z make 20, plus an
    // offset such as +02:00 make 25; a fractional second changes the length and is rejected.
    // parseBackendDate then reads the value.
    const bool offset = text.size() == 25 && (text.at(19) == u'+' || text.at(19) == u'-') && text.at(22) == u':';
    if (!zulu && !offset)
        return std::nullopt;
    return parseBackendDate(text);
}

void AccountDeletionManager::requestDeletion(const AuthManager &auth, QObject *context, DeletionCompletion completion)
{
    // Without a host address the completion runs at once, on the caller's thread, before any
    // request.
    if (!BackendSettings::hostAddress()) {
        completion(AccountDeletionError{AccountDeletionError::Kind::invalidConfiguration, {}});
        return;
    }
    // fail keeps a copy of completion because the original is moved into the answered callback;
    // callFunction runs only one of the two.
    auto fail = [completion](AccountDeletionFailure failure) { completion(std::move(failure)); };
    callFunction(
        auth, kDeleteFunction, "POST", QStringLiteral("❌ [AccountDeletion] Error requesting deletion: "), context,
        std::move(fail), [completion = std::move(completion)](const FunctionResponse &response) {
            // Any status other than 200, and a 200 whose date is absent, not text or the wrong
            // shape, all end in errorOf.
            if (response.status == 200) {
                const QJsonValue date =
                    QJsonDocument::fromJson(response.body).object().value(QStringLiteral("deletion_scheduled_for"));
                if (const auto scheduled = date.isString() ? parseDeletionDate(date.toString()) : std::nullopt) {
                    TAMLO_DEBUG(QStringLiteral("✅ [AccountDeletion] Deletion scheduled for ") +
                                log::describe(*scheduled));
                    completion(*scheduled);
                    return;
                }
            }
            completion(AccountDeletionFailure(errorOf(response.body)));
        });
}

void AccountDeletionManager::exportUserData(const AuthManager &auth, QObject *context, ExportCompletion completion,
                                            const Clock &clock, const Locations &locations)
{
    if (!BackendSettings::hostAddress()) {
        completion(AccountDeletionError{AccountDeletionError::Kind::invalidConfiguration, {}});
        return;
    }
    auto fail = [completion](AccountDeletionFailure failure) { completion(std::move(failure)); };
    callFunction(auth, kExportFunction, "GET", QStringLiteral("❌ [AccountDeletion] Error exporting data: "), context,
                 std::move(fail),
                 [completion = std::move(completion), &clock, &locations](const FunctionResponse &response) {
                     if (response.status != 200) {
                         completion(AccountDeletionFailure(errorOf(response.body)));
                         return;
                     }
                     // The body as it came, whatever it holds; only nothing at all is no export.
                     if (response.body.isEmpty()) {
                         completion(AccountDeletionError{AccountDeletionError::Kind::emptyExport, {}});
                         return;
                     }
                     // The body is written byte for byte and never parsed.
                     completion(writeExportFile(response.body, clock, locations));
                 });
}

const QString AccountDeletionManager::kLocalSessionsKey = QStringLiteral("focus_sessions");

void AccountDeletionManager::exportLocalData(SessionPersistenceManager &store, QObject *context,
                                             ExportCompletion completion, const Clock &clock,
                                             const Locations &locations)
{
    // exportSessions hands over either the sessions or nothing with a problem text; nothing
    // becomes a LocalExportError, and no empty export is written.
    store.exportSessions(context, [completion = std::move(completion), &clock, &locations](
                                      std::optional<std::vector<FocusSession>> sessions, const QString &problem) {
        if (!sessions) {
            TAMLO_DEBUG(QStringLiteral("❌ [AccountDeletion] Error exporting data: ") + problem);
            completion(AccountDeletionFailure(LocalExportError{problem}));
            return;
        }
        // Each session becomes the object toJson gives, in the order exportSessions handed them;
        // an empty list still writes a file with an empty array.
        QJsonArray records;
        for (const FocusSession &session : *sessions)
            records.append(session.toJson());
        const QJsonObject exported{{kLocalSessionsKey, records}};
        // Indented output, then the same file name and owner-only write as the backend export.
        completion(writeExportFile(QJsonDocument(exported).toJson(QJsonDocument::Indented), clock, locations));
    });
}

} // namespace tamlo
