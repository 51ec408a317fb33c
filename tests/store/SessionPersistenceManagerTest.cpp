#include "StoreTestSupport.h"

#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace tamlo;
using namespace tamlo::test;

namespace {

QByteArray plainDocument(const std::vector<FocusSession> &sessions)
{
    QJsonArray array;
    for (const FocusSession &session : sessions)
        array.append(session.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// --- Loading, the window and the file form -----------------------------------------------------

TEST_F(StoreTest, NothingStoredLoadsEmptyAndCreatesNoFolder)
{
    EXPECT_TRUE(store->loadSessions().empty());
    store->setActiveUser(kUserA);
    EXPECT_TRUE(store->loadSessions().empty());
    EXPECT_FALSE(QFileInfo::exists(store->ownerFolderPath(kUserA)));
    EXPECT_FALSE(QFileInfo::exists(store->ownerFolderPath(SessionPersistenceManager::kLocalOwner)));
}

TEST_F(StoreTest, FileIsSealedCompactJsonOfTheSessionsOwnerOnly)
{
    store->setActiveUser(kUserA);
    const FocusSession session = makeSession(clock.now().addSecs(-3600));
    store->appendSession(session);
    store->flush();

    const QByteArray blob = readFile(sessionFile(kUserA));
    const QByteArray plaintext = store->crypto().decrypt(blob);
    EXPECT_EQ(blob.size(), plaintext.size() + 28);
    const QJsonArray array = QJsonDocument::fromJson(plaintext).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(FocusSession::fromJson(array.at(0).toObject()), session);
    EXPECT_TRUE(array.at(0).toObject().value(QStringLiteral("startTime")).isDouble());
    EXPECT_FALSE(plaintext.contains('\n'));

    struct stat st
    {};
    ::stat(QFile::encodeName(sessionFile(kUserA)).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::stat(QFile::encodeName(store->ownerFolderPath(kUserA)).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, WindowKeepsTheCutoffItselfOnLoadAndWrite)
{
    store->setActiveUser(kUserA);
    const QDateTime cutoff = localTime(2026, 1, 4, 9, 0); // 65 calendar days before now
    const FocusSession atCutoff = makeSession(cutoff);
    const FocusSession secondEarlier = makeSession(cutoff.addSecs(-1));
    const FocusSession yesterday = makeSession(clock.now().addDays(-1));
    writeFile(sessionFile(kUserA), store->crypto().encrypt(plainDocument({secondEarlier, atCutoff, yesterday})));

    EXPECT_EQ(idsOf(store->loadSessions()), (std::vector<QUuid>{atCutoff.id, yesterday.id}));

    const FocusSession recent = makeSession(clock.now().addSecs(-60));
    store->appendSession(recent);
    store->flush();
    const auto written = QJsonDocument::fromJson(store->crypto().decrypt(readFile(sessionFile(kUserA)))).array();
    EXPECT_EQ(written.size(), 3); // the earlier one left the file with this write
}

TEST_F(StoreTest, LegacyPlainFileLoadsAndIsResealed)
{
    store->setActiveUser(kUserA);
    const FocusSession kept = makeSession(clock.now().addDays(-2));
    const FocusSession tooOld = makeSession(clock.now().addDays(-70));
    writeFile(sessionFile(kUserA), plainDocument({kept, tooOld}));

    EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{kept.id});
    const QByteArray now = readFile(sessionFile(kUserA));
    EXPECT_TRUE(QJsonDocument::fromJson(now).isNull()); // no longer plain
    EXPECT_EQ(QJsonDocument::fromJson(store->crypto().decrypt(now)).array().size(), 1);
}

// A file the key does not open, or that does not decode (a flipped bit, a
// truncation), is kept aside, said, and a new file started; a few are kept.
TEST_F(StoreTest, DamagedFilesAreKeptAsideAndANewFileStarted)
{
    store->setActiveUser(kUserA);
    store->appendSession(makeSession(clock.now().addDays(-1)));
    store->flush();
    QByteArray sealed = readFile(sessionFile(kUserA));

    QByteArray flipped = sealed;
    flipped[40] = char(flipped[40] ^ 0x01);
    // (A record that is not a session is set aside on its own: see OneUnreadableRecordIsSetAsideAlone.)
    const QByteArray damages[] = {flipped, sealed.left(sealed.size() - 5), QByteArray(200, '\x7f'),
                                  SessionCrypto::seal("{\"not\":\"an array\"}", store->crypto().sessionKey())};
    for (const QByteArray &damaged : damages) {
        clock.advance(60);
        logs.clear();
        writeFile(sessionFile(kUserA), damaged);
        EXPECT_TRUE(store->loadSessions().empty());
        const QString aside = sessionFile(kUserA) + ".damaged-" + clock.now().toUTC().toString("yyyyMMdd-HHmmss");
        EXPECT_EQ(readFile(aside), damaged);
        EXPECT_EQ(QFileInfo(aside).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        EXPECT_TRUE(logs.printed().join('\n').contains("kept as sessions.json.damaged-"))
            << logs.printed().join('\n').toStdString();

        const FocusSession session = makeSession(clock.now().addSecs(-600));
        store->appendSession(session);
        EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{session.id});
    }
    const QStringList kept = QDir(store->ownerFolderPath(kUserA)).entryList({"sessions.json.damaged-*"}, QDir::Files);
    EXPECT_EQ(kept.size(), SessionPersistenceManager::kDamagedFilesKept);
}

// --- The active user and the epoch --------------------------------------------------------------

TEST_F(StoreTest, EveryUserChangeAdvancesTheEpochAlsoForTheSameUser)
{
    EXPECT_EQ(store->authEpoch(), 0);
    store->setActiveUser(kUserA);
    store->setActiveUser(kUserA);
    EXPECT_EQ(store->authEpoch(), 2);
    store->clearActiveUser();
    EXPECT_EQ(store->authEpoch(), 3);
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    EXPECT_EQ(store->currentOwner(), SessionPersistenceManager::kLocalOwner);
}

TEST_F(StoreTest, WriteRequestedBeforeAUserChangeLandsInTheFirstUsersFile)
{
    store->setActiveUser(kUserA);
    const FocusSession session = makeSession(clock.now().addSecs(-600));
    store->appendSession(session);
    store->setActiveUser(kUserB);
    EXPECT_TRUE(store->loadSessions().empty());
    store->setActiveUser(kUserA);
    EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{session.id});
}

TEST_F(StoreTest, MergeForAUserWhoIsNoLongerActiveIsDropped)
{
    store->setActiveUser(kUserA);
    const qint64 epoch = store->authEpoch();
    store->setActiveUser(kUserB); // the fetch was for A
    const auto merged = store->mergeSessions({makeSession(clock.now().addDays(-1))}, MergePolicy::newerSyncWins, epoch);
    EXPECT_EQ(merged, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(sessionFile(kUserB)));
}

TEST_F(StoreTest, MergeReturnsAndStoresTheMergedWindowNewestFirst)
{
    store->setActiveUser(kUserA);
    FocusSession local = makeSession(clock.now().addDays(-3));
    local.lastSyncedAt = clock.now().addDays(-3);
    store->appendSession(local);
    FocusSession cloudCopy = local;
    cloudCopy.primaryApp = QStringLiteral("Editor");
    cloudCopy.lastSyncedAt = clock.now().addDays(-1);
    const FocusSession cloudOnly = makeSession(clock.now().addDays(-1));

    const auto merged = store->mergeSessions({cloudCopy, cloudOnly}, MergePolicy::newerSyncWins, store->authEpoch());
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, (std::vector<FocusSession>{cloudOnly, cloudCopy}));
    EXPECT_EQ(store->loadSessions(), *merged);
}

// --- Save and upload -------------------------------------------------------------------------------

// Signed out, the save says it skips the upload; in local mode (no backend) there is
// no upload to skip, and nothing speaks of one.
TEST_F(StoreTest, SaveWhileSignedOutKeepsTheSessionAndSkipsTheUpload)
{
    int saved = 0;
    notifications.addObserver(notifications::kSessionSaved, nullptr, [&](const Notification &) { ++saved; });
    for (const bool backend : {true, false}) {
        SCOPED_TRACE(backend ? "signed out" : "local mode");
        sync.backend = backend;
        logs.clear();
        const FocusSession session = makeSession(clock.now().addSecs(-600));
        const qsizetype before = qsizetype(store->loadSessions().size());
        store->saveAndSyncSession(session, false);
        settle();

        QStringList expected{QStringLiteral("💾 [Persistence] saveAndSyncSession called for session ") +
                                 uuidString(session.id),
                             QStringLiteral("📂 [Persistence] Loaded %1 existing sessions").arg(before),
                             QStringLiteral("✅ [Persistence] Saved %1 sessions locally").arg(before + 1)};
        if (backend)
            expected << QStringLiteral("🔄 [Persistence] Checking auth for cloud sync...")
                     << QStringLiteral("🔄 [Persistence] isAuthenticated = false")
                     << QStringLiteral("⚠️ [Persistence] Not authenticated, skipping cloud sync");
        EXPECT_EQ(logs.printed(), expected);
        EXPECT_EQ(saved, 0);
        EXPECT_TRUE(sync.uploaded.empty());
        EXPECT_TRUE(std::ranges::count(idsOf(store->loadSessions()), session.id) == 1);
    }
}

TEST_F(StoreTest, UploadOutcomesDecideNotificationAndSyncDate)
{
    struct Case
    {
        bool isRecovered;
        bool uploaded;
        int notifications;
        bool synced;
    };
    for (const Case &c : {Case{false, true, 1, true}, Case{false, false, 1, false}, Case{true, true, 0, true},
                          Case{true, false, 0, false}}) {
        TestEnvironment caseEnv;
        store = makeStore();
        sync.authenticated = true;
        store->setActiveUser(kUserA);
        std::vector<FocusSession> posted;
        // Bound to this case's store, which the next case replaces.
        notifications.addObserver(notifications::kSessionSaved, store.get(),
                                  [&](const Notification &n) { posted.push_back(n.object.value<FocusSession>()); });

        const FocusSession session = makeSession(clock.now().addSecs(-600));
        store->saveAndSyncSession(session, c.isRecovered);
        settle();
        sync.finishNext(c.uploaded);
        settle();

        EXPECT_EQ(int(posted.size()), c.notifications);
        if (!posted.empty()) {
            EXPECT_EQ(posted.front(), session);
        }
        const auto saved = store->loadSessions();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved.front().lastSyncedAt.has_value(), c.synced);
        if (c.synced) {
            EXPECT_EQ(*saved.front().lastSyncedAt, clock.now());
        }
        if (!c.uploaded) {
            EXPECT_TRUE(logs.contains(QStringLiteral("❌ [Persistence] Cloud sync failed for session ") +
                                      uuidString(session.id)));
        }
    }
}

// The "Saved" line counts what the file holds after the write: sessions that the
// 65-day window keeps out (the one just ended, or older ones that leave with this
// write) are not counted, and a line of their own says how many went.
TEST_F(StoreTest, TheSavedLineCountsWhatTheWindowKept)
{
    struct Case
    {
        const char *name;
        int recentInFile;
        int oldInFile;
        int endedDaysAgo;
        QStringList lines;
    };
    const Case cases[] = {
        {"a session of today", 1, 0, 0, {QStringLiteral("✅ [Persistence] Saved 2 sessions locally")}},
        {"twenty old sessions leave the file",
         1,
         20,
         0,
         {QStringLiteral("✅ [Persistence] Saved 2 sessions locally"),
          QStringLiteral("🗓️ [Persistence] 20 sessions older than 65 days not kept")}},
        {"the session itself is older than the window",
         0,
         0,
         80,
         {QStringLiteral("✅ [Persistence] Saved 0 sessions locally"),
          QStringLiteral("🗓️ [Persistence] 1 session older than 65 days not kept")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        store = makeStore();
        store->setActiveUser(kUserA);
        std::vector<FocusSession> inFile;
        inFile.reserve(size_t(c.oldInFile) + size_t(c.recentInFile));
        for (int i = 0; i < c.oldInFile; ++i)
            inFile.push_back(makeSession(clock.now().addDays(-70 - i)));
        for (int i = 0; i < c.recentInFile; ++i)
            inFile.push_back(makeSession(clock.now().addDays(-1 - i)));
        if (!inFile.empty())
            writeFile(sessionFile(kUserA), store->crypto().encrypt(plainDocument(inFile)));
        logs.clear();
        store->saveAndSyncSession(makeSession(clock.now().addDays(-c.endedDaysAgo).addSecs(-3600)), false);
        settle();
        QStringList saving = logs.printed().filter(QStringLiteral("[Persistence] Saved"));
        saving += logs.printed().filter(QStringLiteral("not kept"));
        EXPECT_EQ(saving, c.lines);
        EXPECT_EQ(store->loadSessions().size(), size_t(c.recentInFile + (c.endedDaysAgo < 65 ? 1 : 0)));
    }
}

// --- Migrations ---------------------------------------------------------------------------------------

TEST_F(StoreTest, PerUserMigrationMovesTheLegacyFilesOnce)
{
    const FocusSession legacy = makeSession(clock.now().addDays(-1));
    writeFile(productFolder() + QStringLiteral("/sessions.json"), plainDocument({legacy}));
    writeFile(productFolder() + QStringLiteral("/session_checkpoint.json"), "x");

    store->setActiveUser(kUserA);
    store->flush(); // the change of user's file work is queued
    EXPECT_TRUE(env.defaults().boolValue(SessionPersistenceManager::kPerUserMigrationKey));
    EXPECT_FALSE(QFileInfo::exists(productFolder() + QStringLiteral("/sessions.json")));
    EXPECT_FALSE(QFileInfo::exists(productFolder() + QStringLiteral("/session_checkpoint.json")));
    EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{legacy.id});

    // A later legacy file is not moved: the migration ran.
    writeFile(productFolder() + QStringLiteral("/sessions.json"), plainDocument({}));
    store->setActiveUser(kUserB);
    store->flush();
    EXPECT_TRUE(QFileInfo::exists(productFolder() + QStringLiteral("/sessions.json")));
}

TEST_F(StoreTest, PerUserMigrationWithoutLegacyFileOnlySetsItsFlag)
{
    store->setActiveUser(kUserA);
    store->flush();
    EXPECT_TRUE(env.defaults().boolValue(SessionPersistenceManager::kPerUserMigrationKey));
    EXPECT_FALSE(QFileInfo::exists(store->ownerFolderPath(kUserA)));
}

TEST_F(StoreTest, PerUserMigrationRetriesWhileTheTargetExists)
{
    writeFile(productFolder() + QStringLiteral("/sessions.json"), plainDocument({}));
    writeFile(sessionFile(kUserA), "existing");
    store->setActiveUser(kUserA);
    store->setActiveUser(kUserA);
    store->flush();
    EXPECT_FALSE(env.defaults().boolValue(SessionPersistenceManager::kPerUserMigrationKey));
    EXPECT_TRUE(QFileInfo::exists(productFolder() + QStringLiteral("/sessions.json")));
    EXPECT_EQ(readFile(sessionFile(kUserA)), QByteArrayLiteral("existing"));
}

TEST_F(StoreTest, FileProtectionMigrationTightensTheProductFolderOnce)
{
    store.reset();
    env.defaults().removeObject(SessionPersistenceManager::kFileProtectionMigrationKey);
    const QString file = productFolder() + QStringLiteral("/Users/X/sessions.json");
    writeFile(file, "x");
    ::chmod(QFile::encodeName(file).constData(), 0644);
    store = makeStore();
    struct stat st
    {};
    ::stat(QFile::encodeName(file).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(env.defaults().boolValue(SessionPersistenceManager::kFileProtectionMigrationKey));
}

// --- Mended faults ---------------------------------------------------------------------------------------

// Quitting while the launch sync has not yet loaded the history must not replace the
// file with the engine's (empty) in-memory list: termination appends and flushes.
TEST_F(StoreTest, TerminationAppendsToTheFileInsteadOfReplacingIt)
{
    store->setActiveUser(kUserA);
    for (int i = 1; i <= 3; ++i)
        store->appendSession(makeSession(clock.now().addDays(-i)));
    store->flush();

    const FocusSession ending = makeSession(clock.now().addSecs(-900));
    store->saveAndSyncSession(ending, false);
    store->flush(); // what termination does after ending the session
    store.reset();  // the process ends

    store = makeStore();
    store->setActiveUser(kUserA);
    const auto saved = store->loadSessions();
    EXPECT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved.back().id, ending.id);
}

// Changes are applied to the file as it is when they run, so a session saved while
// another save or an upload's mark-as-synced is pending is never lost.
TEST_F(StoreTest, ConcurrentSavesAndMarksLoseNothing)
{
    store->setActiveUser(kUserA);
    sync.authenticated = true;
    const FocusSession first = makeSession(clock.now().addSecs(-7200));
    const FocusSession second = makeSession(clock.now().addSecs(-3600));
    store->saveAndSyncSession(first, false);
    store->saveAndSyncSession(second, false);
    settle();
    sync.finishNext(true); // marks the first as synced
    const FocusSession third = makeSession(clock.now().addSecs(-600));
    store->saveAndSyncSession(third, false);
    const auto merged =
        store->mergeSessions({makeSession(clock.now().addDays(-5))}, MergePolicy::localWins, store->authEpoch());
    settle();

    const auto saved = store->loadSessions();
    EXPECT_EQ(saved.size(), 4u);
    const auto it = std::find_if(saved.begin(), saved.end(), [&](const FocusSession &s) { return s.id == first.id; });
    ASSERT_NE(it, saved.end());
    EXPECT_TRUE(it->lastSyncedAt.has_value());
    for (const QUuid &id : {second.id, third.id})
        EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [&](const FocusSession &s) { return s.id == id; }));
}

