/*
 * Sends rows to the backend, either directly or through a saved queue drained in passes, and
 * fetches a person's focus sessions. Each queue entry carries a serial number, so a pass removes
 * exactly the entries it sent even when newer copies replaced them meanwhile. Drains start from
 * the repeating timer, the network coming back, a backend answer or a direct call to processQueue;
 * one pass runs at a time and a request during one runs after it. The store's auth epoch, read
 * when an upload or pass begins, decides whether its results still apply when it ends. Sessions
 * whose upload has not finished wait in m_unfinished so queueUnfinishedUploads can queue them.
 */
#include "sync/SupabaseSyncManager.h"

#include "account/AuthManager.h"
#include "backend/BackendClient.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NetworkMonitor.h"
#include "platform/Scheduler.h"
#include "platform/Uuid.h"
#include "store/SessionPersistenceManager.h"

#include <QJsonArray>

#include <utility>

namespace tamlo {

namespace {

// The error each request path reports when client() is null, that is without a backend.
BackendError notConfigured()
{
    return BackendError::invalidRequest(QStringLiteral("the backend is not configured"));
}

QString userForLog(const QUuid &userId)
{
    return log::shortUserId(uuidString(userId));
}

// The log lines of a queued upload of each row type other than the session's (whose
// upload prints its own); a new row type does not build without its lines.
struct UploadLines
{
    QString uploaded;
    QString failed; // followed by the error
};

// One overload per row type, chosen by overload resolution inside processOperation's visit, so a
// row type without one fails to compile there.
UploadLines uploadLines(const AppPreferenceDTO &row)
{
    return {QStringLiteral("✅ [Sync] App preference uploaded: ") + row.bundleId,
            QStringLiteral("❌ [Sync] Failed to upload app preference: ")};
}

UploadLines uploadLines(const SavedLocationDTO &row)
{
    return {QStringLiteral("✅ [Sync] Location uploaded: ") + row.name,
            QStringLiteral("❌ [Sync] Failed to upload location: ")};
}

UploadLines uploadLines(const FocusScoreDTO &row)
{
    return {QStringLiteral("✅ [Sync] Focus score uploaded for ") + log::describe(row.date),
            QStringLiteral("❌ [Sync] Failed to upload focus score: ")};
}

UploadLines uploadLines(const AIInsightDTO &row)
{
    return {QStringLiteral("✅ [Sync] AI insight uploaded: ") + row.insightType,
            QStringLiteral("❌ [Sync] Failed to upload AI insight: ")};
}

UploadLines uploadLines(const WebsitePreferenceDTO &row)
{
    return {QStringLiteral("✅ [Sync] Website preference uploaded: ") + row.domain,
            QStringLiteral("❌ [Sync] Failed to upload website preference: ")};
}

} // namespace

// One drain pass: the queue as it was when the pass began, walked in order.
struct SupabaseSyncManager::Pass
{
    // The store's auth epoch when the pass began, compared before each entry after the first and
    // again at the end.
    qint64 epoch = 0;
    // The signed-in person's entries when the pass began, copied so changes to m_queue during the
    // pass do not shift the walk.
    QList<Entry> snapshot;
    qsizetype next = 0;
    // Serials of the entries the backend accepted; endPass removes exactly these.
    QSet<quint64> succeeded;
    // The session rows among the accepted entries, marked synced in the store when the pass ends.
    QList<FocusSessionDTO> uploadedSessions;
};

SupabaseSyncManager::SupabaseSyncManager(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_auth(m_services.auth)
    , m_store(m_services.store)
    , m_storage(m_services.storageFolder, m_services.defaults)
{
    if (!client()) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [SupabaseSyncManager] Missing Supabase credentials - sync disabled"));
        TAMLO_DEBUG(QStringLiteral(
            "⚠️ [SupabaseSyncManager] No valid Supabase client available - sync will fail gracefully"));
    }

    // The device id and the saved queue load even without a backend, so an earlier queue is kept
    // and visible through syncQueue.
    m_deviceId = m_storage.loadOrCreateDeviceId();
    // Entries read from the file get fresh serials in file order; serials are never written, they
    // only tell entries apart while the process runs.
    for (const SyncOperation &operation : m_storage.loadSyncQueue())
        m_queue.append(Entry{m_nextSerial++, operation});
    // Local mode: nothing to send to, so neither the network nor the timer starts a drain.
    if (!client())
        return;

    // A path monitor reports the path it starts on; the report arrives like any other.
    // Without a backend there is nothing to send, and the network is not watched.
    if (NetworkMonitor *monitor = m_services.networkMonitor; monitor && client()) {
        connect(monitor, &NetworkMonitor::onlineChanged, this, &SupabaseSyncManager::handlePathUpdate);
        // Queued so the starting report is handled after the constructor returns; the QPointer
        // drops it if the monitor is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, monitor = QPointer<NetworkMonitor>(monitor)] {
                if (monitor)
                    handlePathUpdate(monitor->isOnline());
            },
            Qt::QueuedConnection);
    }
    // Any backend answer may start a drain; onServiceAnswered decides when it does not.
    connect(client(), &BackendClient::serviceAnswered, this, &SupabaseSyncManager::onServiceAnswered);
    startSyncTimer();
    TAMLO_DEBUG(QStringLiteral("✅ [SupabaseSyncManager] Initialized with device ID: ") + m_deviceId);
}

