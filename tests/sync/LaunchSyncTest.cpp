#include "SyncFixture.h"

#include "FakeAuthManager.h"
#include "FakeFocusEngine.h"

#include "sync/LaunchSync.h"

#include <QRegularExpression>

#include <utility>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class LaunchSyncTest : public SyncFixture
{
protected:
    ~LaunchSyncTest() override
    {
        notifications.removeObserver(signInObserver);
        launch.reset();
    }

    void makeLaunchSync(AuthManagerInterface &authInterface, FocusEngineInterface *focusEngine)
    {
        launch = std::make_unique<LaunchSync>(authInterface, *store, *manager, focusEngine, env.defaults(), clock,
                                              scheduler);
    }

    void makeSignedIn(FocusEngineInterface *focusEngine)
    {
        launchSignedIn();
        makeLaunchSync(*auth, focusEngine);
    }

    // Runs the launch sync to its end; the 100 ms pauses pass as they come due.
    void runToEnd()
    {
        const int timers = scheduler.pendingCount();
        launch->syncDataOnLaunch();
        waitForRuns(timers);
    }

    // Waits until no run is in progress, passing the timers that came due beyond the
    // `timers` pending before.
    void waitForRuns(int timers)
    {
        ASSERT_TRUE(spinUntil([&] {
            if (!launch->isRunning())
                return true;
            if (scheduler.pendingCount() > timers)
                scheduler.advance(0.1);
            return !launch->isRunning();
        })) << "the launch sync never ended";
        settle();
    }

    // The delegate's answer to every "AuthManagerDidSignIn": on the next turn of the
    // event loop, a run, unless the run in progress covers the sign-in.
    void answerSignIns()
    {
        signInObserver = notifications.addObserver(notifications::kDidSignIn, nullptr, [this](const Notification &) {
            scheduler.singleShot(Scheduler::Duration(0), &engine, [this] {
                if (launch && !launch->coversSignIn())
                    launch->syncDataOnLaunch();
            });
        });
    }

    // The composition root's order at start: the auth manager (its restore begins),
    // the sync manager and the launch sync; nothing has run on the event loop yet.
    void startProgram()
    {
        auth = std::make_unique<AuthManager>(AuthManager::Services{secrets, clock, scheduler, env.defaults(), browser,
                                                                   notifications, &network, store.get()});
        manager = std::make_unique<SupabaseSyncManager>(
            SupabaseSyncManager::Services{clock, scheduler, env.defaults(), Locations::current().productFolderPath(),
                                          auth.get(), store.get(), &network});
        auth->setSyncService(manager.get());
        store->setSyncService(manager.get());
        makeLaunchSync(*auth, &engine);
    }

    void stopProgram()
    {
        notifications.removeObserver(std::exchange(signInObserver, 0));
        launch.reset();
        auth->setSyncService(nullptr);
        store->setSyncService(nullptr);
        manager.reset();
        auth.reset();
    }

    qsizetype sessionFetches() const { return backend.http().requestsTo("GET", "/rest/v1/focus_sessions").size(); }

    // Refuses writes of the session rows with these identifiers (owner rule kept).
    void refuseUploadsOf(const QSet<QUuid> &ids)
    {
        backend.setPolicy(FocusSessionDTO::kTable,
                          [ids](BackendDouble::Access access, const QJsonObject &row, const QString &subject) {
                              const auto owner = parseUuid(row.value(QStringLiteral("user_id")).toString());
                              const auto caller = parseUuid(subject);
                              if (!owner || !caller || *owner != *caller)
                                  return false;
                              const auto id = parseUuid(row.value(QStringLiteral("id")).toString());
                              return access == BackendDouble::Access::Read || !id || !ids.contains(*id);
                          });
    }

    FocusSession local(const QDateTime &start, const std::optional<QDateTime> &syncedAt)
    {
        FocusSession session = makeSession(start);
        session.lastSyncedAt = syncedAt;
        session.location = QStringLiteral("local");
        store->appendSession(session);
        return session;
    }

    // The cloud copy of a session, updated at updatedAt.
    void cloud(const QUuid &id, const QDateTime &start, const QDateTime &updatedAt)
    {
        QJsonObject row = sessionRowJson(id, jane.id, start);
        row.insert(QStringLiteral("updated_at"), backendDateText(updatedAt));
        row.insert(QStringLiteral("location"), QStringLiteral("cloud"));
        backend.putRows(FocusSessionDTO::kTable, {row});
    }

    static QStringList placesOf(const QList<FocusSession> &sessions)
    {
        QStringList places;
        for (const FocusSession &session : sessions)
            places << session.location.value_or(QStringLiteral("-"));
        return places;
    }

    FakeFocusEngine engine;
    std::unique_ptr<LaunchSync> launch;
    NotificationCenter::Token signInObserver = 0;
};

} // namespace