// A crashed session of a signed-in person is recovered when that person becomes
// active (the restore after launch), before the new launch's checkpoints can touch it.
TEST_F(StoreTest, CrashedSessionIsRecoveredWhenTheUserBecomesActive)
{
    SessionCheckpoint checkpoint;
    checkpoint.sessionId = newUuid();
    checkpoint.startTime = clock.now().addSecs(-3600);
    checkpoint.activeSeconds = 1500;
    checkpoint.maxLevelReached = FocusLevel::deep2;
    checkpoint.checkpointTime = clock.now().addSecs(-1200);
    store->setActiveUser(kUserA);
    store->saveCheckpoint(checkpoint);
    store.reset(); // crash

    clock.advance(600);
    store = makeStore(); // next launch: nobody is active while the engine is wired
    EXPECT_EQ(store->recoverSessionFromCheckpoint(), std::nullopt);
    SessionCheckpoint running = checkpoint; // the new launch's session, before the restore
    running.sessionId = newUuid();
    store->saveCheckpoint(running);

    sync.authenticated = true;
    store->setActiveUser(kUserA);
    settle();
    const auto saved = store->loadSessions();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().startTime, checkpoint.startTime);
    EXPECT_EQ(saved.front().endTime, checkpoint.checkpointTime);
    EXPECT_NE(saved.front().id, checkpoint.sessionId);
    EXPECT_EQ(sync.uploaded.size(), 1u);
    EXPECT_TRUE(logs.contains(QStringLiteral("🔄 [Persistence] Duration: 1500s, Level: deep2")));
    // The running session's checkpoint moved along with the person; nothing is recovered twice.
    EXPECT_EQ(store->readCheckpointFile(), running);
    store->clearActiveUser();
    store->setActiveUser(kUserA);
    EXPECT_EQ(store->loadSessions().size(), 1u);
}

