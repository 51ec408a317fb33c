// The focus engine's seam onto the store.
#include "store/EngineSessionStore.h"

#include "StoreTestSupport.h"

using namespace tamlo;
using namespace tamlo::test;

TEST(EngineSessionStore, TheSnapshotBecomesTheCheckpointFieldByField)
{
    SessionSnapshot snapshot;
    snapshot.sessionId = newUuid();
    snapshot.startTime = localTime(2026, 3, 10, 8, 0);
    snapshot.activeSeconds = 1234.5;
    snapshot.maxLevelReached = FocusLevel::deep1;
    snapshot.primaryCategory = AppCategory::coding;
    snapshot.primaryApp = QStringLiteral("Code");
    snapshot.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Code"), 1200.0}};
    snapshot.location = QStringLiteral("Library");
    snapshot.deep1ReachedTime = localTime(2026, 3, 10, 8, 25);
    snapshot.checkpointTime = localTime(2026, 3, 10, 8, 40);
    snapshot.isPaused = true;
    snapshot.pauseStartedAt = localTime(2026, 3, 10, 8, 39);
    snapshot.continuationWindowStart = localTime(2026, 3, 10, 8, 39);
    snapshot.totalBreakTime = 42.0;
    snapshot.breakCount = 2;

    const SessionCheckpoint checkpoint = EngineSessionStore::toCheckpoint(snapshot);
    EXPECT_EQ(checkpoint.sessionId, snapshot.sessionId);
    EXPECT_EQ(checkpoint.startTime, snapshot.startTime);
    EXPECT_EQ(checkpoint.activeSeconds, snapshot.activeSeconds);
    EXPECT_EQ(checkpoint.maxLevelReached, snapshot.maxLevelReached);
    EXPECT_EQ(checkpoint.primaryCategory, snapshot.primaryCategory);
    EXPECT_EQ(checkpoint.primaryApp, snapshot.primaryApp);
    EXPECT_EQ(checkpoint.appUsageBreakdown, snapshot.appUsageBreakdown);
    EXPECT_EQ(checkpoint.location, snapshot.location);
    EXPECT_EQ(checkpoint.deep1ReachedTime, snapshot.deep1ReachedTime);
    EXPECT_EQ(checkpoint.checkpointTime, snapshot.checkpointTime);
    EXPECT_EQ(checkpoint.isPaused, snapshot.isPaused);
    EXPECT_EQ(checkpoint.pauseStartedAt, snapshot.pauseStartedAt);
    EXPECT_EQ(checkpoint.continuationWindowStart, snapshot.continuationWindowStart);
    EXPECT_EQ(checkpoint.totalBreakTime, snapshot.totalBreakTime);
    EXPECT_EQ(checkpoint.breakCount, 2);

    EXPECT_FALSE(EngineSessionStore::toCheckpoint(SessionSnapshot{}).breakCount);
}

namespace {

// What the seam hands over on the main thread once the store's worker has read the file.
QList<FocusSession> loadedThroughSeam(SessionPersistenceManager &store, EngineSessionStore &seam)
{
    QObject receiver;
    std::optional<QList<FocusSession>> loaded;
    seam.loadSessions(&receiver, [&](QList<FocusSession> sessions) { loaded = std::move(sessions); });
    store.flush();
    EXPECT_FALSE(loaded); // never inside the call
    QCoreApplication::processEvents();
    EXPECT_TRUE(loaded);
    return loaded.value_or(QList<FocusSession>{});
}

} // namespace

TEST_F(StoreTest, EngineSeamAppendsLoadsAndMergesForTheActivePerson)
{
    EngineSessionStore seam(*store);
    store->setActiveUser(kUserA);
    EXPECT_EQ(seam.activeUserId(), kUserA);

    const FocusSession ended = makeSession(clock.now().addSecs(-3600));
    seam.saveAndSyncSession(ended, false, {});
    settle();
    const QList<FocusSession> loaded = loadedThroughSeam(*store, seam);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.constFirst(), ended);

    // A fetch that outlived its person writes nothing; one for the active person merges.
    const qint64 staleEpoch = seam.authEpoch();
    store->setActiveUser(kUserA);
    seam.mergeCloudSessions({makeSession(clock.now().addDays(-1))}, staleEpoch);
    EXPECT_EQ(loadedThroughSeam(*store, seam).size(), 1);

    FocusSession cloudCopy = ended;
    cloudCopy.activeDuration = 1;
    const FocusSession cloudOnly = makeSession(clock.now().addDays(-2));
    seam.mergeCloudSessions({cloudCopy, cloudOnly}, seam.authEpoch());
    const QList<FocusSession> merged = loadedThroughSeam(*store, seam);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0], ended); // the file's copy stays
    EXPECT_EQ(merged[1].id, cloudOnly.id);
}