// --- Waiting for the sign-in

TEST_F(LaunchSyncTest, SignedInFromTheStartConfirmsOnTheFirstAttempt)
{
    makeSignedIn(&engine);
    LogCapture logs;
    runToEnd();
    EXPECT_EQ(logs.printed().value(0), QStringLiteral("🔄 [Sync] syncDataOnLaunch called"));
    EXPECT_EQ(logs.printed().value(1), QStringLiteral("✅ [Sync] Auth confirmed on attempt 1"));
    EXPECT_EQ(logs.printed().value(2), QStringLiteral("🔄 [Sync] Starting launch sync for user: j***@example.com"));
}

TEST_F(LaunchSyncTest, ASignInRestoredAfterOnePointTwoSecondsIsConfirmedOnTheFourthAttempt)
{
    makeManager();
    makeSync();
    FakeAuthManager fake;
    makeLaunchSync(fake, &engine);
    LogCapture logs;
    launch->syncDataOnLaunch();
    EXPECT_TRUE(engine.isSyncDataOnLaunchRunning());
    scheduler.advance(1.2);
    fake.setAuthenticated(true);
    scheduler.advance(0.3);
    EXPECT_EQ(logs.printed().mid(0, 5),
              QStringList({QStringLiteral("🔄 [Sync] syncDataOnLaunch called"),
                           QStringLiteral("⏳ [Sync] Waiting for auth restoration (attempt 1/6)..."),
                           QStringLiteral("⏳ [Sync] Waiting for auth restoration (attempt 2/6)..."),
                           QStringLiteral("⏳ [Sync] Waiting for auth restoration (attempt 3/6)..."),
                           QStringLiteral("✅ [Sync] Auth confirmed on attempt 4")}));
    ASSERT_TRUE(spinUntil([&] { return !launch->isRunning(); }));
}

TEST_F(LaunchSyncTest, NeverSignedInWaitsThreeSecondsAndSkipsEverything)
{
    makeManager();
    makeSync();
    FakeAuthManager fake;
    makeLaunchSync(fake, &engine);
    engine.setSessionHistory({makeSession(clock.now().addDays(-1))});
    LogCapture logs;
    launch->syncDataOnLaunch();
    scheduler.advance(2.9);
    EXPECT_TRUE(launch->isRunning());
    scheduler.advance(0.1);
    EXPECT_FALSE(launch->isRunning());

    QStringList expected{QStringLiteral("🔄 [Sync] syncDataOnLaunch called")};
    for (int attempt = 1; attempt <= 6; ++attempt)
        expected << QStringLiteral("⏳ [Sync] Waiting for auth restoration (attempt %1/6)...").arg(attempt);
    expected << QStringLiteral("⚠️ [Sync] User not authenticated after waiting, skipping cloud sync")
             << QStringLiteral("⚠️ [Sync] isAuthenticated = false")
             << QStringLiteral("⚠️ [Sync] currentUserEmail = nil");
    EXPECT_EQ(logs.printed(), expected);
    EXPECT_FALSE(engine.isSyncDataOnLaunchRunning());
    EXPECT_EQ(engine.sessionHistory().size(), 1) << "the history is left as it was";
    EXPECT_FALSE(env.defaults().contains(LaunchSync::kInitialMigrationKey));
    EXPECT_TRUE(backend.requests().isEmpty());
}