// Without anyone signed in the sessions belong to the local owner; the next person to
// sign in adopts them and they remain unsynced for the upload.
TEST_F(StoreTest, LocalOwnerKeepsSessionsUntilSomeoneSignsIn)
{
    const FocusSession offline = makeSession(clock.now().addSecs(-3600));
    store->saveAndSyncSession(offline, false);
    settle();
    EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{offline.id});
    EXPECT_EQ(store->crypto().decrypt(readFile(sessionFile(SessionPersistenceManager::kLocalOwner))).isEmpty(), false);

    const FocusSession own = makeSession(clock.now().addDays(-2));
    writeFile(sessionFile(kUserA), store->crypto().encrypt(plainDocument({own})));
    store->setActiveUser(kUserA);
    const auto saved = store->loadSessions();
    EXPECT_EQ(idsOf(saved), (std::vector<QUuid>{own.id, offline.id}));
    EXPECT_FALSE(saved.back().lastSyncedAt.has_value());
    EXPECT_FALSE(QFileInfo::exists(sessionFile(SessionPersistenceManager::kLocalOwner)));

    store->clearActiveUser();
    EXPECT_TRUE(store->loadSessions().empty());
}

// Other threads read the user and the epoch while the main thread switches users.
TEST_F(StoreTest, UserAndEpochAreSafeToReadFromOtherThreads)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    readers.reserve(3);
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            qint64 seen = 0;
            while (!done) {
                const auto user = store->activeUserId();
                if (user && *user != kUserA && *user != kUserB)
                    ADD_FAILURE() << "torn identifier";
                const qint64 epoch = store->authEpoch();
                if (epoch < seen)
                    ADD_FAILURE() << "epoch went back";
                seen = epoch;
            }
        });
    }
    for (int i = 0; i < 200; ++i)
        store->setActiveUser(i % 2 ? kUserA : kUserB);
    done = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(store->authEpoch(), 200);
}

