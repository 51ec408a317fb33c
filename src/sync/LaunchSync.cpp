#include "sync/LaunchSync.h"

#include "account/AuthManagerInterface.h"
#include "engine/FocusEngineInterface.h"
#include "platform/Clock.h"
#include "platform/HeapRelease.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Uuid.h"
#include "store/SessionPersistenceManager.h"
#include "sync/SupabaseSyncManager.h"

#include <iterator>
#include <utility>

namespace tamlo {

namespace {

constexpr int kWindowDays = 65;

} // namespace

const QString LaunchSync::kInitialMigrationKey = QStringLiteral("supabase_initial_migration_v2");
const QString LaunchSync::kLocalModeLine =
    QStringLiteral("💻 [Sync] Local mode: no backend is configured, sessions stay on this computer");

// One upload of the unsynced local sessions.
struct LaunchSync::Migration
{
    bool alreadyCompleted = false;
    qint64 epoch = 0;
    std::vector<FocusSession> pending;
    size_t next = 0;
    int successes = 0;
    int failures = 0;
    std::function<void()> done;
};

LaunchSync::LaunchSync(AuthManagerInterface &auth, SessionPersistenceManager &store, SupabaseSyncManager &sync,
                       FocusEngineInterface *engine, UserDefaults &defaults, const Clock &clock, Scheduler &scheduler,
                       QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_store(store)
    , m_sync(sync)
    , m_engine(engine)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_scheduler(scheduler)
{}

LaunchSync::~LaunchSync() = default;

void LaunchSync::syncDataOnLaunch()
{
    // Without a backend there is no sign-in to wait for and nothing to sync.
    if (isLocalMode(&m_auth)) {
        if (!std::exchange(m_saidLocalMode, true))
            log::print(kLocalModeLine);
        return;
    }
    // Two runs at once would race on the engine's flag and on the uploads; the
    // second one waits for the first.
    if (m_running) {
        m_rerunRequested = true;
        TAMLO_DEBUG(QStringLiteral("[Sync] Launch sync already running; another run follows it"));
        return;
    }
    m_running = true;
    startRun();
}

bool LaunchSync::coversSignIn() const
{
    if (!m_running)
        return false;
    return m_rerunRequested || !m_runEpoch || *m_runEpoch == m_store.authEpoch();
}

void LaunchSync::startRun()
{
    m_runEpoch.reset();
    log::print(QStringLiteral("🔄 [Sync] syncDataOnLaunch called"));
    if (m_engine)
        m_engine->setSyncDataOnLaunchRunning(true);
    checkAuth(1);
}

void LaunchSync::checkAuth(int attempt)
{
    if (m_auth.isAuthenticated()) {
        log::print(QStringLiteral("✅ [Sync] Auth confirmed on attempt ") + QString::number(attempt));
        afterAuthWait();
        return;
    }
    log::print(
        QStringLiteral("⏳ [Sync] Waiting for auth restoration (attempt %1/%2)...").arg(attempt).arg(kAuthAttempts));
    m_scheduler.singleShot(seconds(kAuthCheckInterval), this, [this, attempt] {
        if (attempt < kAuthAttempts)
            checkAuth(attempt + 1);
        else
            afterAuthWait();
    });
}

void LaunchSync::afterAuthWait()
{
    const std::optional<QString> email = m_auth.currentUserEmail();
    if (!m_auth.isAuthenticated()) {
        log::print(QStringLiteral("⚠️ [Sync] User not authenticated after waiting, skipping cloud sync"));
        log::print(QStringLiteral("⚠️ [Sync] isAuthenticated = false"));
        log::print(QStringLiteral("⚠️ [Sync] currentUserEmail = ") +
                   (email ? log::maskEmail(*email) : QStringLiteral("nil")));
        finishRun();
        return;
    }
    m_runEpoch = m_store.authEpoch();
    log::print(QStringLiteral("🔄 [Sync] Starting launch sync for user: ") +
               (email ? log::maskEmail(*email) : QStringLiteral("unknown")));
    runInitialSupabaseMigration([this] { fetchAndMerge(); });
}

void LaunchSync::fetchAndMerge()
{
    const QDateTime since = calendarDaysBefore(m_clock.now(), kWindowDays);
    log::print(QStringLiteral("🔄 [Sync] Fetching cloud sessions since ") + log::describe(since) +
               QStringLiteral("..."));
    // The fetch is for the person active now; the merge writes only if they still are.
    const qint64 epoch = m_store.authEpoch();
    m_sync.fetchFocusSessions(since, kFetchLimit, this, [this, epoch](QList<FocusSession> cloud) {
        log::print(QStringLiteral("☁️ [Sync] Fetched %1 cloud sessions").arg(cloud.size()));
        // Merged on the store's worker: the keyring may take its time to give the key.
        m_store.mergeSessions(
            std::vector<FocusSession>(std::make_move_iterator(cloud.begin()), std::make_move_iterator(cloud.end())),
            MergePolicy::newerSyncWins, epoch, this, [this](std::optional<std::vector<FocusSession>> merged) {
                if (!merged) {
                    // Another person became active meanwhile (or nobody is): the engine
                    // held back its own reload while this ran, so it gets the active
                    // owner's history here; a later run merges theirs.
                    TAMLO_DEBUG(
                        QStringLiteral("[Sync] The signed-in user changed during the launch sync; results dropped"));
                    if (!m_engine) {
                        finishRun();
                        return;
                    }
                    m_store.loadSessions(this, [this](std::vector<FocusSession> current) {
                        if (m_engine)
                            m_engine->setSessionHistory(QList<FocusSession>(std::make_move_iterator(current.begin()),
                                                                            std::make_move_iterator(current.end())));
                        finishRun();
                    });
                    return;
                }
                const qsizetype count = qsizetype(merged->size());
                log::print(QStringLiteral("🔀 [Sync] Merged to %1 total sessions").arg(count));
                if (m_engine) {
                    m_engine->setSessionHistory(QList<FocusSession>(std::make_move_iterator(merged->begin()),
                                                                    std::make_move_iterator(merged->end())));
                    log::print(QStringLiteral("📊 [Sync] Updated FocusViewModel with %1 sessions").arg(count));
                } else {
                    log::print(QStringLiteral("⚠️ [Sync] FocusViewModel is nil, cannot update session history"));
                }
                log::print(QStringLiteral("✅ [Sync] Launch sync complete: %1 sessions").arg(count));
                finishRun();
            });
    });
    m_store.loadSessions(this, [](const std::vector<FocusSession> &local) {
        log::print(QStringLiteral("📂 [Sync] Loaded %1 local sessions").arg(local.size()));
    });
}

void LaunchSync::finishRun()
{
    emit runFinished();
    if (std::exchange(m_rerunRequested, false)) {
        QMetaObject::invokeMethod(this, &LaunchSync::startRun, Qt::QueuedConnection);
        return;
    }
    m_running = false;
    if (m_engine)
        m_engine->setSyncDataOnLaunchRunning(false);
    // What waited in the upload queue goes now, not at the first timer drain.
    m_sync.processQueue();
    // The run held the history several times over (the reply, both lists, the merge);
    // once the views have taken the new history, what was freed goes back.
    m_scheduler.singleShot(seconds(kHeapReleaseDelay), this, [] { releaseFreeHeapMemory(); });
}

// --- Upload of unsynced sessions

void LaunchSync::runInitialSupabaseMigration(std::function<void()> done)
{
    auto migration = std::make_shared<Migration>();
    migration->alreadyCompleted = m_defaults.boolValue(kInitialMigrationKey);
    migration->done = std::move(done);
    if (migration->alreadyCompleted)
        log::print(QStringLiteral("✅ [Migration] Already completed (v2)"));
    if (!m_auth.isAuthenticated()) {
        if (!migration->alreadyCompleted)
            log::print(QStringLiteral("⚠️ [Migration] Not authenticated, skipping migration"));
        migration->done();
        return;
    }
    // After the first complete upload this still runs at every launch as a catch-up:
    // a session whose upload failed and whose queued retry was dropped (a sign-out
    // empties the queue) would otherwise never reach the backend. The one-time upload
    // has said it is done; the catch-up speaks in lines of its own.
    if (!migration->alreadyCompleted)
        log::print(QStringLiteral("🔄 [Migration] Starting initial Supabase migration (v2)..."));
    migration->epoch = m_store.authEpoch();
    m_store.loadSessions(this, [this, migration](const std::vector<FocusSession> &local) {
        if (!migration->alreadyCompleted)
            log::print(QStringLiteral("📂 [Migration] Found %1 local sessions").arg(local.size()));
        for (const FocusSession &session : local) {
            if (!session.lastSyncedAt)
                migration->pending.push_back(session);
        }
        if (!migration->alreadyCompleted)
            log::print(QStringLiteral("📤 [Migration] %1 sessions need syncing").arg(migration->pending.size()));
        else if (!migration->pending.empty())
            log::print(QStringLiteral("📤 [Sync] Catching up unsynced sessions: %1").arg(migration->pending.size()));
        if (migration->pending.empty()) {
            if (!migration->alreadyCompleted) {
                m_defaults.setBool(kInitialMigrationKey, true);
                log::print(QStringLiteral("✅ [Migration] Complete (v2)"));
            }
            migration->done();
            return;
        }
        uploadNext(migration);
    });
}

void LaunchSync::uploadNext(const std::shared_ptr<Migration> &migration)
{
    if (migration->next >= migration->pending.size()) {
        finishMigration(migration);
        return;
    }
    if (m_store.authEpoch() != migration->epoch) {
        // These sessions belong to the person who was signed in; the next one's run
        // uploads theirs.
        TAMLO_DEBUG(QStringLiteral("[Migration] The signed-in user changed; upload stopped"));
        migration->done();
        return;
    }
    const FocusSession session = migration->pending[migration->next];
    const QPointer<LaunchSync> self(this);
    m_sync.syncFocusSession(session, [self, migration, session](bool uploaded) {
        if (!self)
            return;
        if (uploaded) {
            ++migration->successes;
            FocusSession synced = session;
            synced.lastSyncedAt = self->m_clock.now();
            if (self->m_store.authEpoch() == migration->epoch)
                self->m_store.replaceSession(synced);
        } else {
            ++migration->failures;
            log::print((migration->alreadyCompleted ? QStringLiteral("❌ [Sync] Catch-up failed to upload session ")
                                                    : QStringLiteral("❌ [Migration] Failed to upload session ")) +
                       uuidString(session.id));
        }
        ++migration->next;
        self->m_scheduler.singleShot(seconds(kUploadPause), self, [self, migration] { self->uploadNext(migration); });
    });
}

void LaunchSync::finishMigration(const std::shared_ptr<Migration> &migration)
{
    log::print((migration->alreadyCompleted ? QStringLiteral("📊 [Sync] Catch-up results: %1 success, %2 failed")
                                            : QStringLiteral("📊 [Migration] Upload results: %1 success, %2 failed"))
                   .arg(migration->successes)
                   .arg(migration->failures));
    if (!migration->alreadyCompleted) {
        m_defaults.setBool(kInitialMigrationKey, true);
        log::print(QStringLiteral("✅ [Migration] Complete (v2)"));
    }
    migration->done();
}

} // namespace tamlo

#include "moc_LaunchSync.cpp"