// A build without a backend (local mode): no sign-in can come, so nothing waits for
// one; one line says so once, however often a run is asked for.
TEST_F(LaunchSyncTest, InLocalModeNothingWaitsForASignInAndOneLineSaysWhy)
{
    makeManager();
    makeSync();
    FakeAuthManager fake;
    fake.accountService = false;
    makeLaunchSync(fake, &engine);
    engine.setSessionHistory({makeSession(clock.now().addDays(-1))});
    const int timers = scheduler.pendingCount();
    LogCapture logs;

    launch->syncDataOnLaunch();
    EXPECT_FALSE(launch->isRunning());
    EXPECT_FALSE(engine.isSyncDataOnLaunchRunning());
    EXPECT_EQ(scheduler.pendingCount(), timers) << "nothing waits";
    launch->syncDataOnLaunch();
    scheduler.advance(3);
    settle();

    EXPECT_EQ(logs.printed(), QStringList{LaunchSync::kLocalModeLine});
    EXPECT_EQ(engine.sessionHistory().size(), 1) << "the history is left as it was";
    EXPECT_TRUE(backend.requests().isEmpty());
}

// --- The upload of unsynced sessions

TEST_F(LaunchSyncTest, WithNothingUnsyncedTheFlagIsSetWithoutUploads)
{
    makeSignedIn(&engine);
    local(clock.now().addDays(-2), clock.now().addDays(-2));
    LogCapture logs;
    runToEnd();
    const QStringList printed = logs.printed();
    EXPECT_TRUE(printed.contains(QStringLiteral("🔄 [Migration] Starting initial Supabase migration (v2)...")));
    EXPECT_TRUE(printed.contains(QStringLiteral("📂 [Migration] Found 1 local sessions")));
    EXPECT_TRUE(printed.contains(QStringLiteral("📤 [Migration] 0 sessions need syncing")));
    EXPECT_TRUE(printed.contains(QStringLiteral("✅ [Migration] Complete (v2)")));
    EXPECT_FALSE(printed.join(u'\n').contains(QStringLiteral("Upload results")));
    EXPECT_TRUE(env.defaults().boolValue(LaunchSync::kInitialMigrationKey));
    EXPECT_TRUE(backend.http().requestsTo("POST", "/rest/v1/focus_sessions").isEmpty());
}

TEST_F(LaunchSyncTest, ThreeUnsyncedSessionsOfWhichTheSecondFails)
{
    makeSignedIn(&engine);
    const FocusSession first = local(clock.now().addDays(-3), std::nullopt);
    const FocusSession second = local(clock.now().addDays(-2), std::nullopt);
    const FocusSession third = local(clock.now().addDays(-1), std::nullopt);
    refuseUploadsOf({second.id});
    LogCapture logs;
    runToEnd();

    const QStringList printed = logs.printed();
    EXPECT_TRUE(printed.contains(QStringLiteral("📤 [Migration] 3 sessions need syncing")));
    EXPECT_EQ(printed.filter(QStringLiteral("❌ [Migration] Failed to upload session")),
              QStringList{QStringLiteral("❌ [Migration] Failed to upload session ") + uuidString(second.id)});
    EXPECT_TRUE(printed.contains(QStringLiteral("📊 [Migration] Upload results: 2 success, 1 failed")));
    EXPECT_TRUE(env.defaults().boolValue(LaunchSync::kInitialMigrationKey));
    EXPECT_TRUE(localSession(first.id)->lastSyncedAt.has_value());
    EXPECT_EQ(localSession(second.id)->lastSyncedAt, std::nullopt);
    EXPECT_TRUE(localSession(third.id)->lastSyncedAt.has_value());
    EXPECT_EQ(sessionRows().size(), 2);
}