// A locked, silent or missing keyring is never taken for "no key": no new key is
// made, the file is left exactly as it is, nothing is said to be saved, and the
// session waits in memory until it can be written.
TEST_F(StoreTest, UnusableKeyringNeitherMakesAKeyNorTouchesTheFile)
{
    store->setActiveUser(kUserA);
    const FocusSession old = makeSession(clock.now().addDays(-1));
    store->appendSession(old);
    store->flush();
    const int keyWrites = secrets.writeCount();

    for (const auto status :
         {SecretStore::Status::Locked, SecretStore::Status::Failed, SecretStore::Status::Unavailable}) {
        const QByteArray before = readFile(sessionFile(kUserA));
        // A launch whose keyring does not give the key.
        secrets.failWith(status);
        store = makeStore();
        store->setActiveUser(kUserA);
        logs.clear();
        EXPECT_TRUE(store->loadSessions().empty());
        const FocusSession ended = makeSession(clock.now().addSecs(-600));
        store->saveAndSyncSession(ended, false);
        EXPECT_FALSE(store->flush());
        EXPECT_EQ(readFile(sessionFile(kUserA)), before);
        EXPECT_EQ(secrets.writeCount(), keyWrites);
        EXPECT_FALSE(QFileInfo::exists(productFolder() + "/.session_key"));
        EXPECT_FALSE(logs.printed().join('\n').contains("✅ [Persistence] Saved"));
        // Sealed for later: the first launch made the pair that seals what waits.
        EXPECT_TRUE(logs.printed().join('\n').contains("kept sealed until the session key can be had"));
        // Shown meanwhile, and written once the keyring answers (asked again after the back-off).
        EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{ended.id});
        secrets.failWith(std::nullopt);
        clock.advance(std::chrono::seconds(SessionCrypto::kFirstRetry).count());
        EXPECT_EQ(store->loadSessions().size(), 2u);
        store->appendSession(makeSession(clock.now().addSecs(-60)));
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(QJsonDocument::fromJson(store->crypto().decrypt(readFile(sessionFile(kUserA)))).array().size(), 3);
        store->flush();
        // Back to the one session for the next row.
        const QString file = sessionFile(kUserA);
        store.reset();
        QFile::remove(file);
        store = makeStore();
        store->setActiveUser(kUserA);
        store->appendSession(old);
        store->flush();
        ASSERT_EQ(store->loadSessions().size(), 1u);
    }
}

