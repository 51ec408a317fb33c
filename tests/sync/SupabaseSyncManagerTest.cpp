/*
 * Drives the sync manager against the fake backend, clock, scheduler and network report of
 * SyncFixture through its three jobs: direct uploads of finished sessions, fetches of the
 * signed-in person's rows, and passes that drain the persisted queue of failed or offline uploads.
 * Tests check what reaches the backend's tables and requests, the lines the manager prints, the
 * queue in memory and in its file, and the lastSyncedAt dates written back to the local store.
 * Several tests hold backend answers or change the store's active user mid-pass. These check that
 * a change of person discards a pass's results and never moves one person's entries into another's
 * queue.
 */
#include "SyncFixture.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

// This is the REST path of the sessions table. The POSTs to it are the session upserts counted
// below.
const QByteArray kSessionsPath = "/rest/v1/focus_sessions";

class SyncManager : public SyncFixture
{
protected:
    // A session that ended an hour ago, kept in Jane's file.
    FocusSession savedSession(int hoursAgo = 1)
    {
        // The start lies 1900 s before the hour mark, so savedSession(3) starts 3·3600 + 1900 =
        // 12700 s before now, and different hoursAgo values give different sessions. Appending and
        // flushing creates a local copy whose lastSyncedAt the tests can read.
        FocusSession session = makeSession(clock.now().addSecs(-3600 * hoursAgo - 1900));
        store->appendSession(session);
        store->flush();
        return session;
    }

    QList<HttpRequest> sessionUpserts() const { return backend.http().requestsTo("POST", kSessionsPath); }

    // A pass whose first upload is answered after the store's epoch advanced.
    void changeUserDuringAPass()
    {
        // Holding answers lets the test change user after the request has left but before its
        // answer arrives. Waiting for exactly one held request fixes that order.
        backend.http().hold();
        manager->processQueue();
        ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
        store->setActiveUser(janeId); // advances the epoch
        backend.http().release();
        ASSERT_TRUE(spinUntil([&] { return !manager->isSyncing(); }));
        settle();
    }

    void goOffline()
    {
        network.setOnline(false);
        // The manager must see the offline report before the next upload decides whether to queue.
        settle();
    }

    // Queues sessions through failed direct uploads (online, so no drain starts).
    void queueFailed(const QList<FocusSession> &sessions)
    {
        if (sessions.isEmpty())
            return;
        // The failure count matches the list, so every upload fails once and no later request is
        // affected. An empty list returns early instead of arming zero failures.
        backend.http().failNext("POST", kSessionsPath, HttpResponse::json(503, QJsonObject{}), int(sessions.size()));
        for (const FocusSession &session : sessions)
            EXPECT_FALSE(upload(session));
    }
};

QStringList idsOf(const QList<SyncOperation> &queue)
{
    QStringList ids;
    for (const SyncOperation &operation : queue)
        ids << operation.caseName() + u':' + uuidString(operation.rowId());
    return ids;
}

} // namespace

// --- Uploads

TEST_F(SyncManager, ASignedInOnlineUploadIsUpsertedAndPrinted)
{
    launchSignedIn();
    const FocusSession session = savedSession();
    LogCapture logs;
    EXPECT_TRUE(upload(session));

    const QString id = uuidString(session.id);
    // The email is printed masked, and the user id is cut to its first block.
    EXPECT_EQ(logs.printed(),
              QStringList({
                  QStringLiteral("🔄 [Sync] syncFocusSession called for session ") + id,
                  QStringLiteral("✅ [Sync] getCurrentUserId - Session found, user: j***@example.com"),
                  QStringLiteral("✅ [Sync] Got userId: 6F1C2A8E"),
                  QStringLiteral("🌐 [Sync] Online - uploading directly"),
                  QStringLiteral("📤 [Sync] Uploading session ") + id + QStringLiteral(" to Supabase..."),
                  QStringLiteral("✅ [Sync] Focus session uploaded successfully: ") + id,
              }));
    ASSERT_EQ(sessionUpserts().size(), 1);
    // The Prefer header turns the POST into an upsert that merges on a duplicate key and asks for
    // no body back. No query string is sent.
    EXPECT_EQ(sessionUpserts()[0].header("Prefer"), "resolution=merge-duplicates,return=minimal");
    EXPECT_EQ(sessionUpserts()[0].rawQuery, QByteArray());
    ASSERT_EQ(sessionRows().size(), 1);
    const FocusSessionDTO row = FocusSessionDTO::fromJson(sessionRows()[0].toObject(), DateCoding::backend);
    EXPECT_EQ(row.id, session.id);
    EXPECT_EQ(row.userId, jane.id);
    EXPECT_EQ(row.syncedFromDevice, manager->deviceId());
    EXPECT_EQ(row.startTime, session.startTime);
    // A successful direct upload leaves nothing queued.
    EXPECT_TRUE(manager->syncQueue().isEmpty());
}