// The first full upload is not the only catch-up: sessions that never reached the
// backend (an upload that failed and whose queued retry a sign-out dropped) go out at
// every launch. Once the first upload has completed the run says so and nothing more
// of it, as ever; the catch-up speaks in lines of its own, and only when it has
// something to upload.
TEST_F(LaunchSyncTest, AfterTheFirstUploadUnsyncedSessionsAreStillCaughtUpInLinesOfTheirOwn)
{
    makeSignedIn(&engine);
    env.defaults().setBool(LaunchSync::kInitialMigrationKey, true);
    local(clock.now().addDays(-4), clock.now().addDays(-4));
    struct Run
    {
        const char *what;
        int unsynced;
        bool secondRefused;
        int uploaded;
    };
    const Run runs[] = {
        {"nothing to catch up", 0, false, 0},
        {"one session missed", 1, false, 1},
        {"two missed, the second refused", 2, true, 1},
    };
    int days = 3;
    for (const Run &run : runs) {
        SCOPED_TRACE(run.what);
        QList<FocusSession> missed;
        for (int i = 0; i < run.unsynced; ++i)
            missed << local(clock.now().addDays(-days--), std::nullopt);
        refuseUploadsOf(run.secondRefused ? QSet<QUuid>{missed.value(1).id} : QSet<QUuid>{});
        const qsizetype rowsBefore = sessionRows().size();
        LogCapture logs;
        runToEnd();

        const QStringList printed = logs.printed();
        const qsizetype completed = printed.indexOf(QStringLiteral("✅ [Migration] Already completed (v2)"));
        ASSERT_GE(completed, 0) << printed.join(u'\n').toStdString();
        EXPECT_EQ(printed.filter(QStringLiteral("[Migration]")).size(), 1) << printed.join(u'\n').toStdString();
        EXPECT_TRUE(
            printed.value(completed - 1).startsWith(QStringLiteral("🔄 [Sync] Starting launch sync for user: ")));
        // Between the two lines of the launch sync, the catch-up's own (the store and the
        // upload say their own lines meanwhile).
        const qsizetype fetching = printed.indexOf(
            QRegularExpression(QStringLiteral("🔄 \\[Sync\\] Fetching cloud sessions since .*")), completed);
        ASSERT_GT(fetching, completed) << printed.join(u'\n').toStdString();
        const QStringList between = printed.mid(completed + 1, fetching - completed - 1);
        QStringList catchUp;
        if (run.unsynced > 0) {
            catchUp << QStringLiteral("📤 [Sync] Catching up unsynced sessions: %1").arg(run.unsynced);
            if (run.secondRefused)
                catchUp << QStringLiteral("❌ [Sync] Catch-up failed to upload session ") + uuidString(missed[1].id);
            catchUp << QStringLiteral("📊 [Sync] Catch-up results: %1 success, %2 failed")
                           .arg(run.uploaded)
                           .arg(run.unsynced - run.uploaded);
        }
        EXPECT_EQ(between.filter(QRegularExpression(QStringLiteral("Migration|Catch"))), catchUp);
        EXPECT_EQ(sessionRows().size(), rowsBefore + run.uploaded);
        for (const FocusSession &session : missed) {
            const bool refused = run.secondRefused && session.id == missed[1].id;
            EXPECT_EQ(localSession(session.id)->lastSyncedAt.has_value(), !refused);
        }
        EXPECT_TRUE(env.defaults().boolValue(LaunchSync::kInitialMigrationKey));
    }
}

// --- Fetch, merge and hand-over

