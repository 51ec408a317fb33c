#pragma once

#include "account/AccountSyncInterface.h"
#include "engine/SessionFetchInterface.h"
#include "store/SessionSyncInterface.h"
#include "sync/SyncOperation.h"
#include "sync/SyncStorage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class AuthManager;
class BackendClient;
struct BackendError;
class Clock;
class NetworkMonitor;
class ScheduledTask;
class Scheduler;
class SessionPersistenceManager;
class UserDefaults;

// Moves focus sessions between this computer and the backend table
// "focus_sessions". A saved session is upserted directly while the network is up;
// offline, after a failed upload, or while no access token can be had, it waits in
// the upload queue (".sync_queue"). The queue drains every 300 s, when the network
// comes back and when the backend answers another call, one upload at a time. The
// desktop's network report is a hint, never a gate: a report that says offline
// while the backend can be reached (no default route, a backend on this computer)
// holds nothing back. The manager also fetches the signed-in
// person's sessions (launch sync, change of person) and empties the queue when the
// person changes.
//
// The backend client and the signed-in person are the auth manager's. Every queue
// entry carries its owner (the row's user): a drain sends only the entries of the
// person whose session the client holds and keeps the others for their owner. The
// session store's epoch guards the queue: a drain that straddles a change of person
// keeps none of its results. A queued session upload that succeeds gives the local
// copy its sync date; a direct one drops queued copies of the same session.
//
// Main thread only. Printed lines cut user identifiers to 8 characters and mask
// e-mail addresses.
class SupabaseSyncManager final : public QObject,
                                  public SessionSyncInterface,
                                  public SessionFetchInterface,
                                  public AccountSyncInterface
{
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged)

public:
    static constexpr double kSyncInterval = 300; // seconds between timer drains
    // After a pass that left failures, another call's answer starts no drain for this
    // long (seconds): the pass's own answers would otherwise start the next at once.
    static constexpr double kAnswerDrainPause = 60;

    // What the manager works with. All must outlive it; the optional ones may be null.
    struct Services
    {
        const Clock &clock;
        Scheduler &scheduler;                       // the drain timer
        UserDefaults &defaults;                     // the legacy queue and device identifier
        QString storageFolder;                      // where the queue and device identifier are kept
        AuthManager *auth = nullptr;                // the backend client and the signed-in person
        SessionPersistenceManager *store = nullptr; // the epoch and the local sync dates
        NetworkMonitor *networkMonitor = nullptr;   // reachability; online when absent
    };

    // Loads the device identifier and the queue and, when the auth manager has a
    // backend client, starts watching the network and starts the drain timer (first
    // drain kSyncInterval after creation). Without one (local mode) nothing drains.
    explicit SupabaseSyncManager(Services services, QObject *parent = nullptr);
    ~SupabaseSyncManager() override;

    // --- Published state (each setter emits its change signal on every assignment)
    // A drain pass runs.
    bool isSyncing() const { return m_isSyncing; }
    // The last network report was usable; true until the first report.
    bool isOnline() const { return m_isOnline; }
    // When the last complete drain pass ended.
    std::optional<QDateTime> lastSyncTime() const { return m_lastSyncTime; }

    QString deviceId() const { return m_deviceId; }
    // The pending uploads, oldest first.
    QList<SyncOperation> syncQueue() const;
    const SyncStorage &storage() const { return m_storage; }

    // --- The session store's seam

    // Someone is signed in: the published sign-in, or a person the auth manager
    // still holds after the re-authentication prompt (whose sessions are queued).
    bool isAuthenticated() const override;
    bool hasBackend() const override;

    // Uploads one session as a row. completion(true) only when the row reached the
    // backend in this call; false when nobody is signed in, when it was queued
    // (offline, no access token to be had, failed upload), or when it cannot be sent.
    void syncFocusSession(const FocusSession &session, std::function<void(bool uploaded)> completion) override;
    // Queues every session whose syncFocusSession has not ended (termination).
    void queueUnfinishedUploads() override;

    // --- The engine's seam and the launch sync

    // The signed-in person's sessions that started at or after since (an invalid
    // since: no such filter), newest first, at most limit; empty on any failure.
    void fetchFocusSessions(const QDateTime &since, int limit, QObject *context, FetchCompletion completion) override;

    // --- The account's seam

    // Empties the queue (the file then holds "[]"), clears isSyncing and
    // lastSyncTime. A running pass notices the change through the store's epoch.
    void cancelAllSyncTasks() override;

    // --- Draining

    // One drain pass over the entries of the person whose session the client holds
    // (the others wait for their owner), unless there are none. A pass requested
    // while one runs starts after it.
    void processQueue();
    // A network report: usable or not. The change to usable starts a drain.
    void handlePathUpdate(bool satisfied);

signals:
    void isSyncingChanged();
    void isOnlineChanged();
    void lastSyncTimeChanged();

private:
    // A queue entry: the operation and a number that names this entry in memory, so
    // that the end of a pass removes exactly the entries it carried out.
    struct Entry
    {
        quint64 serial = 0;
        SyncOperation operation;
    };
    struct Pass;
    using UserIdCompletion = std::function<void(std::optional<QUuid>)>;
    using UploadCompletion = std::function<void(bool)>;

    void setSyncing(bool value);
    void setOnline(bool value);
    void setLastSyncTime(const std::optional<QDateTime> &value);

    BackendClient *client() const;
    qint64 currentEpoch() const;
    void getCurrentUserId(UserIdCompletion completion);
    // The person to queue for when no access token can be had.
    std::optional<QUuid> signedInPerson() const;
    // The person of the client's session: the only one whose rows the backend takes.
    std::optional<QUuid> sessionPerson() const;
    // Removes queued copies of a session that was just uploaded directly.
    void dropQueuedCopies(const SyncOperation &uploaded);
    void uploadSession(const FocusSessionDTO &row, bool requeueOnFailure, qint64 epoch, UploadCompletion completion);
    void upsert(const SyncOperation &operation, std::function<void(std::optional<BackendError>)> completion);
    void queueOperation(const SyncOperation &operation);
    void saveQueue();
    void processOperation(const SyncOperation &operation, UploadCompletion completion);
    void runPass(const std::shared_ptr<Pass> &pass);
    void endPass(const std::shared_ptr<Pass> &pass, bool epochHeld);
    void markSessionsSynced(const QList<FocusSessionDTO> &rows);
    void startSyncTimer();
    // The backend answered a call: the queue has a way out.
    void onServiceAnswered();

    Services m_services;
    QPointer<AuthManager> m_auth;
    QPointer<SessionPersistenceManager> m_store;
    SyncStorage m_storage;

    bool m_isSyncing = false;
    bool m_isOnline = true;
    std::optional<QDateTime> m_lastSyncTime;

    QString m_deviceId;
    QList<Entry> m_queue;
    quint64 m_nextSerial = 1;
    bool m_passRunning = false;
    bool m_passRequested = false;
    std::optional<QDateTime> m_lastFailedPass; // when the last pass that kept failures ended
    QHash<QUuid, FocusSession> m_unfinished;   // sessions whose syncFocusSession has not ended
    std::unique_ptr<ScheduledTask> m_syncTimer;
};

} // namespace tamlo