TEST_F(SyncManager, NobodySignedInUploadsAndQueuesNothing)
{
    makeManager();
    makeSync();
    ASSERT_FALSE(manager->isAuthenticated());
    LogCapture logs;
    EXPECT_FALSE(upload(makeSession(clock.now().addSecs(-7200))));
    // There are four lines: the call itself and three that explain why no user id was found.
    EXPECT_EQ(logs.printed().size(), 4);
    EXPECT_TRUE(logs.printed().value(1).startsWith(QStringLiteral("❌ [Sync] Failed to get user ID: ")));
    EXPECT_EQ(logs.printed().value(2),
              QStringLiteral("❌ [Sync] This usually means: no active auth session or token expired"));
    EXPECT_EQ(logs.printed().value(3), QStringLiteral("❌ [Sync] No authenticated user - cannot get userId"));
    EXPECT_TRUE(manager->syncQueue().isEmpty());
    // Without a person to own the entry nothing is queued, so no queue file is even created.
    EXPECT_FALSE(QFile::exists(queuePath()));
}

TEST_F(SyncManager, OfflineTheSessionIsQueuedInTheFile)
{
    launchSignedIn();
    goOffline();
    const FocusSession session = savedSession();
    LogCapture logs;
    EXPECT_FALSE(upload(session));
    EXPECT_TRUE(logs.printed().contains(QStringLiteral("📴 [Sync] Offline - queuing for later")));
    EXPECT_TRUE(sessionUpserts().isEmpty());
    const QList<SyncOperation> queued = queueFile();
    ASSERT_EQ(queued.size(), 1);
    // The queued entry is the whole row, already tagged with the signed-in user's id.
    const auto &row = std::get<FocusSessionDTO>(queued[0].row());
    EXPECT_EQ(row.id, session.id);
    EXPECT_EQ(row.userId, jane.id);
    // The queue file is readable and writable by its owner only.
    EXPECT_EQ(modeOf(queuePath()), 0600);
}

TEST_F(SyncManager, AFailedUploadIsPrintedAndQueuedOnce)
{
    launchSignedIn();
    const FocusSession session = savedSession();
    backend.http().failNext("POST", kSessionsPath,
                            HttpResponse::json(503, QJsonObject{{QStringLiteral("message"), QStringLiteral("busy")}}),
                            2);
    LogCapture logs;
    EXPECT_FALSE(upload(session));
    // failNext arms two failures. The second upload of the same session adds no second entry, so
    // the queue holds one entry per row id.
    EXPECT_FALSE(upload(session)); // the same session again: still one entry
    const QStringList printed = logs.printed();
    const auto failureLine = std::find_if(printed.begin(), printed.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("❌ [Sync] Failed to upload session: HTTP 503"));
    });
    ASSERT_NE(failureLine, printed.end());
    EXPECT_TRUE((failureLine + 1)->startsWith(QStringLiteral("❌ [Sync] Error details: HTTP 503")));
    EXPECT_EQ(idsOf(queueFile()), QStringList{QStringLiteral("uploadSession:") + uuidString(session.id)});
}

