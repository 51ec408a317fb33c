#pragma once

#include "backend/BackendError.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <variant>

namespace tamlo {

class AuthManager;
class Clock;
class Locations;
class SessionPersistenceManager;

// The failures of account deletion and data export.
struct AccountDeletionError
{
    enum class Kind {
        serverError,          // the backend's own text
        invalidConfiguration, // no usable backend address, or no Downloads folder
        notAuthenticated,     // no backend client
        invalidResponse,      // a reply that is not an HTTP answer
        unknown,
        emptyExport, // the export came back with an empty body: nothing is written
    };

    Kind kind = Kind::unknown;
    QString serverMessage; // serverError only

    static AccountDeletionError serverError(const QString &message) { return {Kind::serverError, message}; }

    // "Invalid app configuration", "Not authenticated", "Invalid server response",
    // "An unknown error occurred", "The export holds no data", or the server's text.
    QString description() const;

    friend bool operator==(const AccountDeletionError &, const AccountDeletionError &) = default;
};

// Writing the export file failed.
struct ExportFileError
{
    QString path;
    QString message;

    QString description() const;
};

// The sessions kept on this computer cannot be read now (the keyring does not give
// their key, a read fails): an export without them would pass for all of them.
struct LocalExportError
{
    QString reason;

    QString description() const;
};

// Every failure a completion can get: one of ours, the backend client's (session
// lookup, transfer) unchanged, or the file write's.
using AccountDeletionFailure = std::variant<AccountDeletionError, BackendError, ExportFileError, LocalExportError>;
QString description(const AccountDeletionFailure &failure);

template <typename T> using AccountDeletionResult = std::variant<T, AccountDeletionFailure>;

// Schedules the deletion of the signed-in person's account and exports their data,
// through the backend's edge functions "delete-account" and "export-user-data",
// with the person's access token. Holds no state: both operations belong to the
// type. Each completion runs exactly once, on the main thread, after the call
// returned, except the configuration failure, which it gets at once; never after
// context (not null) is destroyed. Nothing is retried or cancelled; nothing local
// changes.
class AccountDeletionManager
{
public:
    static const QString kDeleteFunction; // "delete-account"
    static const QString kExportFunction; // "export-user-data"
    static constexpr int kTimeoutMs = 60000;

    using DeletionCompletion = std::function<void(AccountDeletionResult<QDateTime>)>;
    using ExportCompletion = std::function<void(AccountDeletionResult<QString>)>;

    AccountDeletionManager() = delete;

    // Success: when the backend will delete the account. The call goes through the
    // client of auth, which must outlive the call.
    static void requestDeletion(const AuthManager &auth, QObject *context, DeletionCompletion completion);

    // Success: the path of the saved file, "tamlo-data-export-<seconds since
    // 1970>.json" in the Downloads folder, holding the reply body byte for byte,
    // whatever it holds. It is written owner-only and whole or not at all; a file of
    // the same name is replaced. An empty body is an emptyExport failure and writes
    // nothing. auth, clock and locations must outlive the call.
    static void exportUserData(const AuthManager &auth, QObject *context, ExportCompletion completion,
                               const Clock &clock, const Locations &locations);

    // Without an account service (local mode): the sessions kept on this computer,
    // those of the store's current owner, in the same file as exportUserData writes,
    // the same way: {"focus_sessions": [each session as the session file holds it]},
    // indented. A LocalExportError when they cannot be read now. The completion runs
    // on the main thread after the call returned, never after context is destroyed;
    // store, clock and locations must outlive the call.
    static void exportLocalData(SessionPersistenceManager &store, QObject *context, ExportCompletion completion,
                                const Clock &clock, const Locations &locations);

    // The key of the local export's list of sessions: "focus_sessions".
    static const QString kLocalSessionsKey;

    // "deletion_scheduled_for": ISO 8601 date and time to the second with "Z" or
    // ±hh:mm, without fractional seconds; nothing otherwise.
    static std::optional<QDateTime> parseDeletionDate(const QString &text);
};

} // namespace tamlo