TEST_F(LaunchSyncTest, TheMergeSettlesEachSessionAndBecomesTheHistory)
{
    makeSignedIn(&engine);
    env.defaults().setBool(LaunchSync::kInitialMigrationKey, true);
    const QDateTime ten = clock.now().addSecs(-3600);
    const QDateTime tenFive = ten.addSecs(300);
    const QDateTime cutoff = calendarDaysBefore(clock.now(), 65);

    const FocusSession cloudLater = local(clock.now().addDays(-1), ten);
    cloud(cloudLater.id, cloudLater.startTime, tenFive);
    const FocusSession equal = local(clock.now().addDays(-2), ten);
    cloud(equal.id, equal.startTime, ten);
    const FocusSession localLater = local(clock.now().addDays(-3), tenFive);
    cloud(localLater.id, localLater.startTime, ten);
    const QUuid cloudOnly = newUuid(), atCutoff = newUuid();
    cloud(cloudOnly, clock.now().addDays(-5), tenFive);
    cloud(atCutoff, cutoff, tenFive);

    LogCapture logs;
    runToEnd();

    const QList<FocusSession> history = engine.sessionHistory();
    EXPECT_EQ(placesOf(history), QStringList({QStringLiteral("cloud"), QStringLiteral("local"), QStringLiteral("local"),
                                              QStringLiteral("cloud"), QStringLiteral("cloud")}));
    QList<QUuid> ids;
    for (const FocusSession &session : history)
        ids << session.id;
    EXPECT_EQ(ids, QList<QUuid>({cloudLater.id, equal.id, localLater.id, cloudOnly, atCutoff}));
    const std::vector<FocusSession> saved = store->loadSessions();
    EXPECT_EQ(QList<FocusSession>(saved.begin(), saved.end()), history);
    EXPECT_FALSE(engine.isSyncDataOnLaunchRunning());

    const QStringList printed = logs.printed();
    const qsizetype fetching = printed.indexOf(QStringLiteral("🔄 [Sync] Fetching cloud sessions since ") +
                                               log::describe(cutoff) + QStringLiteral("..."));
    ASSERT_GE(fetching, 0);
    EXPECT_TRUE(printed.contains(QStringLiteral("📂 [Sync] Loaded 3 local sessions")));
    EXPECT_TRUE(printed.contains(QStringLiteral("☁️ [Sync] Fetched 5 cloud sessions")))
        << printed.join(u'\n').toStdString();
    EXPECT_EQ(printed.mid(printed.size() - 3),
              QStringList({QStringLiteral("🔀 [Sync] Merged to 5 total sessions"),
                           QStringLiteral("📊 [Sync] Updated FocusViewModel with 5 sessions"),
                           QStringLiteral("✅ [Sync] Launch sync complete: 5 sessions")}));
}

// A session that never reached the backend compares by its start time.
TEST_F(LaunchSyncTest, AnUnsyncedLocalSessionComparesByItsStartTime)
{
    makeSignedIn(&engine);
    const FocusSession beaten = local(clock.now().addDays(-1), std::nullopt);
    cloud(beaten.id, beaten.startTime, beaten.startTime.addSecs(1));
    const FocusSession kept = local(clock.now().addDays(-2), std::nullopt);
    cloud(kept.id, kept.startTime, kept.startTime);
    refuseUploadsOf({beaten.id, kept.id});
    runToEnd();
    EXPECT_EQ(placesOf(engine.sessionHistory()), QStringList({QStringLiteral("cloud"), QStringLiteral("local")}));
}

TEST_F(LaunchSyncTest, WithoutAnEngineTheMergedListIsStillSaved)
{
    makeSignedIn(nullptr);
    const QUuid id = newUuid();
    cloud(id, clock.now().addDays(-1), clock.now().addSecs(-60));
    LogCapture logs;
    runToEnd();
    EXPECT_TRUE(
        logs.printed().contains(QStringLiteral("⚠️ [Sync] FocusViewModel is nil, cannot update session history")));
    ASSERT_TRUE(localSession(id).has_value());
}