// Without an access token (offline with an expired one) the session still waits in
// the queue under the signed-in person, and goes out once a token can be had.
TEST_F(SyncManager, WithoutAnAccessTokenTheSessionIsQueuedForTheSignedInPerson)
{
    launchSignedIn();
    const FocusSession session = savedSession();
    // The backend stops answering, so the expired token can't be renewed.
    backend.http().stopListening();
    clock.advance(3700); // the access token has expired and cannot be renewed
    LogCapture logs;
    EXPECT_FALSE(upload(session));
    EXPECT_TRUE(logs.printed().contains(QStringLiteral("📴 [Sync] No access token - queuing for later")));
    const QList<SyncOperation> queued = queueFile();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(std::get<FocusSessionDTO>(queued[0].row()).userId, jane.id);

    // The network comes back: the token is renewed and the queue drains, without
    // waiting out the minute after the failed renewal.
    ASSERT_TRUE(backend.http().listen());
    // An offline-then-online pair gives the manager a fresh return of the network, and that return
    // starts the drain.
    network.setOnline(false);
    network.setOnline(true);
    ASSERT_TRUE(spinUntil([&] { return sessionRows().size() == 1 && !manager->isSyncing(); }));
    settle();
    EXPECT_TRUE(queueFile().isEmpty());
    // The local copy is dated with the clock's time once the queued upload succeeds.
    EXPECT_EQ(localSession(session.id)->lastSyncedAt, clock.now());
}

TEST_F(SyncManager, AfterTheReauthenticationPromptSavedSessionsStillReachTheBackend)
{
    launchSignedIn();
    alert.answer = ReauthenticationAlertInterface::Choice::signIn;
    // The prompt leaves the client without a session, yet the manager still holds the user id. So
    // the upload below is queued for that person instead of dropped.
    ASSERT_EQ(auth->promptReauthentication(), AuthManager::FreshSessionResult::needsReauth);
    ASSERT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(manager->isAuthenticated()) << "the person is still known";

    goOffline();
    const FocusSession session = makeSession(clock.now().addSecs(-4000));
    // The store hands the session to the manager, and the queue file fills asynchronously, hence
    // the wait.
    store->saveAndSyncSession(session, false);
    ASSERT_TRUE(spinUntil([&] { return !queueFile().isEmpty(); }));
    EXPECT_EQ(std::get<FocusSessionDTO>(queueFile()[0].row()).userId, jane.id);
}

// --- Fetch

TEST_F(SyncManager, FetchSendsTheExactQueryAndConvertsTheRows)
{
    launchSignedIn();
    const QUuid older = newUuid(), newer = newUuid();
    // There are four rows: two of jane's within range, one of omar's, and one of jane's from 70
    // days back. Only the first two match the user and since filters below.
    backend.putRows(FocusSessionDTO::kTable, {sessionRowJson(older, jane.id, clock.now().addDays(-3)),
                                              sessionRowJson(newer, jane.id, clock.now().addDays(-1)),
                                              sessionRowJson(newUuid(), omar.id, clock.now().addDays(-1)),
                                              sessionRowJson(newUuid(), jane.id, clock.now().addDays(-70))});
    const QDateTime since = QDateTime(QDate(2026, 1, 4), QTime(8, 0), QTimeZone::utc());
    LogCapture logs;
    const QList<FocusSession> sessions = fetch(since);

    // Rows come newest first, matching order=start_time.desc.
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].id, newer);
    EXPECT_EQ(sessions[1].id, older);
    EXPECT_EQ(sessions[0].primaryCategory, AppCategory::coding);
    const QList<HttpRequest> reads = backend.http().requestsTo("GET", kSessionsPath);
    ASSERT_EQ(reads.size(), 1);
    // The since date is written in UTC with milliseconds and a Z, and the limit defaults to 1000.
    EXPECT_EQ(reads[0].rawQuery, "select=*&user_id=eq.6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"
                                 "&start_time=gte.2026-01-04T08:00:00.000Z&order=start_time.desc.nullslast&limit=1000");
    EXPECT_EQ(logs.printed(),
              QStringList(
                  {QStringLiteral("🔄 [Sync] fetchFocusSessions called (since: 2026-01-04 08:00:00 +0000, limit: 1000)"),
                   QStringLiteral("✅ [Sync] getCurrentUserId - Session found, user: j***@example.com"),
                   QStringLiteral("✅ [Sync] fetchFocusSessions - Got userId: 6F1C2A8E"),
                   QStringLiteral("🔄 [Sync] Querying focus_sessions table..."),
                   QStringLiteral("📥 [Sync] Raw response: 2 sessions from Supabase"),
                   QStringLiteral("✅ [Sync] Fetched 2 focus sessions")}));

    // Without a since date the filter is left out, so all three of jane's rows come back under a
    // limit of 5.
    EXPECT_EQ(fetch(QDateTime(), 5).size(), 3);
    EXPECT_EQ(backend.http().requestsTo("GET", kSessionsPath).last().rawQuery,
              "select=*&user_id=eq.6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14&order=start_time.desc.nullslast&limit=5");
}