// The key is not kept: a keyring that locks or goes away while the program runs has
// what ends meanwhile sealed for later, and it joins the history in the same run once
// the keyring answers again.
TEST_F(StoreTest, AKeyringThatGoesAwayLaterHasSessionsSealedUntilItIsBack)
{
    store->setActiveUser(kUserA);
    const FocusSession first = makeSession(clock.now().addDays(-1));
    store->appendSession(first);
    store->flush();
    const QByteArray before = readFile(sessionFile(kUserA));
    secrets.failWith(SecretStore::Status::Unavailable);
    const FocusSession ended = makeSession(clock.now().addSecs(-600));
    store->saveAndSyncSession(ended, false);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(readFile(sessionFile(kUserA)), before);
    EXPECT_TRUE(logs.contains(QStringLiteral("Session ") + uuidString(ended.id) +
                              QStringLiteral(" kept sealed until the session key can be had")));
    EXPECT_TRUE(QFileInfo::exists(store->ownerFolderPath(kUserA) + QStringLiteral("/sessions.pending")));

    secrets.failWith(std::nullopt);
    clock.advance(std::chrono::seconds(SessionCrypto::kFirstRetry).count());
    EXPECT_EQ(idsOf(store->loadSessions()), (std::vector<QUuid>{first.id, ended.id}));
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(QFileInfo::exists(store->ownerFolderPath(kUserA) + QStringLiteral("/sessions.pending")));
    EXPECT_EQ(QJsonDocument::fromJson(store->crypto().decrypt(readFile(sessionFile(kUserA)))).array().size(), 2);
}