TEST_F(LaunchSyncTest, EmptyOnBothSidesGivesAnEmptyHistory)
{
    makeSignedIn(&engine);
    engine.setSessionHistory({makeSession(clock.now().addDays(-1))});
    LogCapture logs;
    runToEnd();
    EXPECT_TRUE(engine.sessionHistory().isEmpty());
    EXPECT_TRUE(logs.printed().contains(QStringLiteral("🔀 [Sync] Merged to 0 total sessions")));
}

// A sign-in during a run does not start a second run beside it: the second one
// follows, and the engine's flag stays up until the last one ends.
TEST_F(LaunchSyncTest, RunsFollowEachOtherInsteadOfOverlapping)
{
    makeSignedIn(&engine);
    LogCapture logs;
    backend.http().hold();
    launch->syncDataOnLaunch();
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; })); // the fetch
    launch->syncDataOnLaunch();
    launch->syncDataOnLaunch();
    EXPECT_EQ(logs.printed().filter(QStringLiteral("syncDataOnLaunch called")).size(), 1);

    QList<bool> flagAtEachEnd;
    QObject::connect(launch.get(), &LaunchSync::runFinished, launch.get(),
                     [&] { flagAtEachEnd << engine.isSyncDataOnLaunchRunning(); });
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] {
        backend.http().release();
        return !launch->isRunning();
    }));
    EXPECT_EQ(flagAtEachEnd, QList<bool>({true, true}));
    EXPECT_FALSE(engine.isSyncDataOnLaunchRunning());
    const QStringList printed = logs.printed();
    EXPECT_EQ(printed.filter(QStringLiteral("syncDataOnLaunch called")).size(), 2);
    EXPECT_LT(printed.indexOf(QStringLiteral("✅ [Sync] Launch sync complete: 0 sessions")),
              printed.lastIndexOf(QStringLiteral("🔄 [Sync] syncDataOnLaunch called")));
}

// --- Once per start and once per sign-in

// At a start with a stored sign-in the restored sign-in is announced too, whether it
// comes before the launch run looks or while it waits: the launch run syncs it, and
// the sign-in gets no second run (1,000 more rows fetched and merged). A later
// sign-in syncs once more.
TEST_F(LaunchSyncTest, AStartWithAStoredSignInSyncsOnceAndALaterSignInOnceMore)
{
    for (const bool restoredFirst : {true, false}) {
        SCOPED_TRACE(restoredFirst ? "restored before the launch run looks" : "restored while the launch run waits");
        storeSession(jane);
        answerSignIns();
        startProgram();
        LogCapture logs;
        const qsizetype fetchesBefore = sessionFetches();
        const auto syncs = [&] { return logs.printed().filter(QStringLiteral("syncDataOnLaunch called")).size(); };

        if (restoredFirst) {
            ASSERT_TRUE(spinUntil([&] { return auth->isAuthenticated(); }));
        }
        launch->syncDataOnLaunch();
        if (!restoredFirst) {
            EXPECT_TRUE(
                logs.printed().contains(QStringLiteral("⏳ [Sync] Waiting for auth restoration (attempt 1/6)...")));
            ASSERT_TRUE(spinUntil([&] { return auth->isAuthenticated(); }));
        }
        scheduler.advance(restoredFirst ? 0 : LaunchSync::kAuthCheckInterval); // the sign-in's turn, the next look
        waitForRuns(scheduler.pendingCount());
        EXPECT_EQ(syncs(), 1);
        EXPECT_EQ(sessionFetches() - fetchesBefore, 1);
        EXPECT_FALSE(logs.printed().contains(QStringLiteral("🔄 [Sync] Sign-in detected, triggering data sync...")));

        signOutAndWait();
        signIn(jane);
        const int timers = scheduler.pendingCount();
        scheduler.runDue(); // the sign-in's turn
        waitForRuns(timers);
        EXPECT_EQ(syncs(), 2);
        EXPECT_EQ(sessionFetches() - fetchesBefore, 2);

        stopProgram();
    }
}