// The checkpoint goes only once the session it stands for is in the file.
TEST_F(StoreTest, EngineSeamKeepsTheCheckpointUntilTheSessionIsWritten)
{
    EngineSessionStore seam(*store);
    store->setActiveUser(kUserA);
    SessionSnapshot snapshot;
    snapshot.sessionId = newUuid();
    snapshot.startTime = clock.now().addSecs(-600);
    snapshot.activeSeconds = 300;
    snapshot.checkpointTime = clock.now();
    seam.saveCheckpoint(snapshot);
    store->flush();
    ASSERT_TRUE(QFileInfo::exists(checkpointFile(kUserA)));

    // The sessions file cannot be had (a folder stands in its place): the session
    // waits in memory and its checkpoint stays.
    ASSERT_TRUE(QDir().mkpath(sessionFile(kUserA)));
    const FocusSession ended = makeSession(clock.now().addSecs(-600), 300);
    seam.saveAndSyncSession(ended, false, {});
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(QFileInfo::exists(checkpointFile(kUserA)));
    EXPECT_FALSE(logs.printed().join('\n').contains("✅ [Persistence] Saved"));
    EXPECT_TRUE(logs.printed().join('\n').contains("not saved yet")) << logs.printed().join('\n').toStdString();
    EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{ended.id});

    // The next save writes both and only then takes the checkpoint away.
    ASSERT_TRUE(QDir(sessionFile(kUserA)).removeRecursively());
    seam.saveAndSyncSession(makeSession(clock.now().addSecs(-60), 120), false, {});
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(QFileInfo::exists(checkpointFile(kUserA)));
    EXPECT_EQ(store->loadSessions().size(), 2u);
    EXPECT_FALSE(store->recoverSessionFromCheckpoint());
}

// The first load at start-up: nothing waits for it, the answer comes on the main
// thread with the checkpoint's session, and a receiver gone by then gets nothing.
TEST_F(StoreTest, EngineSeamHandsTheHistoryOverWithoutWaiting)
{
    EngineSessionStore seam(*store);
    const FocusSession kept = makeSession(clock.now().addDays(-1));
    store->appendSession(kept);
    SessionSnapshot snapshot;
    snapshot.sessionId = newUuid();
    snapshot.startTime = clock.now().addSecs(-900);
    snapshot.activeSeconds = 600;
    snapshot.checkpointTime = clock.now().addSecs(-60);
    seam.saveCheckpoint(snapshot);
    store->flush();

    QObject engine;
    std::optional<std::pair<QList<FocusSession>, std::optional<FocusSession>>> answer;
    seam.loadHistory(&engine, [&](QList<FocusSession> sessions, std::optional<FocusSession> recovered) {
        answer.emplace(std::move(sessions), std::move(recovered));
    });
    store->flush();
    EXPECT_FALSE(answer); // only on a later turn of the main thread's loop
    QCoreApplication::processEvents();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->first.size(), 1);
    EXPECT_EQ(answer->first[0], kept);
    ASSERT_TRUE(answer->second);
    EXPECT_EQ(answer->second->activeDuration, 600);
    EXPECT_FALSE(QFileInfo::exists(checkpointFile(SessionPersistenceManager::kLocalOwner)));
    EXPECT_EQ(store->loadSessions().size(), 2u);

    bool called = false;
    {
        QObject gone;
        seam.loadHistory(&gone,
                         [&](const QList<FocusSession> &, const std::optional<FocusSession> &) { called = true; });
    }
    settle();
    EXPECT_FALSE(called);
}