// A desktop without any keyring: a key file, made only while nothing sealed exists.
TEST_F(StoreTest, WithoutAKeyringTheKeyLivesInAnOwnerOnlyFile)
{
    secrets.failWith(SecretStore::Status::Unavailable);
    store->setActiveUser(kUserA);
    const FocusSession session = makeSession(clock.now().addSecs(-600));
    store->saveAndSyncSession(session, false);
    EXPECT_TRUE(store->flush());
    const QString keyFile = productFolder() + "/.session_key";
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    EXPECT_EQ(QFileInfo(keyFile).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(logs.printed().filter("protected by file permissions only").size(), 1);
    EXPECT_EQ(secrets.writeCount(), 0);

    // The next launch opens the file with it, also when a keyring has come meanwhile.
    secrets.failWith(std::nullopt);
    store = makeStore();
    store->setActiveUser(kUserA);
    EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{session.id});
    EXPECT_TRUE(store->crypto().usesKeyFile());
    EXPECT_EQ(secrets.writeCount(), 0);
}

// The same at launch, when nothing of the file is known yet.
TEST_F(StoreTest, LockedKeyringAtLaunchLeavesTheFileAlone)
{
    store->setActiveUser(kUserA);
    store->appendSession(makeSession(clock.now().addDays(-1)));
    store->flush();
    const QByteArray before = readFile(sessionFile(kUserA));

    secrets.failWith(SecretStore::Status::Locked);
    store = makeStore();
    store->setActiveUser(kUserA);
    EXPECT_TRUE(store->loadSessions().empty());
    store->saveAndSyncSession(makeSession(clock.now().addSecs(-60)), false);
    EXPECT_EQ(
        store->mergeSessions({makeSession(clock.now().addDays(-2))}, MergePolicy::newerSyncWins, store->authEpoch())
            ->size(),
        2u); // shown, not written
    store->flush();
    EXPECT_EQ(readFile(sessionFile(kUserA)), before);
    EXPECT_EQ(secrets.writeCount(), 1);

    secrets.failWith(std::nullopt);
    clock.advance(std::chrono::seconds(SessionCrypto::kFirstRetry).count()); // asked again after the back-off
    EXPECT_EQ(store->loadSessions().size(), 2u);                             // the old one and the one kept in memory
}