// What a run covers: it still waits for a sign-in, or it syncs the person active
// now; once someone else became active, a sign-in needs a run of its own.
TEST_F(LaunchSyncTest, ARunCoversASignInOfItsOwnPersonOnly)
{
    makeSignedIn(&engine);
    EXPECT_FALSE(launch->coversSignIn()) << "no run in progress";
    backend.http().hold();
    launch->syncDataOnLaunch();
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; })); // the fetch
    EXPECT_TRUE(launch->coversSignIn()) << "syncing the person active now";
    store->setActiveUser(omarId);
    EXPECT_FALSE(launch->coversSignIn()) << "someone else became active";
    launch->syncDataOnLaunch();
    EXPECT_TRUE(launch->coversSignIn()) << "a run is due after this one";
    ASSERT_TRUE(spinUntil([&] {
        backend.http().release();
        return !launch->isRunning();
    }));
    EXPECT_FALSE(launch->coversSignIn());

    // Nobody signed in yet: the run waits for the sign-in, until it gives up.
    FakeAuthManager fake;
    makeLaunchSync(fake, &engine);
    launch->syncDataOnLaunch();
    EXPECT_TRUE(launch->coversSignIn()) << "waiting for the sign-in";
    scheduler.advance(3);
    ASSERT_FALSE(launch->isRunning());
    EXPECT_FALSE(launch->coversSignIn());
    launch.reset();
}

// The engine held back its own reload during the run; once the run's result is
// dropped, the history is the person's who is active now, never the previous one's.
TEST_F(LaunchSyncTest, ARunForAPersonWhoLeftDuringTheFetchLeavesTheNewPersonsHistory)
{
    // Omar has a session kept on this computer.
    store->setActiveUser(omarId);
    const FocusSession omars = makeSession(clock.now().addDays(-2));
    store->appendSession(omars);
    store->flush();

    makeSignedIn(&engine);
    const QUuid id = newUuid();
    cloud(id, clock.now().addDays(-1), clock.now().addSecs(-60));
    const FocusSession janes = makeSession(clock.now().addDays(-3));
    engine.setSessionHistory({janes});
    backend.http().hold();
    launch->syncDataOnLaunch();
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    store->setActiveUser(omarId);
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return !launch->isRunning(); }));
    EXPECT_EQ(engine.sessionHistory(), QList<FocusSession>{omars});
    store->setActiveUser(janeId);
    EXPECT_FALSE(localSession(id).has_value()) << "nothing was merged into Jane's file";
}

// --- The upload queue

TEST_F(LaunchSyncTest, ASessionQueuedLastRunIsUploadedOnceAndTheQueueDrainsAfterTheRun)
{
    // The last run queued a session saved offline and a score; the session's local
    // copy has no sync date, so the launch sync uploads it itself.
    const FocusSession offline = makeSession(clock.now().addSecs(-7200));
    const FocusScoreDTO score = makeScore();
    SyncStorage(Locations::current().productFolderPath(), env.defaults())
        .saveSyncQueue({SyncOperation::uploadSession(
                            FocusSessionDTO::fromFocusSession(offline, jane.id, QStringLiteral("D"), clock)),
                        SyncOperation(score)});
    launchSignedIn();
    store->appendSession(offline);
    store->flush();
    makeLaunchSync(*auth, &engine);
    runToEnd();
    ASSERT_TRUE(spinUntil([&] { return !manager->isSyncing(); }));
    settle();

    const auto upserts = [&] { return backend.http().requestsTo("POST", "/rest/v1/focus_sessions").size(); };
    EXPECT_EQ(upserts(), 1);
    EXPECT_EQ(backend.rows(FocusScoreDTO::kTable).size(), 1) << "drained without waiting for the timer";
    EXPECT_TRUE(queueFile().isEmpty());

    // Nothing is sent again later.
    scheduler.advance(SupabaseSyncManager::kSyncInterval);
    settle();
    EXPECT_EQ(upserts(), 1);
}