TEST_F(SyncManager, FetchFailuresGiveAnEmptyList)
{
    launchSignedIn();
    QJsonObject bad = sessionRowJson(newUuid(), jane.id, clock.now().addDays(-1));
    // One undecodable row fails the whole fetch, not just that row.
    bad.remove(QStringLiteral("reached_deep2")); // the backend answers the column as null
    backend.putRows(FocusSessionDTO::kTable, {sessionRowJson(newUuid(), jane.id, clock.now().addDays(-2)), bad});
    LogCapture logs;
    EXPECT_TRUE(fetch(clock.now().addDays(-65)).isEmpty());
    EXPECT_TRUE(logs.printed().contains(QStringLiteral("❌ [Sync] Error type: DecodingError")));
    EXPECT_TRUE(logs.printed().contains(QStringLiteral("❌ [Sync] Error details: \"reached_deep2\": null")))
        << logs.printed().join(u'\n').toStdString();

    // A server error also gives an empty list, logged as a backend error.
    backend.http().failNext("GET", kSessionsPath, HttpResponse::json(500, QJsonObject{}));
    EXPECT_TRUE(fetch(clock.now().addDays(-65)).isEmpty());
    EXPECT_TRUE(logs.printed().contains(QStringLiteral("❌ [Sync] Error type: BackendError")));

    ASSERT_TRUE(auth->supabaseClient());
    // With the client's session cleared there is no user id to query with.
    auth->supabaseClient()->setSession(std::nullopt);
    EXPECT_TRUE(fetch(clock.now().addDays(-65)).isEmpty());
    EXPECT_EQ(logs.printed().last(), QStringLiteral("❌ [Sync] fetchFocusSessions - No authenticated user"));
}

// --- Draining

TEST_F(SyncManager, NoPassWithAnEmptyQueue)
{
    launchSignedIn();
    int syncing = 0;
    // This counts every start and end of a pass.
    QObject::connect(manager.get(), &SupabaseSyncManager::isSyncingChanged, manager.get(), [&] { ++syncing; });
    manager->processQueue();
    goOffline();
    manager->processQueue();
    // An empty queue starts no pass, online or offline, so lastSyncTime stays unset.
    EXPECT_EQ(syncing, 0);
    EXPECT_EQ(manager->lastSyncTime(), std::nullopt);
}

// A desktop whose network report says offline and never changes (no default route,
// a backend on this computer) while the backend answers: the queue still drains.
TEST_F(SyncManager, AReportOfOfflineThatNeverChangesHoldsNoUploadBack)
{
    // A successful answer to any backend call starts a drain even while the report says offline.
    const auto anotherCall = [this] {
        const auto answer = awaitResult<BackendResult<QJsonValue>>([&](QObject *context, auto done) {
            auth->supabaseClient()->execute(RestQuery(FocusSessionDTO::kTable).select(QStringLiteral("id")), context,
                                            done);
        });
        ASSERT_TRUE(answer.has_value());
    };
    struct Case
    {
        const char *name;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"another call's answer", anotherCall},
        {"the timer", [this] { scheduler.advance(SupabaseSyncManager::kSyncInterval); }},
        {"a pass asked for", [this] { manager->processQueue(); }},
    };
    launchSignedIn();
    goOffline();
    // Each case saves an older session than the previous one (10, 9, then 8 hours back), so the
    // three sessions differ.
    int hours = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FocusSession session = savedSession(hours--);
        // Because the report says offline, the upload is queued rather than sent.
        EXPECT_FALSE(upload(session));
        ASSERT_EQ(queueFile().size(), 1);
        c.trigger();
        ASSERT_TRUE(spinUntil([&] { return manager->syncQueue().isEmpty() && !manager->isSyncing(); }));
        settle();
        EXPECT_TRUE(queueFile().isEmpty());
        ASSERT_TRUE(localSession(session.id).has_value());
        EXPECT_TRUE(localSession(session.id)->lastSyncedAt.has_value());
        clock.advance(1);
    }
    // All three triggers drained the queue, while isOnline still returns the report's offline
    // value.
    EXPECT_EQ(sessionRows().size(), 3);
    EXPECT_FALSE(manager->isOnline()) << "the report itself is kept";

    // A pass that keeps a failure: the answers right after it start no new pass.
    backend.http().failNext("POST", kSessionsPath, HttpResponse::json(503, QJsonObject{}));
    EXPECT_FALSE(upload(savedSession(hours)));
    drain();
    ASSERT_EQ(manager->syncQueue().size(), 1);
    const qsizetype upserts = sessionUpserts().size();
    // An answer within kAnswerDrainPause of that pass starts no new pass, so no upsert is added.
    anotherCall();
    settle();
    EXPECT_EQ(sessionUpserts().size(), upserts);
    // Once the pause has passed, the next answer drains the queue.
    clock.advance(SupabaseSyncManager::kAnswerDrainPause);
    anotherCall();
    ASSERT_TRUE(spinUntil([&] { return manager->syncQueue().isEmpty() && !manager->isSyncing(); }));
}