SupabaseSyncManager::~SupabaseSyncManager()
{}

// --- Published state

void SupabaseSyncManager::setSyncing(bool value)
{
    // Each setter emits on every call, also when the value did not change.
    m_isSyncing = value;
    emit isSyncingChanged();
}

void SupabaseSyncManager::setOnline(bool value)
{
    m_isOnline = value;
    emit isOnlineChanged();
}

void SupabaseSyncManager::setLastSyncTime(const std::optional<QDateTime> &value)
{
    m_lastSyncTime = value;
    emit lastSyncTimeChanged();
}

// The queue without serials, in order; this list is what saveQueue writes to the file.
QList<SyncOperation> SupabaseSyncManager::syncQueue() const
{
    QList<SyncOperation> operations;
    operations.reserve(m_queue.size());
    for (const Entry &entry : m_queue)
        operations.append(entry.operation);
    return operations;
}

// --- Helpers

BackendClient *SupabaseSyncManager::client() const
{
    return m_auth ? m_auth->supabaseClient() : nullptr;
}

qint64 SupabaseSyncManager::currentEpoch() const
{
    // 0 without a store, so the epoch checks then never see a change.
    return m_store ? m_store->authEpoch() : 0;
}

bool SupabaseSyncManager::isAuthenticated() const
{
    // A known user id counts as signed in even when the auth manager does not report an active
    // session.
    return m_auth && (m_auth->isAuthenticated() || m_auth->currentUserId().has_value());
}

bool SupabaseSyncManager::hasBackend() const
{
    return m_auth && m_auth->hasAccountService();
}

// Nothing when no id is known or the stored id does not parse as a UUID.
std::optional<QUuid> SupabaseSyncManager::signedInPerson() const
{
    if (!m_auth)
        return std::nullopt;
    const std::optional<QString> userId = m_auth->currentUserId();
    return userId ? parseUuid(*userId) : std::nullopt;
}

