#pragma once

#include "engine/FocusSession.h"
#include "sync/LaunchSyncInterface.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tamlo {

class AuthManagerInterface;
class Clock;
class FocusEngineInterface;
class Scheduler;
class SessionPersistenceManager;
class SupabaseSyncManager;
class UserDefaults;

// Reconciles the signed-in person's session history with the backend. The shell
// owns one and calls syncDataOnLaunch() at the end of launching and on every
// "AuthManagerDidSignIn".
//
// A run waits up to 3 s for a restored sign-in, uploads the local sessions that
// were never synced, fetches the person's sessions of the last 65 days, merges
// them into the local file (the cloud copy wins only when its sync date, else its
// start time, is strictly later), and hands the result to the focus engine as its
// history, then drains the upload queue once. Runs never overlap: one requested
// while another runs starts after it. A sign-in that the run in progress covers
// (coversSignIn) needs no run of its own: at a start with a stored sign-in the
// restored sign-in is announced too, and one sync serves both.
// The engine's isSyncDataOnLaunchRunning is true from the first run's start to the
// last run's end. In local mode (no backend) nothing runs: the engine keeps the
// history it loaded itself, and one line says why.
//
// Main thread only; every line is printed.
class LaunchSync final : public QObject, public LaunchSyncInterface
{
    Q_OBJECT
public:
    static const QString kInitialMigrationKey; // "supabase_initial_migration_v2"
    // Said once, at the first request, by a build without a backend (local mode),
    // whose requests start no run.
    static const QString kLocalModeLine;
    static constexpr int kAuthAttempts = 6;
    static constexpr double kAuthCheckInterval = 0.5; // seconds
    static constexpr double kUploadPause = 0.1;       // seconds after each upload
    static constexpr int kFetchLimit = 1000;
    static constexpr double kHeapReleaseDelay = 1; // seconds after the last run ends

    // All must outlive the object; engine may be null (the history is then only saved).
    LaunchSync(AuthManagerInterface &auth, SessionPersistenceManager &store, SupabaseSyncManager &sync,
               FocusEngineInterface *engine, UserDefaults &defaults, const Clock &clock, Scheduler &scheduler,
               QObject *parent = nullptr);
    ~LaunchSync() override;

    // Starts a run and returns at once; while one runs, the request is remembered
    // and one more run follows it.
    void syncDataOnLaunch() override;

    // A run is in progress.
    bool isRunning() const { return m_running; }

    // Whether a sign-in announced now is synced without another run: a run is in
    // progress that still waits for the sign-in, or syncs the person active now (the
    // store's epoch has not moved since it saw them signed in), or another run is
    // already due after it.
    bool coversSignIn() const override;

    // Uploads the local sessions without a sync date (each followed by a 100 ms
    // pause), marks the uploaded ones synced and, the first time it gets that far,
    // sets kInitialMigrationKey. Once that is set it says so and goes on as a catch-up
    // of the sessions still unsynced, with lines of its own ("[Sync] Catch-up ...").
    // done runs on the main thread when it is over (before this returns when nobody
    // is signed in).
    void runInitialSupabaseMigration(std::function<void()> done);

signals:
    // A run ended (signed in or not); the next queued run, if any, starts after this.
    void runFinished();

private:
    struct Migration;

    void startRun();
    void checkAuth(int attempt);
    void afterAuthWait();
    void fetchAndMerge();
    void uploadNext(const std::shared_ptr<Migration> &migration);
    void finishMigration(const std::shared_ptr<Migration> &migration);
    void finishRun();

    AuthManagerInterface &m_auth;
    SessionPersistenceManager &m_store;
    SupabaseSyncManager &m_sync;
    QPointer<FocusEngineInterface> m_engine;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    Scheduler &m_scheduler;

    bool m_running = false;
    bool m_rerunRequested = false;
    bool m_saidLocalMode = false;
    // The store's epoch when the run in progress found someone signed in.
    std::optional<qint64> m_runEpoch;
};

} // namespace tamlo