TEST_F(SyncManager, ACompletePassEmptiesTheQueueAndDatesTheLocalCopies)
{
    launchSignedIn();
    const FocusSession first = savedSession(3), second = savedSession(2);
    // Both sessions are queued by failed direct uploads. lastSyncTime and lastSyncedAt below take
    // the time after the 60 s advance.
    queueFailed({first, second});
    ASSERT_EQ(queueFile().size(), 2);
    clock.advance(60);
    drain();

    EXPECT_EQ(sessionRows().size(), 2);
    QFile file(queuePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After a complete pass the file holds an empty JSON array rather than being removed.
    EXPECT_EQ(file.readAll(), QByteArray("[]"));
    EXPECT_EQ(manager->lastSyncTime(), clock.now());
    EXPECT_FALSE(manager->isSyncing());
    // The local records carry the upload's date, so a later merge keeps them.
    EXPECT_EQ(localSession(first.id)->lastSyncedAt, clock.now());
    EXPECT_EQ(localSession(second.id)->lastSyncedAt, clock.now());
}

TEST_F(SyncManager, FailedOperationsStayOnceInTheirOrder)
{
    // The queue is written to disk before the manager is made, so makeSync loads it from the file.
    // It mixes a score entry and a session entry.
    const FocusScoreDTO score = makeScore();
    storeSession(jane);
    makeManager();
    const FocusSession session = makeSession(clock.now().addSecs(-7200));
    const QList<SyncOperation> queued{
        SyncOperation(score),
        SyncOperation::uploadSession(FocusSessionDTO::fromFocusSession(session, jane.id, QStringLiteral("D"), clock))};
    SyncStorage(Locations::current().productFolderPath(), env.defaults()).saveSyncQueue(queued);
    makeSync();
    ASSERT_EQ(manager->syncQueue(), queued);

    backend.http().failNext("POST", "/rest/v1/focus_scores", HttpResponse::json(503, QJsonObject{}));
    backend.http().failNext("POST", kSessionsPath, HttpResponse::json(503, QJsonObject{}));
    drain();
    // Both uploads fail, and the pass keeps both entries, once each and in their order, in memory
    // and in the file.
    EXPECT_EQ(manager->syncQueue(), queued);
    EXPECT_EQ(queueFile(), queued);
    // A pass that ran to its end sets lastSyncTime even when every operation failed.
    EXPECT_TRUE(manager->lastSyncTime().has_value());

    drain();
    EXPECT_TRUE(queueFile().isEmpty());
    ASSERT_EQ(backend.rows(FocusScoreDTO::kTable).size(), 1);
    // The score row read back from the backend equals the one that was queued.
    EXPECT_EQ(FocusScoreDTO::fromJson(backend.rows(FocusScoreDTO::kTable)[0].toObject(), DateCoding::backend), score);
}

TEST_F(SyncManager, AnOperationQueuedDuringAPassSurvivesIt)
{
    launchSignedIn();
    const FocusSession first = savedSession(3), later = savedSession(1);
    queueFailed({first});
    backend.http().hold();
    manager->processQueue();
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));

    // While the first request is held, an offline report makes the next upload queue instead of
    // send. The manager is told it is online again before the pass ends.
    manager->handlePathUpdate(false);
    EXPECT_FALSE(upload(later)); // queued offline while the pass waits
    manager->handlePathUpdate(true);
    manager->processQueue(); // requested during the pass: runs after it
    backend.http().release();
    // Both the upload queued before the pass and the one queued during it reach the backend.
    ASSERT_TRUE(spinUntil([&] { return sessionRows().size() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return !manager->isSyncing() && manager->syncQueue().isEmpty(); }));
    settle();
    EXPECT_TRUE(queueFile().isEmpty());
}