void SupabaseSyncManager::getCurrentUserId(UserIdCompletion completion)
{
    const auto failed = [](const BackendError &error) {
        log::print(QStringLiteral("❌ [Sync] Failed to get user ID: ") + error.description());
        log::print(QStringLiteral("❌ [Sync] This usually means: no active auth session or token expired"));
    };
    BackendClient *backend = client();
    // Without a backend the completion still runs later, on a queued call, so callers see the same
    // asynchronous order either way.
    if (!backend) {
        QMetaObject::invokeMethod(
            this,
            [failed, completion = std::move(completion)] {
                failed(notConfigured());
                completion(std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    backend->currentSession(this, [failed, completion = std::move(completion)](BackendResult<BackendSession> result) {
        if (const auto *error = std::get_if<BackendError>(&result)) {
            failed(*error);
            completion(std::nullopt);
            return;
        }
        // The id delivered is the backend session's user, not the auth manager's stored id.
        const BackendUser &user = std::get<BackendSession>(result).user;
        log::print(QStringLiteral("✅ [Sync] getCurrentUserId - Session found, user: ") +
                   (user.email ? log::maskEmail(*user.email) : QStringLiteral("no email")));
        completion(user.id);
    });
}

// --- Uploads

void SupabaseSyncManager::syncFocusSession(const FocusSession &session, std::function<void(bool)> completion)
{
    log::print(QStringLiteral("🔄 [Sync] syncFocusSession called for session ") + uuidString(session.id));
    // Read now, before the asynchronous user lookup, so a sign-out or switch in between is seen
    // when the answer arrives.
    const qint64 epoch = currentEpoch();
    // The session stays here until its completion runs; queueUnfinishedUploads queues whatever is
    // still here at exit.
    m_unfinished.insert(session.id, session);
    // The wrapper removes the entry on every outcome, including when the row was only queued.
    completion = [this, id = session.id, completion = std::move(completion)](bool uploaded) {
        m_unfinished.remove(id);
        completion(uploaded);
    };
    getCurrentUserId([this, session, epoch, completion = std::move(completion)](std::optional<QUuid> userId) {
        if (!userId) {
            // No access token now (offline with an expired token, or after the
            // re-authentication prompt): the person is still known, so the row waits
            // in the queue until a token can be had again.
            const std::optional<QUuid> person = signedInPerson();
            // Queued only while the same person is signed in under the same epoch; the row takes
            // the stored id because no session user is available.
            if (person && epoch == currentEpoch()) {
                log::print(QStringLiteral("📴 [Sync] No access token - queuing for later"));
                queueOperation(SyncOperation::uploadSession(
                    FocusSessionDTO::fromFocusSession(session, *person, m_deviceId, m_services.clock)));
                completion(false);
                return;
            }
            log::print(QStringLiteral("❌ [Sync] No authenticated user - cannot get userId"));
            completion(false);
            return;
        }
        log::print(QStringLiteral("✅ [Sync] Got userId: ") + userForLog(*userId));
        const FocusSessionDTO row = FocusSessionDTO::fromFocusSession(session, *userId, m_deviceId, m_services.clock);
        // Online by the network monitor's last report: a direct upload that queues itself on
        // failure; offline: queued, and completion reports false since nothing was sent yet.
        if (m_isOnline) {
            log::print(QStringLiteral("🌐 [Sync] Online - uploading directly"));
            uploadSession(row, true, epoch, completion);
            return;
        }
        log::print(QStringLiteral("📴 [Sync] Offline - queuing for later"));
        queueOperation(SyncOperation::uploadSession(row));
        completion(false);
    });
}

void SupabaseSyncManager::queueUnfinishedUploads()
{
    // Prefers the backend session's user, then the auth manager's stored id; with neither, nothing
    // is queued and m_unfinished is left as it is.
    std::optional<QUuid> person = sessionPerson();
    if (!person)
        person = signedInPerson();
    if (!person)
        return;
    for (const FocusSession &session : std::as_const(m_unfinished)) {
        log::print(QStringLiteral("📴 [Sync] Upload not finished at exit - queuing for later: ") +
                   uuidString(session.id));
        queueOperation(SyncOperation::uploadSession(
            FocusSessionDTO::fromFocusSession(session, *person, m_deviceId, m_services.clock)));
    }
    m_unfinished.clear();
}

void SupabaseSyncManager::upsert(const SyncOperation &operation,
                                 std::function<void(std::optional<BackendError>)> completion)
{
    BackendClient *backend = client();
    std::optional<BackendError> refused;
    QJsonObject row;
    // Both refusals, no backend and a row that cannot be encoded, reach the completion through a
    // queued call, never before upsert returns.
    if (!backend) {
        refused = notConfigured();
    } else {
        try {
            // Each row type writes itself with backend dates; a non-finite number or invalid date
            // becomes an invalidRequest error instead of an exception.
            row = std::visit([](const auto &r) { return r.toJson(DateCoding::backend); }, operation.row());
        } catch (const RowEncodingError &error) {
            refused = BackendError::invalidRequest(QString::fromUtf8(error.what()));
        }
    }
    if (refused) {
        QMetaObject::invokeMethod(
            this, [error = *refused, completion = std::move(completion)] { completion(error); }, Qt::QueuedConnection);
        return;
    }
    // Upserted into the row's own table; the reply body is ignored and only success or the error
    // reaches the completion.
    backend->execute(RestQuery(operation.table()).upsert(row), this,
                     [completion = std::move(completion)](BackendResult<QJsonValue> result) {
                         if (const auto *error = std::get_if<BackendError>(&result))
                             completion(*error);
                         else
                             completion(std::nullopt);
                     });
}

// requeueOnFailure is true for direct uploads, which queue their row on failure; a pass passes
// false because its failed entry simply stays in the queue.
void SupabaseSyncManager::uploadSession(const FocusSessionDTO &row, bool requeueOnFailure, qint64 epoch,
                                        UploadCompletion completion)
{
    log::print(QStringLiteral("📤 [Sync] Uploading session ") + uuidString(row.id) + QStringLiteral(" to Supabase..."));
    const SyncOperation operation = SyncOperation::uploadSession(row);
    upsert(operation, [this, operation, requeueOnFailure, epoch,
                       completion = std::move(completion)](std::optional<BackendError> error) {
        if (error) {
            log::print(QStringLiteral("❌ [Sync] Failed to upload session: ") + error->description());
            log::print(QStringLiteral("❌ [Sync] Error details: ") + error->description());
            // A row of the person who was signed in when the upload began never
            // joins the queue of the next one.
            if (requeueOnFailure && epoch == currentEpoch())
                queueOperation(operation);
            completion(false);
            return;
        }
        log::print(QStringLiteral("✅ [Sync] Focus session uploaded successfully: ") +
                   uuidString(std::get<FocusSessionDTO>(operation.row()).id));
        // A direct upload carries the newest copy: a queued one would only send an
        // older copy again after it.
        if (requeueOnFailure)
            dropQueuedCopies(operation);
        completion(true);
    });
}

void SupabaseSyncManager::dropQueuedCopies(const SyncOperation &uploaded)
{
    // Every entry of the same row goes, whatever its serial; the file is rewritten only when
    // something was removed.
    const qsizetype removed =
        m_queue.removeIf([&uploaded](const Entry &entry) { return entry.operation.isSameRow(uploaded); });
    if (removed > 0)
        saveQueue();
}

void SupabaseSyncManager::queueOperation(const SyncOperation &operation)
{
    // Encoded once to check the row can go into the queue file; a row that cannot is logged and
    // dropped rather than stored.
    try {
        operation.toJson();
    } catch (const RowEncodingError &error) {
        TAMLO_DEBUG(QStringLiteral("[Sync] Not queuing an operation that cannot be stored: ") +
                    QString::fromUtf8(error.what()));
        return;
    }
    // One entry per row (the program queues sessions only): a newer copy of a queued
    // session replaces it in place. It gets a new serial, so a pass that carried out
    // the older copy keeps it.
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [&operation](const Entry &entry) { return entry.operation.isSameRow(operation); });
    // Example: session A queued with serial 4 is replaced during a pass by a newer copy with
    // serial 9; the pass sent serial 4, so endPass removes nothing and serial 9 is sent next time.
    if (it != m_queue.end())
        *it = Entry{m_nextSerial++, operation};
    else
        m_queue.append(Entry{m_nextSerial++, operation});
    // Saved on every change so the queue outlives the process.
    saveQueue();
    TAMLO_DEBUG(QStringLiteral("📝 [Sync] Queued operation: ") + operation.description());
}

void SupabaseSyncManager::saveQueue()
{
    m_storage.saveSyncQueue(syncQueue());
}

// --- Draining

void SupabaseSyncManager::startSyncTimer()
{
    // Repeating: every kSyncInterval seconds processQueue runs, which returns at once on an empty
    // queue.
    m_syncTimer = m_services.scheduler.schedule(seconds(kSyncInterval), true, this, [this] { processQueue(); });
}

void SupabaseSyncManager::handlePathUpdate(bool satisfied)
{
    // Only changes act: going online schedules a drain, going offline only logs; a repeated report
    // of the same state just emits isOnlineChanged again.
    const bool wasOnline = m_isOnline;
    setOnline(satisfied);
    if (wasOnline && !satisfied)
        TAMLO_DEBUG(QStringLiteral("⚠️ [Sync] Network connection lost"));
    if (!wasOnline && satisfied) {
        TAMLO_DEBUG(QStringLiteral("✅ [Sync] Network connection restored"));
        // On the next turn, once every observer of the network's return has run: the
        // account lets its token be renewed at once again (it waits a minute after a
        // failed renewal otherwise).
        QMetaObject::invokeMethod(this, &SupabaseSyncManager::processQueue, Qt::QueuedConnection);
    }
}

std::optional<QUuid> SupabaseSyncManager::sessionPerson() const
{
    // The user of the backend's current session, whose rows the backend accepts; it may differ
    // from signedInPerson, the auth manager's stored id.
    const BackendClient *backend = client();
    if (!backend || !backend->session())
        return std::nullopt;
    return backend->session()->user.id;
}

void SupabaseSyncManager::onServiceAnswered()
{
    // A running pass already walks the queue, and an empty queue has nothing to send.
    if (m_passRunning || m_queue.isEmpty())
        return;
    // After a pass with failures, answers within kAnswerDrainPause seconds start nothing, so each
    // backend reply does not retry the same failing rows at once.
    if (m_lastFailedPass && m_lastFailedPass->msecsTo(m_services.clock.now()) < qint64(kAnswerDrainPause * 1000))
        return;
    QMetaObject::invokeMethod(this, &SupabaseSyncManager::processQueue, Qt::QueuedConnection);
}

void SupabaseSyncManager::processQueue()
{
    // Offline by the desktop's report is not asked: the uploads themselves tell.
    if (m_queue.isEmpty())
        return;
    // Remembered; endPass starts one more drain when the running pass ends.
    if (m_passRunning) {
        m_passRequested = true;
        return;
    }
    // Only the rows of the person whose session sends them: the backend refuses
    // anybody else's, so another person's entries wait for their owner.
    const std::optional<QUuid> person = sessionPerson();
    // Without a session user no entry matches and nothing runs; entries of other owners stay
    // queued as they are.
    QList<Entry> own;
    for (const Entry &entry : std::as_const(m_queue)) {
        if (person && entry.operation.ownerId() == *person)
            own.append(entry);
    }
    if (own.isEmpty())
        return;
    auto pass = std::make_shared<Pass>();
    pass->epoch = currentEpoch();
    pass->snapshot = std::move(own);
    m_passRunning = true;
    setSyncing(true);
    TAMLO_DEBUG(QStringLiteral("🔄 [Sync] Processing queue with %1 operations (epoch: %2)")
                    .arg(pass->snapshot.size())
                    .arg(pass->epoch));
    runPass(pass);
}

void SupabaseSyncManager::runPass(const std::shared_ptr<Pass> &pass)
{
    // All entries done: the results apply only if the epoch still matches the one the pass began
    // with.
    if (pass->next >= pass->snapshot.size()) {
        endPass(pass, currentEpoch() == pass->epoch);
        return;
    }
    // The first entry is sent without a check; from the second on a moved epoch stops the pass.
    // Example: three entries, the epoch moves while the first uploads, the pass stops and all
    // three stay queued, the first included.
    if (pass->next > 0 && currentEpoch() != pass->epoch) {
        TAMLO_DEBUG(QStringLiteral("[Sync] User changed during sync, aborting queue processing"));
        endPass(pass, false);
        return;
    }
    // Entries go one at a time, the next only after the previous completion; the shared Pass keeps
    // the walk's state alive across the callbacks.
    const Entry entry = pass->snapshot[pass->next];
    processOperation(entry.operation, [this, pass, entry](bool succeeded) {
        if (succeeded) {
            pass->succeeded.insert(entry.serial);
            if (const auto *row = std::get_if<FocusSessionDTO>(&entry.operation.row()))
                pass->uploadedSessions.append(*row);
        }
        ++pass->next;
        runPass(pass);
    });
}

void SupabaseSyncManager::endPass(const std::shared_ptr<Pass> &pass, bool epochHeld)
{
    // When the epoch moved, the queue, the last sync time and the store's marks are left
    // untouched; otherwise the accepted serials are removed and the queue saved.
    if (!epochHeld) {
        if (pass->next >= pass->snapshot.size())
            TAMLO_DEBUG(QStringLiteral("[Sync] User changed after sync, discarding results"));
        setSyncing(false);
    } else {
        // Entries added during the pass stay, and so do the failed ones, each once.
        m_queue.removeIf([&pass](const Entry &entry) { return pass->succeeded.contains(entry.serial); });
        saveQueue();
        setSyncing(false);
        setLastSyncTime(m_services.clock.now());
        // Any failed entry records the time, which onServiceAnswered uses to hold back drains; a
        // pass with no failure clears it.
        if (pass->succeeded.size() < pass->snapshot.size())
            m_lastFailedPass = m_services.clock.now();
        else
            m_lastFailedPass.reset();
        if (!m_queue.isEmpty())
            TAMLO_DEBUG(QStringLiteral("⚠️ [Sync] %1 operations failed, will retry").arg(m_queue.size()));
        else
            TAMLO_DEBUG(QStringLiteral("✅ [Sync] Queue processed successfully"));
        markSessionsSynced(pass->uploadedSessions);
    }
    m_passRunning = false;
    // Cleared first so the remembered drain can start a new pass instead of being remembered
    // again.
    if (std::exchange(m_passRequested, false))
        processQueue();
}

void SupabaseSyncManager::markSessionsSynced(const QList<FocusSessionDTO> &rows)
{
    if (rows.isEmpty() || !m_store)
        return;
    // Only rows of the store's active user are marked, compared as UUID text, so rows of a person
    // who has since switched stay unmarked.
    const std::optional<QString> activeUser = m_store->activeUserId();
    QSet<QUuid> ids;
    for (const FocusSessionDTO &row : rows) {
        if (activeUser && uuidString(row.userId) == *activeUser)
            ids.insert(row.id);
    }
    if (ids.isEmpty())
        return;
    // Marked on the store's worker, in the file as it is then.
    m_store->markSynced(ids, m_services.clock.now());
}

void SupabaseSyncManager::processOperation(const SyncOperation &operation, UploadCompletion completion)
{
    std::visit(
        [&](const auto &row) {
            // Sessions go through uploadSession without queuing on failure; other row types are
            // upserted with their own log lines.
            if constexpr (std::is_same_v<std::decay_t<decltype(row)>, FocusSessionDTO>) {
                uploadSession(row, false, currentEpoch(), std::move(completion));
            } else {
                upsert(operation, [lines = uploadLines(row),
                                   completion = std::move(completion)](std::optional<BackendError> error) {
                    TAMLO_DEBUG(error ? lines.failed + error->description() : lines.uploaded);
                    completion(!error);
                });
            }
        },
        operation.row());
}

void SupabaseSyncManager::cancelAllSyncTasks()
{
    TAMLO_DEBUG(QStringLiteral("[Sync] Cancelling all sync tasks due to user change"));
    // Entries of every owner go, not only the current person's, and a remembered drain request is
    // forgotten; the empty queue is then saved.
    m_queue.clear();
    m_passRequested = false;
    saveQueue();
    setSyncing(false);
    setLastSyncTime(std::nullopt);
    TAMLO_DEBUG(QStringLiteral("[Sync] All tasks cancelled and queue cleared"));
}

// --- Fetch

void SupabaseSyncManager::fetchFocusSessions(const QDateTime &since, int limit, QObject *context,
                                             FetchCompletion completion)
{
    log::print(QStringLiteral("🔄 [Sync] fetchFocusSessions called (since: ") +
               (since.isValid() ? log::describe(since) : QStringLiteral("nil")) + QStringLiteral(", limit: ") +
               QString::number(limit) + u')');
    // The completion is dropped when context has been destroyed by the time the answer arrives.
    const auto deliver = [context = QPointer<QObject>(context),
                          completion = std::move(completion)](QList<FocusSession> sessions) {
        if (context)
            completion(std::move(sessions));
    };
    // Every failure, like a missing user, delivers an empty list, so an empty list means either a
    // failure or no rows.
    const auto failed = [deliver](const QString &type, const QString &description) {
        log::print(QStringLiteral("❌ [Sync] Failed to fetch sessions: ") + description);
        log::print(QStringLiteral("❌ [Sync] Error type: ") + type);
        log::print(QStringLiteral("❌ [Sync] Error details: ") + description);
        deliver({});
    };
    getCurrentUserId([this, since, limit, deliver, failed](std::optional<QUuid> userId) {
        if (!userId) {
            log::print(QStringLiteral("❌ [Sync] fetchFocusSessions - No authenticated user"));
            deliver({});
            return;
        }
        log::print(QStringLiteral("✅ [Sync] fetchFocusSessions - Got userId: ") + userForLog(*userId));
        log::print(QStringLiteral("🔄 [Sync] Querying focus_sessions table..."));
        BackendClient *backend = client();
        if (!backend) {
            failed(QStringLiteral("BackendError"), notConfigured().description());
            return;
        }
        RestQuery query(FocusSessionDTO::kTable);
        // Only this user's rows, with start_time at or after since when since is valid, newest
        // first with null start times last, at most limit rows.
        query.select(QStringLiteral("*")).eq(QStringLiteral("user_id"), *userId);
        if (since.isValid())
            query.gte(QStringLiteral("start_time"), since);
        query.order(QStringLiteral("start_time"), RestQuery::Order::Descending, RestQuery::Nulls::Last).limit(limit);
        backend->execute(query, this, [deliver, failed](BackendResult<QJsonValue> result) {
            if (const auto *error = std::get_if<BackendError>(&result)) {
                failed(QStringLiteral("BackendError"), error->description());
                return;
            }
            QList<FocusSession> sessions;
            try {
                // A reply that is not a JSON array reads as an empty array, giving no sessions
                // rather than an error.
                const QJsonArray rows = std::get<QJsonValue>(result).toArray();
                sessions.reserve(rows.size());
                for (const QJsonValue &row : rows) {
                    // One row that is not an object or does not decode fails the whole fetch,
                    // which then delivers an empty list rather than the rows read so far.
                    if (!row.isObject())
                        throw json::DecodeError(QStringLiteral("a row is not an object"));
                    sessions.append(FocusSessionDTO::fromJson(row.toObject(), DateCoding::backend).toFocusSession());
                }
            } catch (const json::DecodeError &error) {
                failed(QStringLiteral("DecodingError"), error.message());
                return;
            }
            log::print(QStringLiteral("📥 [Sync] Raw response: %1 sessions from Supabase").arg(sessions.size()));
            log::print(QStringLiteral("✅ [Sync] Fetched %1 focus sessions").arg(sessions.size()));
            deliver(std::move(sessions));
        });
    });
}

} // namespace tamlo

#include "moc_SupabaseSyncManager.cpp"