// Folder names come only from canonical UUIDs.
TEST_F(StoreTest, UserFolderIsTheCanonicalUuidOrNothing)
{
    store->setActiveUser(kUserA.toLower());
    EXPECT_EQ(store->activeUserId(), kUserA);
    store->appendSession(makeSession(clock.now().addSecs(-60)));
    store->flush();
    EXPECT_TRUE(QFileInfo::exists(sessionFile(kUserA)));

    for (const QString &bad : {QStringLiteral("../../escape"), QStringLiteral("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"),
                               QStringLiteral(""), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F/..")}) {
        store->setActiveUser(bad);
        EXPECT_EQ(store->activeUserId(), std::nullopt) << bad.toStdString();
        EXPECT_EQ(store->currentOwner(), SessionPersistenceManager::kLocalOwner);
    }
    EXPECT_EQ(QDir(productFolder() + QStringLiteral("/Users")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{kUserA});
}

// Deleting the checkpoint waits behind the checkpoint writes already queued, so the
// finished session leaves no checkpoint that the next launch would recover again.
TEST_F(StoreTest, ClearCheckpointWinsOverQueuedWrites)
{
    store->setActiveUser(kUserA);
    SessionCheckpoint checkpoint;
    checkpoint.sessionId = newUuid();
    checkpoint.startTime = clock.now().addSecs(-600);
    checkpoint.activeSeconds = 400;
    checkpoint.checkpointTime = clock.now();
    for (int i = 0; i < 5; ++i)
        store->saveCheckpoint(checkpoint);
    store->clearCheckpoint();
    EXPECT_FALSE(QFileInfo::exists(checkpointFile(kUserA)));
    store->flush();
    EXPECT_FALSE(QFileInfo::exists(checkpointFile(kUserA)));
}

// A session that runs across a sign-out or a change of person: its checkpoints went
// to the first owner's folder, it ends under the new owner. It is stored once, and no
// checkpoint of it is left to come back as a second record.
TEST_F(StoreTest, ASessionAcrossAChangeOfPersonLeavesNoCheckpointBehind)
{
    SessionCheckpoint checkpoint;
    checkpoint.sessionId = newUuid();
    checkpoint.startTime = clock.now().addSecs(-1800);
    checkpoint.activeSeconds = 900;
    checkpoint.maxLevelReached = FocusLevel::deep1;
    checkpoint.checkpointTime = clock.now().addSecs(-600);

    store->setActiveUser(kUserA);
    store->saveCheckpoint(checkpoint);
    store->clearActiveUser(); // signed out mid-session
    checkpoint.checkpointTime = clock.now().addSecs(-300);
    store->saveCheckpoint(checkpoint);
    store->setActiveUser(kUserB); // and someone else signs in
    checkpoint.checkpointTime = clock.now();
    store->saveCheckpoint(checkpoint);
    store->flush();

    const FocusSession ended = makeSession(checkpoint.startTime, 900);
    store->saveAndSyncSession(ended, false);
    EXPECT_TRUE(store->flush());
    for (const QString &owner : {kUserA, kUserB, SessionPersistenceManager::kLocalOwner})
        EXPECT_FALSE(QFileInfo::exists(checkpointFile(owner))) << owner.toStdString();

    // The next launch, for each of them: nothing recovered, the session stored once.
    store = makeStore();
    size_t stored = 0;
    for (const QString &owner : {kUserA, kUserB}) {
        store->setActiveUser(owner);
        stored += store->loadSessions().size();
    }
    store->clearActiveUser();
    stored += store->loadSessions().size();
    EXPECT_EQ(stored, 1u);
}