TEST_F(SyncManager, AChangeOfUserDuringAPassKeepsTheQueueAndItsResults)
{
    launchSignedIn();
    const FocusSession first = savedSession(3), second = savedSession(2);
    queueFailed({first, second});
    const QList<SyncOperation> before = manager->syncQueue();
    const qsizetype upsertsBefore = sessionUpserts().size();
    changeUserDuringAPass();

    // Only the first upload left. After its answer the pass sees the changed epoch and stops.
    EXPECT_EQ(sessionUpserts().size(), upsertsBefore + 1) << "the pass stops before its second operation";
    // Nothing the pass did is kept: the queue, the file, lastSyncTime and the local copy all stay
    // as before.
    EXPECT_EQ(manager->syncQueue(), before);
    EXPECT_EQ(queueFile(), before);
    EXPECT_EQ(manager->lastSyncTime(), std::nullopt);
    EXPECT_EQ(localSession(first.id)->lastSyncedAt, std::nullopt);
}

TEST_F(SyncManager, AChangeOfUserDuringTheLastUploadDiscardsThePass)
{
    launchSignedIn();
    const FocusSession session = savedSession();
    queueFailed({session});
    const QList<SyncOperation> before = manager->syncQueue();
    changeUserDuringAPass();

    // The backend stored the row, yet the pass's result is discarded, so the entry stays queued
    // and the local copy stays undated.
    EXPECT_EQ(sessionRows().size(), 1) << "it did reach the backend";
    EXPECT_EQ(manager->syncQueue(), before);
    EXPECT_EQ(manager->lastSyncTime(), std::nullopt);
    EXPECT_EQ(localSession(session.id)->lastSyncedAt, std::nullopt);
}

// Entries of the previous person never join the next one's queue.
TEST_F(SyncManager, EpochGuardsOfTheUpload)
{
    // A direct upload that fails after the person changed.
    launchSignedIn();
    backend.http().failNext("POST", kSessionsPath, HttpResponse::json(503, QJsonObject{}));
    backend.http().hold();
    std::optional<bool> uploaded;
    // The upload is held in flight, and its answer, a failure, arrives after the active user
    // changed.
    manager->syncFocusSession(savedSession(), [&uploaded](bool u) { uploaded = u; });
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    store->setActiveUser(omarId);
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return uploaded.has_value(); }));
    EXPECT_FALSE(*uploaded);
    // That failed upload is not queued under the new person.
    EXPECT_TRUE(manager->syncQueue().isEmpty());

    // No token to be had, and the person changed before that was known.
    store->setActiveUser(janeId);
    // The backend is gone and the token has expired, so the upload waits for a token, and the user
    // changes while it waits.
    backend.http().stopListening();
    clock.advance(3700);
    uploaded.reset();
    manager->syncFocusSession(makeSession(clock.now().addSecs(-4000)), [&uploaded](bool u) { uploaded = u; });
    store->setActiveUser(omarId);
    ASSERT_TRUE(spinUntil([&] { return uploaded.has_value(); }));
    EXPECT_FALSE(*uploaded);
    EXPECT_TRUE(manager->syncQueue().isEmpty());
    // The entry reaches neither the memory queue nor the file.
    EXPECT_TRUE(queueFile().isEmpty());
}

TEST_F(SyncManager, OnlyTheActivePersonsLocalCopiesAreMarkedSynced)
{
    launchSignedIn();
    const FocusSession janes = savedSession();
    queueFailed({janes});
    // Omar is the store's person now (before the pass), and his file holds a session
    // of the same identifier; the client still holds Jane's session.
    store->setActiveUser(omarId);
    FocusSession omars = makeSession(clock.now().addSecs(-9000));
    // This uses the same id in omar's file, with different content.
    omars.id = janes.id;
    store->appendSession(omars);
    store->flush();
    drain();
    EXPECT_EQ(sessionRows().size(), 1);
    ASSERT_TRUE(localSession(janes.id));
    // Marking uses the store's active user. The uploaded row was jane's, so omar's copy with the
    // same id is not dated.
    EXPECT_EQ(localSession(janes.id)->lastSyncedAt, std::nullopt) << "Omar's copy was not uploaded";
}

// A queue left by Jane's last run reaches Omar's drains: his session sends his own
// entries only, and Jane's wait until she is signed in again.
TEST_F(SyncManager, ADrainSendsOnlyThePersonsOwnEntriesAndKeepsTheOthersForTheirOwner)
{
    const FocusSession janes = makeSession(clock.now().addSecs(-9000));
    const FocusSession omars = makeSession(clock.now().addSecs(-7200));
    const auto entry = [this](const FocusSession &session, const QUuid &owner) {
        return SyncOperation::uploadSession(
            FocusSessionDTO::fromFocusSession(session, owner, QStringLiteral("D"), clock));
    };
    // This is written before the manager exists, so makeSync loads jane's and omar's entries while
    // omar is signed in.
    SyncStorage(Locations::current().productFolderPath(), env.defaults())
        .saveSyncQueue({entry(janes, jane.id), entry(omars, omar.id)});
    storeSession(omar);
    makeManager();
    ASSERT_EQ(auth->currentUserId(), omarId);
    makeSync();

    // Two drains run: the second shows that jane's entry is kept, not retried with omar's token.
    drain();
    drain();
    ASSERT_EQ(sessionUpserts().size(), 1) << "Jane's row is never sent with Omar's token";
    EXPECT_EQ(parseUuid(sessionRows()[0].toObject().value(QStringLiteral("user_id")).toString()), omar.id);
    EXPECT_EQ(idsOf(queueFile()), QStringList{QStringLiteral("uploadSession:") + uuidString(janes.id)});

    // Jane's next launch sends hers.
    manager.reset();
    auth.reset();
    storeSession(jane);
    makeManager();
    makeSync();
    drain();
    // Only jane's entry is sent, which makes two upserts in all, and the queue empties.
    EXPECT_EQ(sessionUpserts().size(), 2);
    EXPECT_EQ(sessionRows().size(), 2);
    EXPECT_TRUE(queueFile().isEmpty());
}

TEST_F(SyncManager, TheNetworkReturningDrainsAndSoDoesTheTimer)
{
    // A queue left by the last run, on a network that works from the start.
    storeSession(jane);
    makeManager();
    const FocusSession session = makeSession(clock.now().addSecs(-7200));
    SyncStorage(Locations::current().productFolderPath(), env.defaults())
        .saveSyncQueue({SyncOperation::uploadSession(
            FocusSessionDTO::fromFocusSession(session, jane.id, QStringLiteral("D"), clock))});
    makeSync();
    // The first network report is the starting state, not a return, so the queue waits for the
    // timer.
    EXPECT_TRUE(sessionUpserts().isEmpty()) << "the first report starts no drain";

    // One interval of the scheduler starts a drain.
    scheduler.advance(SupabaseSyncManager::kSyncInterval);
    ASSERT_TRUE(spinUntil([&] { return sessionRows().size() == 1 && !manager->isSyncing(); }));

    goOffline();
    EXPECT_FALSE(upload(session));
    // The network's return drains the entry queued while offline.
    network.setOnline(true);
    ASSERT_TRUE(spinUntil([&] { return sessionUpserts().size() == 2 && !manager->isSyncing(); }));
    settle();
    EXPECT_TRUE(manager->syncQueue().isEmpty());
}

// Watching the network can load a service of its own; without a backend there is
// nothing to send when it comes back.
TEST_F(SyncManager, OnlyABackendIsWorthWatchingTheNetworkFor)
{
    makeManager();
    makeSync();
    // With a backend, the manager watches the network.
    EXPECT_GE(network.observerCount(), 1);
    manager.reset();
    auth->setSyncService(nullptr);
    store->setSyncService(nullptr);
    // Dropping the manager and clearing the services that hold it ends every observer.
    EXPECT_EQ(network.observerCount(), 0);

    // A null SUPABASE_URL leaves no client, so no observer is added.
    writeBundle({{QStringLiteral("SUPABASE_URL"), QJsonValue()}});
    makeManager();
    ASSERT_FALSE(auth->supabaseClient());
    makeSync();
    EXPECT_EQ(network.observerCount(), 0);
}

TEST_F(SyncManager, ChangesOfPersonEmptyTheQueue)
{
    launchSignedIn();
    // Cancelling rewrites the queue file even when the queue was already empty.
    manager->cancelAllSyncTasks();
    QFile file(queuePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[]")) << "written even when already empty";
    file.close();

    queueFailed({savedSession()});
    drain();
    ASSERT_TRUE(manager->lastSyncTime().has_value());
    queueFailed({savedSession(2)});
    ASSERT_EQ(queueFile().size(), 1);

    // Omar signs in on this computer: Jane's pending uploads are dropped.
    signIn(omar);
    // Signing in a different person empties the queue and its file and clears lastSyncTime.
    EXPECT_TRUE(manager->syncQueue().isEmpty());
    EXPECT_TRUE(queueFile().isEmpty());
    EXPECT_EQ(manager->lastSyncTime(), std::nullopt);
}

// The whole road: saved while the backend cannot be reached, queued in the file,
// uploaded once when the network comes back, and marked synced locally.
TEST_F(SyncManager, EndToEndASessionSavedOfflineReachesTheBackendOnce)
{
    launchSignedIn();
    // The backend is unreachable, so the save's upload fails and is queued.
    backend.http().stopListening();
    const FocusSession session = makeSession(clock.now().addSecs(-4000));
    store->saveAndSyncSession(session, false);
    ASSERT_TRUE(spinUntil([&] { return queueFile().size() == 1; }));
    EXPECT_EQ(queueFile()[0].rowId(), session.id);
    // Going offline first makes the later online report a return of the network.
    goOffline();

    ASSERT_TRUE(backend.http().listen());
    // lastSyncedAt below takes the time after this advance.
    clock.advance(30);
    network.setOnline(true);
    ASSERT_TRUE(spinUntil([&] { return sessionRows().size() == 1 && !manager->isSyncing(); }));
    settle();

    EXPECT_EQ(QUuid::fromString(sessionRows()[0].toObject().value(QStringLiteral("id")).toString()), session.id);
    // The row is sent exactly once, from the queued entry.
    EXPECT_EQ(sessionUpserts().size(), 1);
    EXPECT_TRUE(queueFile().isEmpty());
    ASSERT_TRUE(localSession(session.id).has_value());
    EXPECT_EQ(localSession(session.id)->lastSyncedAt, clock.now());
}

// A build without a backend (local mode): the manager starts no drain timer and does
// not follow the network, so nothing is ever retried; a queue left by a build with a
// backend stays for when there is one again.
TEST_F(SyncManager, InLocalModeNothingDrainsAndNothingIsRetried)
{
    const FocusSession session = makeSession(clock.now().addSecs(-7200));
    SyncStorage(Locations::current().productFolderPath(), env.defaults())
        .saveSyncQueue({SyncOperation::uploadSession(
            FocusSessionDTO::fromFocusSession(session, jane.id, QStringLiteral("D"), clock))});
    writeBundle({{QStringLiteral("SUPABASE_URL"), QJsonValue()}});
    makeManager();
    ASSERT_FALSE(auth->hasAccountService());
    // This is counted before makeSync, so any timer it adds would show up.
    const int waiting = scheduler.pendingCount();
    makeSync();
    EXPECT_EQ(scheduler.pendingCount(), waiting) << "no drain timer";

    int passes = 0;
    QObject::connect(manager.get(), &SupabaseSyncManager::isSyncingChanged, manager.get(), [&] { ++passes; });
    goOffline();
    network.setOnline(true);
    settle();
    scheduler.advance(3 * SupabaseSyncManager::kSyncInterval);
    settle();
    // Neither the network's return nor three intervals start a pass.
    EXPECT_EQ(passes, 0);
    EXPECT_FALSE(upload(makeSession(clock.now().addSecs(-600))));
    // The queue isn't drained: it still holds one entry.
    EXPECT_EQ(manager->syncQueue().size(), 1);
    // No request of any kind reached the backend.
    EXPECT_TRUE(backend.requests().isEmpty());
}
