// What the store does when the world is not kind to it: a full disk, a keyring that
// cannot give the key, a record it cannot read, a clock that is wrong, a file that is
// not a file, a key file that is not a key.
#include "StoreTestSupport.h"

#include "FileSizeLimit.h"
#include "SilentSecretStore.h"

#include "platform/Json.h"
#include "store/SealedBox.h"
#include "store/SessionDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>

#include <sys/stat.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

QByteArray plainDocument(const std::vector<QByteArray> &records)
{
    QByteArray document("[");
    for (const QByteArray &record : records) {
        if (document.size() > 1)
            document.append(',');
        document.append(record);
    }
    return document + ']';
}

QByteArray recordOf(const FocusSession &session)
{
    return QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);
}

// The sessions sealed in a file, opened with the store's key.
std::vector<FocusSession> sealedSessions(SessionPersistenceManager &store, const QByteArray &blob)
{
    std::vector<FocusSession> sessions;
    for (const QJsonValue &value : QJsonDocument::fromJson(store.crypto().decrypt(blob)).array())
        sessions.push_back(FocusSession::fromJson(value.toObject()));
    return sessions;
}

class StoreSafetyTest : public StoreTest
{
protected:
    // Also while no store runs.
    static QString pendingFile(const QString &owner)
    {
        return productFolder() + QStringLiteral("/Users/") + owner + QStringLiteral("/sessions.pending");
    }
    static QString pendingCheckpointFile(const QString &owner)
    {
        return productFolder() + QStringLiteral("/Users/") + owner + QStringLiteral("/session_checkpoint.pending");
    }

    SessionCheckpoint checkpointOf(const QDateTime &start, double activeSeconds) const
    {
        SessionCheckpoint checkpoint;
        checkpoint.sessionId = newUuid();
        checkpoint.startTime = start;
        checkpoint.activeSeconds = activeSeconds;
        checkpoint.maxLevelReached = FocusLevel::deep1;
        checkpoint.primaryApp = QStringLiteral("Secret Project Editor");
        checkpoint.checkpointTime = clock.now();
        return checkpoint;
    }

    // The next launch of the program, for the same person.
    void restart()
    {
        store = makeStore();
        store->setActiveUser(kUserA);
    }

    // A session ends: what became of it, once the worker has run.
    std::optional<SessionPersistenceManager::SaveResult> endSession(const FocusSession &session)
    {
        std::optional<SessionPersistenceManager::SaveResult> outcome;
        store->saveAndSyncSession(
            session, false, [&](SessionPersistenceManager::SaveResult result, const QString &) { outcome = result; });
        store->flush();
        return outcome;
    }

    // The starts of the sessions in the history, in order, as UTC text.
    QStringList historyStarts()
    {
        QStringList starts;
        for (const FocusSession &session : store->loadSessions())
            starts << utcText(session.startTime);
        starts.sort();
        return starts;
    }
    static QString utcText(const QDateTime &time) { return time.toUTC().toString(Qt::ISODate); }

    void afterTheBackOff() { clock.advance(double(std::chrono::seconds(SessionCrypto::kLastRetry).count())); }

    // A run that ends without ending its session (a crash, a power cut), half an hour
    // into it: its checkpoint stays, sealed with the session key or, with the keyring
    // locked, for later.
    SessionCheckpoint crashedRun(bool keyringLocked = true)
    {
        secrets.failWith(keyringLocked ? std::optional(SecretStore::Status::Locked) : std::nullopt);
        restart();
        SessionCheckpoint crashed = checkpointOf(clock.now().addSecs(-1800), 1500);
        store->saveCheckpoint(crashed);
        store->flush();
        store.reset();
        return crashed;
    }
};

} // namespace

// --- A full disk -------------------------------------------------------------------------------

// Every step of a write is checked: a disk that fills up never leaves a short file in
// place of a good one, the failure is said in every build, nothing claims "Saved",
// and the save is tried again until it lands.
TEST_F(StoreSafetyTest, AFullDiskKeepsTheGoodFileSaysSoAndTriesAgain)
{
    const FocusSession first = establishedHome();
    const FocusSession second = makeSession(clock.now().addSecs(-7200));
    store->appendSession(second);
    const SessionCheckpoint running = checkpointOf(clock.now().addSecs(-900), 600);
    store->saveCheckpoint(running);
    ASSERT_TRUE(store->flush());
    const QByteArray sessionsBefore = readFile(sessionFile(kUserA));
    const QByteArray checkpointBefore = readFile(checkpointFile(kUserA));
    logs.clear();

    const FocusSession ended = makeSession(clock.now().addSecs(-900), 600);
    std::optional<SessionPersistenceManager::SaveResult> outcome;
    {
        const FileSizeLimit full(64);
        SessionCheckpoint later = running;
        later.checkpointTime = clock.now().addSecs(30);
        store->saveCheckpoint(later);
        store->saveAndSyncSession(
            ended, false, [&](SessionPersistenceManager::SaveResult result, const QString &) { outcome = result; });
        EXPECT_FALSE(store->flush());
    }
    EXPECT_EQ(readFile(sessionFile(kUserA)), sessionsBefore);
    EXPECT_EQ(readFile(checkpointFile(kUserA)), checkpointBefore);
    const QString printed = logs.printed().join(u'\n');
    EXPECT_TRUE(printed.contains("❌ [Persistence] Failed to save sessions: File too large")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("❌ [Persistence] Failed to save checkpoint: File too large")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("✅ [Persistence] Saved")) << printed.toStdString();
    EXPECT_EQ(outcome, SessionPersistenceManager::SaveResult::notSaved);
    // Shown meanwhile; the checkpoint stays for the next start.
    EXPECT_EQ(store->loadSessions().size(), 3u);

    // Room again: the next flush writes what waited.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(idsOf(sealedSessions(*store, readFile(sessionFile(kUserA)))),
              (std::vector<QUuid>{first.id, second.id, ended.id}));
    EXPECT_TRUE(logs.contains("✅ [Persistence] 1 waiting session saved"));
}

// --- A keyring that cannot give the key -----------------------------------------------------

// The ways a run goes without the key: locked at start (then unlocked while it runs),
// locked while it runs after it had the key, a prompt the person dismisses, and no
// Secret Service at all in a home sealed with the keyring's key. What ends meanwhile
// is kept sealed for later, never in the clear, and joins the history once the key is
// had: in the same run or after a restart.
TEST_F(StoreSafetyTest, WithoutTheKeySessionsAreSealedForLaterAndJoinTheHistory)
{
    struct Case
    {
        const char *name;
        SecretStore::Status status;
        bool keyComesInTheSameRun;
        bool lockedWhileItRuns = false; // the run had the key before
    };
    const Case cases[] = {
        {"locked at start, then unlocked", SecretStore::Status::Locked, true},
        {"locked while it runs, then unlocked", SecretStore::Status::Locked, true, true},
        {"the prompt dismissed", SecretStore::Status::Locked, false},
        {"no Secret Service in a home sealed with the keyring's key", SecretStore::Status::Unavailable, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        secrets.failWith(std::nullopt);
        store = makeStore();
        const FocusSession first = establishedHome();
        const QByteArray before = readFile(sessionFile(kUserA));

        if (c.lockedWhileItRuns) {
            restart();
            EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{first.id});
        }
        secrets.failWith(c.status);
        if (!c.lockedWhileItRuns)
            restart();
        logs.clear();
        // The running session's checkpoint, then its end.
        const SessionCheckpoint running = checkpointOf(clock.now().addSecs(-1800), 1500);
        store->saveCheckpoint(running);
        store->flush();
        EXPECT_FALSE(QFileInfo::exists(checkpointFile(kUserA)));
        ASSERT_TRUE(QFileInfo::exists(pendingCheckpointFile(kUserA)));
        const QByteArray sealedCheckpoint = readFile(pendingCheckpointFile(kUserA));
        const FocusSession ended = makeSession(running.startTime, 1500);
        std::optional<SessionPersistenceManager::SaveResult> outcome;
        store->saveAndSyncSession(
            ended, false, [&](SessionPersistenceManager::SaveResult result, const QString &) { outcome = result; });
        EXPECT_FALSE(store->flush());
        EXPECT_EQ(outcome, SessionPersistenceManager::SaveResult::keptSealed);
        EXPECT_EQ(readFile(sessionFile(kUserA)), before);
        // Nothing in the clear: neither the session nor the checkpoint can be read
        // without the key. The checkpoint went once its session was safe.
        for (const QByteArray &bytes : {readFile(pendingFile(kUserA)), sealedCheckpoint}) {
            EXPECT_FALSE(bytes.isEmpty());
            EXPECT_FALSE(bytes.contains(uuidString(ended.id).toLatin1()));
            EXPECT_FALSE(bytes.contains("startTime"));
            EXPECT_FALSE(bytes.contains("Secret Project"));
        }
        EXPECT_EQ(QFileInfo(pendingFile(kUserA)).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                  QFileDevice::Permissions());
        EXPECT_FALSE(QFileInfo::exists(pendingCheckpointFile(kUserA)));
        EXPECT_TRUE(logs.contains("kept sealed until the session key can be had"));
        const SessionPersistenceManager::FlushReport report = store->flush(std::chrono::seconds(5));
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.keptSealed, 1);
        EXPECT_EQ(report.unsaved, 0);

        if (!c.keyComesInTheSameRun) {
            // Quit, and a later start, still without the key: nothing is lost meanwhile.
            restart();
            EXPECT_EQ(store->recoverSessionFromCheckpoint(), std::nullopt);
            const FocusSession another = makeSession(clock.now().addSecs(-300), 240);
            store->saveAndSyncSession(another, false);
            store->flush();
            EXPECT_EQ(readFile(sessionFile(kUserA)), before);
            // The start after that, with the key.
            secrets.failWith(std::nullopt);
            restart();
            const std::vector<FocusSession> history = store->loadSessions();
            EXPECT_EQ(idsOf(history), (std::vector<QUuid>{first.id, ended.id, another.id}));
        } else {
            secrets.failWith(std::nullopt);
            afterTheBackOff();
            EXPECT_EQ(idsOf(store->loadSessions()), (std::vector<QUuid>{first.id, ended.id}));
        }
        EXPECT_FALSE(QFileInfo::exists(pendingFile(kUserA)));
        EXPECT_TRUE(store->flush());
        EXPECT_TRUE(logs.contains("kept sealed while the keyring was away joined the history"));
        // The session that ended is in the file; its checkpoint is not recovered again.
        EXPECT_FALSE(QFileInfo::exists(pendingCheckpointFile(kUserA)));
        EXPECT_EQ(store->recoverSessionFromCheckpoint(), std::nullopt);
    }
}

// The very first start with the keyring locked (a desktop that logs in by itself and
// opens the keyring only later), and the first start of a home written before
// anything was sealed for later: no key pair waits for them yet. The run is kept all
// the same: its session and the next session's checkpoint are sealed to an interim
// pair kept owner-only (as the key file of a desktop without a keyring is), across
// quits and starts while the keyring stays locked, and once it answers they join the
// history under the keyring's key and nothing of the interim key is left.
TEST_F(StoreSafetyTest, ARunWithoutAnyKeyYetIsKeptUntilTheKeyringAnswers)
{
    const QString owner = SessionPersistenceManager::kLocalOwner;
    struct Case
    {
        const char *name;
        bool homeInUse; // sessions sealed with the keyring's key, from before sealing for later existed
        bool sameRun;   // the keyring opens while the program runs, not before a later start
        bool noKeyring; // the later start finds no Secret Service at all
    };
    const Case cases[] = {
        {"a fresh home, the keyring opened before a later start", false, false, false},
        {"a fresh home, the keyring opened while the program runs", false, true, false},
        {"a home written before anything was sealed for later", true, false, false},
        {"a fresh home, no Secret Service at the later start", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        const QString interimKey = productFolder() + QStringLiteral("/.pending_key.interim");
        secrets.failWith(std::nullopt);
        secrets.remove(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount);
        store = makeStore();
        std::optional<FocusSession> earlier;
        if (c.homeInUse) {
            earlier = makeSession(clock.now().addDays(-1));
            store->appendSession(*earlier);
            ASSERT_TRUE(store->flush());
            QFile::remove(productFolder() + QStringLiteral("/.pending_key"));
        }

        // The first start, the keyring locked: a session ends, the next one runs
        // past its first checkpoint, and the program ends.
        secrets.failWith(SecretStore::Status::Locked);
        store = makeStore();
        logs.clear();
        store->saveCheckpoint(checkpointOf(clock.now().addSecs(-1800), 1500));
        store->flush();
        const FocusSession ended = makeSession(clock.now().addSecs(-1800), 1500);
        EXPECT_EQ(endSession(ended), SessionPersistenceManager::SaveResult::keptSealed);
        const SessionCheckpoint running = checkpointOf(clock.now().addSecs(-120), 100);
        store->saveCheckpoint(running);
        const SessionPersistenceManager::FlushReport report = store->flush(std::chrono::seconds(5));
        EXPECT_EQ(report.keptSealed, 1);
        EXPECT_EQ(report.unsaved, 0);
        EXPECT_TRUE(QFileInfo::exists(pendingCheckpointFile(owner)));
        store.reset();
        // Nothing in the clear, everything owner-only.
        for (const QString &path : {pendingFile(owner), pendingCheckpointFile(owner), interimKey}) {
            ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
            EXPECT_EQ(QFileInfo(path).permissions() &
                          ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                      QFileDevice::Permissions())
                << path.toStdString();
        }
        for (const QByteArray &bytes : {readFile(pendingFile(owner)), readFile(pendingCheckpointFile(owner))}) {
            EXPECT_FALSE(bytes.contains(uuidString(ended.id).toLatin1()));
            EXPECT_FALSE(bytes.contains("startTime"));
            EXPECT_FALSE(bytes.contains("Secret Project"));
        }
        EXPECT_FALSE(logs.contains("Failed to save checkpoint"));
        EXPECT_FALSE(logs.contains("not saved yet"));

        // The next start, the keyring still locked: the running session comes back
        // from its checkpoint and waits with the other; nothing is lost.
        clock.advance(300);
        store = makeStore();
        const std::optional<FocusSession> recovered = store->recoverSessionFromCheckpoint();
        ASSERT_TRUE(recovered);
        EXPECT_EQ(recovered->startTime, running.startTime);
        EXPECT_EQ(store->flush(std::chrono::seconds(5)).keptSealed, 1);
        EXPECT_FALSE(QFileInfo::exists(pendingCheckpointFile(owner)));
        EXPECT_FALSE(QFileInfo::exists(sessionFile(owner)) && !c.homeInUse);

        // The keyring answers.
        if (c.noKeyring)
            secrets.failWith(SecretStore::Status::Unavailable);
        else
            secrets.failWith(std::nullopt);
        if (c.sameRun)
            afterTheBackOff();
        else
            store = makeStore();
        std::vector<QUuid> expected{ended.id, recovered->id};
        if (earlier)
            expected.insert(expected.begin(), earlier->id);
        EXPECT_EQ(idsOf(store->loadSessions()), expected);
        EXPECT_TRUE(store->flush());
        // Under the keyring's key (or the key file's where there is no keyring).
        const QByteArray key =
            c.noKeyring ? readFile(productFolder() + QStringLiteral("/.session_key")) : store->crypto().sessionKey();
        ASSERT_EQ(key.size(), SessionCrypto::kKeyLength);
        EXPECT_EQ(idsOf(sealedSessions(*store, readFile(sessionFile(owner)))), expected);
        EXPECT_NO_THROW(SessionCrypto::open(readFile(sessionFile(owner)), key));
        EXPECT_TRUE(logs.contains("kept sealed while the keyring was away joined the history"));
        // Nothing of the interim key is left, and nothing waits any more.
        EXPECT_FALSE(QFileInfo::exists(interimKey));
        EXPECT_FALSE(QFileInfo::exists(pendingFile(owner)));
        EXPECT_FALSE(QFileInfo::exists(pendingCheckpointFile(owner)));
        EXPECT_EQ(store->recoverSessionFromCheckpoint(), std::nullopt);
        const QStringList left =
            QDir(productFolder()).entryList({QStringLiteral("*interim*")}, QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// The interim key's private half opens what waits, so only a regular file of this
// user, owner-only, whose halves belong together serves as it. Anything else found in
// its place is set aside and said (a pair whose only fault is its mode is kept aside to
// open what was sealed to it), a new pair is made, and the run is sealed to that pair
// alone (not to a key someone else holds or may have read, nor to one that cannot open
// it); once the keyring answers the run joins the history and the interim key is gone.
TEST_F(StoreSafetyTest, AnInterimKeyFileThatCannotBeTrustedIsSetAside)
{
    const QString owner = SessionPersistenceManager::kLocalOwner;
    enum class Found { folder, link, otherOwner, readableByOthers, halvesApart };
    struct Case
    {
        const char *name;
        Found found;
        const char *said;
    };
    const Case cases[] = {
        {"a folder", Found::folder,
         ".pending_key.interim is not a regular file; kept as .pending_key.interim.damaged-"},
        {"a link to a key pair", Found::link,
         ".pending_key.interim is a link, which is not followed; kept as .pending_key.interim.damaged-"},
        {"another user's key pair", Found::otherOwner,
         ".pending_key.interim belongs to another user; kept as .pending_key.interim.damaged-"},
        {"a key pair others may read", Found::readableByOthers,
         ".pending_key.interim is not owner-only; kept as .pending_key.interim.superseded-"},
        {"halves that do not belong together", Found::halvesApart,
         ".pending_key.interim holds halves that do not belong together; kept as .pending_key.interim.damaged-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.found == Found::otherOwner && ::geteuid() != 0)
            continue; // only root can give a file to another user
        TestEnvironment caseEnv;
        const QString interimKey = productFolder() + QStringLiteral("/.pending_key.interim");
        // A pair someone else holds.
        const SealedBox::KeyPair planted = SealedBox::makeKeyPair();
        QByteArray plantedBytes = planted.publicKey + planted.privateKey;
        const auto plant = [&](const QString &path, mode_t mode) {
            writeFile(path, plantedBytes);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        };
        ASSERT_TRUE(QDir().mkpath(productFolder()));
        switch (c.found) {
        case Found::folder:
            ASSERT_TRUE(QDir().mkpath(interimKey));
            break;
        case Found::link:
            plant(caseEnv.root() + QStringLiteral("/elsewhere"), 0600);
            ASSERT_TRUE(QFile::link(caseEnv.root() + QStringLiteral("/elsewhere"), interimKey));
            break;
        case Found::otherOwner:
            plant(interimKey, 0600);
            ASSERT_EQ(::chown(QFile::encodeName(interimKey).constData(), 4242, 4242), 0);
            break;
        case Found::readableByOthers:
            plant(interimKey, 0644);
            break;
        case Found::halvesApart:
            plantedBytes[plantedBytes.size() - 1] = char(plantedBytes.back() ^ 0x01);
            plant(interimKey, 0600);
            break;
        }

        // The first start, the keyring locked and no key in it yet.
        secrets.failWith(std::nullopt);
        secrets.remove(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount);
        secrets.failWith(SecretStore::Status::Locked);
        store = makeStore();
        logs.clear();
        const FocusSession ended = makeSession(clock.now().addSecs(-1800), 1500);
        EXPECT_EQ(endSession(ended), SessionPersistenceManager::SaveResult::keptSealed);
        const QString printed = logs.printed().join(u'\n');
        EXPECT_TRUE(printed.contains(QString::fromUtf8(c.said))) << printed.toStdString();
        // The new pair: a file of this user, owner-only, whose halves belong together;
        // what waits is sealed to it and not to the planted pair.
        struct stat st
        {};
        ASSERT_EQ(::lstat(QFile::encodeName(interimKey).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 077, 0u);
        const QByteArray made = readFile(interimKey);
        ASSERT_EQ(made.size(), 2 * SealedBox::kKeyLength);
        EXPECT_NE(made, plantedBytes);
        QByteArray opened;
        EXPECT_NO_THROW(opened = SealedBox::open(SealedBox::seal("x", made.left(SealedBox::kKeyLength)),
                                                 made.mid(SealedBox::kKeyLength)));
        EXPECT_EQ(opened, QByteArray("x"));
        const QByteArray waiting = readFile(pendingFile(owner));
        ASSERT_GT(waiting.size(), 4);
        EXPECT_THROW(SealedBox::open(waiting.mid(4), planted.privateKey), SessionStorageError);
        store.reset();

        // The keyring answers at the next start.
        secrets.failWith(std::nullopt);
        store = makeStore();
        EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{ended.id});
        EXPECT_TRUE(logs.contains("The interim key is gone"));
        EXPECT_FALSE(QFileInfo::exists(interimKey) || QFileInfo(interimKey).isSymLink());
    }
}

// What is found in the interim key's place when the keyring answers is set aside as
// any other untrusted file; the interim key is said to be gone only when it is.
TEST_F(StoreSafetyTest, TheInterimKeyIsSaidToBeGoneOnlyWhenItIs)
{
    const QString interimKey = productFolder() + QStringLiteral("/.pending_key.interim");
    secrets.remove(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount);
    secrets.failWith(SecretStore::Status::Locked);
    store->saveAndSyncSession(makeSession(clock.now().addSecs(-1800), 1500), false);
    store->flush();
    store.reset();
    ASSERT_TRUE(QFile::remove(interimKey));
    ASSERT_TRUE(QDir().mkpath(interimKey));

    secrets.failWith(std::nullopt);
    logs.clear();
    store = makeStore();
    store->loadSessions();
    const QString printed = logs.printed().join(u'\n');
    EXPECT_FALSE(printed.contains("The interim key is gone")) << printed.toStdString();
    EXPECT_TRUE(printed.contains(".pending_key.interim is not a regular file; kept as")) << printed.toStdString();
    EXPECT_FALSE(QFileInfo::exists(interimKey));
}

// A run without the key that ends without ending its session (a crash, a power cut):
// the checkpoint sealed for later becomes the session once the key is had.
TEST_F(StoreSafetyTest, ACheckpointSealedForLaterIsRecoveredOnceTheKeyIsHad)
{
    const FocusSession first = establishedHome();
    const SessionCheckpoint running = crashedRun();

    secrets.failWith(std::nullopt);
    clock.advance(600);
    restart();
    store->flush();
    const std::vector<FocusSession> history = store->loadSessions();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].id, first.id);
    EXPECT_EQ(history[1].startTime, running.startTime);
    EXPECT_EQ(history[1].activeDuration, 1500);
    EXPECT_FALSE(QFileInfo::exists(pendingCheckpointFile(kUserA)));
}

// A run that ends without ending its session (a crash, a power cut) leaves its
// checkpoint. When the next start cannot open it (the keyring locked, on a home that
// already has the key pair for what waits), the runs that follow write checkpoints of
// their own: none of them replaces it, nor does the end of their sessions take it
// away. Once the keyring gives the key every run is in the history, each once.
TEST_F(StoreSafetyTest, ACrashedRunsCheckpointIsKeptUntilTheKeyringAnswers)
{
    enum class Next { crashesToo, endsItsSession, getsTheKey };
    struct Case
    {
        const char *name;
        bool crashedWithTheKey; // its checkpoint sealed with the session key, not for later
        Next next;              // what the next run, started with the keyring locked, does
    };
    const Case cases[] = {
        {"sealed for later; the next run crashes too", false, Next::crashesToo},
        {"sealed for later; the next run ends its session", false, Next::endsItsSession},
        {"sealed for later; the keyring opens during the next run", false, Next::getsTheKey},
        {"sealed with the key; the next run crashes too", true, Next::crashesToo},
        {"sealed with the key; the next run ends its session", true, Next::endsItsSession},
        {"sealed with the key; the keyring opens during the next run", true, Next::getsTheKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        secrets.failWith(std::nullopt);
        store = makeStore();
        const FocusSession first = establishedHome();

        const SessionCheckpoint crashed = crashedRun(!c.crashedWithTheKey);

        // The next run, an hour later, with the keyring locked.
        secrets.failWith(SecretStore::Status::Locked);
        clock.advance(3600);
        restart();
        SessionCheckpoint running = checkpointOf(clock.now().addSecs(-1200), 1100);
        store->saveCheckpoint(running);
        store->flush();
        const FocusSession ended = makeSession(running.startTime, 1200);
        switch (c.next) {
        case Next::crashesToo:
            store.reset();
            break;
        case Next::endsItsSession:
            store->saveAndSyncSession(ended, false);
            store->flush();
            store.reset();
            break;
        case Next::getsTheKey:
            secrets.failWith(std::nullopt);
            afterTheBackOff();
            running.checkpointTime = clock.now();
            store->saveCheckpoint(running);
            store->flush();
            store->saveAndSyncSession(ended, false);
            break;
        }

        // The keyring has answered (a later start, where the run ended).
        secrets.failWith(std::nullopt);
        if (!store) {
            clock.advance(600);
            restart();
        }
        settle();
        const QStringList starts = historyStarts();
        EXPECT_EQ(starts,
                  (QStringList{utcText(first.startTime), utcText(crashed.startTime), utcText(running.startTime)}))
            << starts.join(u' ').toStdString();
        // Nothing is left to recover, nor waits.
        const QStringList left = QDir(store->ownerFolderPath(kUserA))
                                     .entryList({QStringLiteral("session_checkpoint*"), QStringLiteral("*.pending")},
                                                QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// A crashed run's checkpoint that waited for the key is judged as of the start that
// found it, as it would have been had the keyring been open then: a keyring that
// opens only days later does not make it too old.
TEST_F(StoreSafetyTest, ACheckpointThatWaitedForTheKeyIsJudgedAsOfTheStartThatFoundIt)
{
    const FocusSession first = establishedHome();
    const SessionCheckpoint crashed = crashedRun();

    // The next start, an hour later, finds it and cannot open it; the keyring opens
    // two days after that.
    clock.advance(3600);
    restart();
    store->flush();
    store.reset();
    secrets.failWith(std::nullopt);
    clock.advance(2 * 86400.0);
    restart();
    settle();
    const std::vector<FocusSession> history = store->loadSessions();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].id, first.id);
    EXPECT_EQ(history[1].startTime, crashed.startTime);
    EXPECT_EQ(history[1].activeDuration, 1500);
    EXPECT_FALSE(logs.contains("Checkpoint too old"));
}

// --- The quit ---------------------------------------------------------------------------------

// At the quit there is no next save: a session that does not reach its file is said
// to be sealed for later, to stay in its checkpoint for the next start, or to be
// lost, as it really is; none is said to wait for a save that will not come.
TEST_F(StoreSafetyTest, AtTheQuitEachLineSaysWhatBecomesOfTheSession)
{
    struct Case
    {
        const char *name;
        bool keyringRefuses;
        bool checkpointOfIt; // the ended session's checkpoint is on disk
        QString said;        // of the session, after its identifier
        int unsaved;
        int inCheckpoint;
        int keptSealed;
    };
    const Case cases[] = {
        {"the file cannot be written; its checkpoint is on disk", false, true,
         " not saved (sessions.json is a folder); it stays in its checkpoint for the next start", 1, 1, 0},
        {"the file cannot be written; no checkpoint of it", false, false,
         " not saved (sessions.json is a folder); lost when the program ends", 1, 0, 0},
        {"the keyring refuses", true, true, " kept sealed until the session key can be had", 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        secrets.failWith(std::nullopt);
        store = makeStore();
        establishedHome();
        if (c.keyringRefuses) {
            secrets.failWith(SecretStore::Status::Locked);
            restart();
        }
        const SessionCheckpoint running = checkpointOf(clock.now().addSecs(-1200), 1100);
        if (c.checkpointOfIt) {
            store->saveCheckpoint(running);
            store->flush();
        }
        if (!c.keyringRefuses) {
            ASSERT_TRUE(QFile::remove(sessionFile(kUserA)));
            ASSERT_TRUE(QDir().mkpath(sessionFile(kUserA)));
        }
        logs.clear();

        store->prepareForTermination();
        const FocusSession ended = makeSession(running.startTime, 1100);
        store->saveAndSyncSession(ended, false);
        const SessionPersistenceManager::FlushReport report = store->flush(std::chrono::seconds(5));
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.unsaved, c.unsaved);
        EXPECT_EQ(report.inCheckpoint, c.inCheckpoint);
        EXPECT_EQ(report.keptSealed, c.keptSealed);
        const QString printed = logs.printed().join(u'\n');
        EXPECT_TRUE(printed.contains(QStringLiteral("Session ") + uuidString(ended.id) + c.said))
            << printed.toStdString();
        EXPECT_EQ(printed.count(uuidString(ended.id) + QStringLiteral(" not saved")), c.unsaved);
        EXPECT_FALSE(printed.contains("next save")) << printed.toStdString();
        EXPECT_FALSE(printed.contains("kept in memory")) << printed.toStdString();
        store.reset();
    }
}

// A crashed run's session that the next start recovers but cannot write (its file is
// a folder) keeps its checkpoint, and the lines say so, at the start and at the quit;
// the checkpoints of that run's own session do not replace it, and a later start
// saves both. Written later in the same run, it leaves no checkpoint behind, so no
// start recovers it a second time.
TEST_F(StoreSafetyTest, ARecoveredSessionThatCannotBeWrittenKeepsItsCheckpoint)
{
    struct Case
    {
        const char *name;
        bool writableLaterInTheRun;
    };
    const Case cases[] = {
        {"the file stays a folder until the quit", false},
        {"the file can be written again later in the run", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        const QString folder = productFolder() + QStringLiteral("/Users/") + kUserA;
        const QString sessions = folder + QStringLiteral("/sessions.json");
        const QString checkpoint = folder + QStringLiteral("/session_checkpoint.json");
        secrets.failWith(std::nullopt);
        store = makeStore();
        establishedHome();
        const SessionCheckpoint crashed = crashedRun(false);
        ASSERT_TRUE(QFile::remove(sessions));
        ASSERT_TRUE(QDir().mkpath(sessions));

        // The next start recovers the session and cannot write it.
        logs.clear();
        restart();
        const std::vector<FocusSession> shown = store->loadSessions();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].startTime, crashed.startTime);
        const QString id = uuidString(shown[0].id);
        QString printed = logs.printed().join(u'\n');
        // Not "Loaded 0": the sessions the file holds could not be read.
        EXPECT_TRUE(printed.contains("📂 [Persistence] Loaded 0 existing sessions (sessions.json could not be read)"))
            << printed.toStdString();
        EXPECT_FALSE(printed.contains(QStringLiteral("✅ [Persistence] Recovered session ") + id))
            << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("Recovered session ") + id +
                                     QStringLiteral(" from checkpoint; its checkpoint is kept until it is saved")))
            << printed.toStdString();
        const auto kept = [&] {
            return QDir(folder).entryList({QStringLiteral("session_checkpoint.json.earlier-*")}, QDir::Files);
        };
        EXPECT_EQ(kept().size(), 1);
        // This run's own session, past its first checkpoint.
        const SessionCheckpoint running = checkpointOf(clock.now().addSecs(-600), 500);
        store->saveCheckpoint(running);

        if (c.writableLaterInTheRun) {
            ASSERT_TRUE(QDir(sessions).removeRecursively());
            EXPECT_TRUE(store->flush());
            EXPECT_TRUE(kept().isEmpty());
            store.reset(); // and it crashes
        } else {
            logs.clear();
            store->prepareForTermination();
            const SessionPersistenceManager::FlushReport report = store->flush(std::chrono::seconds(5));
            EXPECT_EQ(report.unsaved, 1);
            EXPECT_EQ(report.inCheckpoint, 1);
            printed = logs.printed().join(u'\n');
            EXPECT_TRUE(printed.contains(
                QStringLiteral("Session ") + id +
                QStringLiteral(
                    " not saved (sessions.json is a folder); it stays in its checkpoint for the next start")))
                << printed.toStdString();
            EXPECT_FALSE(printed.contains("lost")) << printed.toStdString();
            EXPECT_EQ(kept().size(), 1);
            store.reset();
            ASSERT_TRUE(QDir(sessions).removeRecursively());
        }

        // The start after: each session is in the history once.
        clock.advance(600);
        restart();
        settle();
        const QStringList starts = historyStarts();
        EXPECT_EQ(starts, (QStringList{utcText(crashed.startTime), utcText(running.startTime)}))
            << starts.join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(checkpoint));
        EXPECT_TRUE(kept().isEmpty());
    }
}

// A keyring that refused in this run (a prompt the person cancelled) is not asked
// again at the quit, also once its back-off has run out: the session is sealed for
// later at once, and nothing prompts while the program ends. One that was not asked
// in this run is asked once.
TEST_F(StoreSafetyTest, AtTheQuitAKeyringThatRefusedIsNotAskedAgain)
{
    struct Case
    {
        const char *name;
        bool refusedInThisRun;
        double secondsSinceTheRefusal;
        int asksAtTheQuit;
    };
    const Case cases[] = {
        {"refused, within its back-off", true, 30, 0},
        {"refused, its back-off over", true, 3600, 0},
        {"not asked in this run", false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        secrets.failWith(std::nullopt);
        store = makeStore();
        establishedHome();
        secrets.failWith(SecretStore::Status::Locked);
        restart();
        const SessionCheckpoint running = checkpointOf(clock.now().addSecs(-1200), 1100);
        if (c.refusedInThisRun) {
            store->saveCheckpoint(running); // asks, and is refused
            store->flush();
        }
        clock.advance(c.secondsSinceTheRefusal);
        const int asked = secrets.readCount();

        store->prepareForTermination();
        const FocusSession ended = makeSession(running.startTime, 1100);
        store->saveAndSyncSession(ended, false);
        const SessionPersistenceManager::FlushReport report = store->flush(std::chrono::seconds(5));
        EXPECT_EQ(secrets.readCount() - asked, c.asksAtTheQuit);
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.keptSealed, 1);
        EXPECT_EQ(report.unsaved, 0);
        EXPECT_TRUE(QFileInfo::exists(pendingFile(kUserA)));
        store.reset();
    }
}

// --- One record that cannot be read -----------------------------------------------------------

// A record a newer build wrote (a level this build does not know) or a damaged one is
// set aside on its own, in a side file sealed like the sessions; the others stay.
TEST_F(StoreSafetyTest, OneUnreadableRecordIsSetAsideAlone)
{
    store->setActiveUser(kUserA);
    const FocusSession before = makeSession(clock.now().addDays(-2));
    const FocusSession after = makeSession(clock.now().addDays(-1));
    const auto withValue = [&](const char *key, const QJsonValue &value) {
        QJsonObject object = makeSession(clock.now().addDays(-1)).toJson();
        object.insert(QString::fromLatin1(key), value);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    struct Case
    {
        const char *name;
        QByteArray record;
    };
    const Case cases[] = {
        {"a level of a newer build", withValue("maxLevel", 5)},
        {"an unknown category", withValue("primaryCategory", QStringLiteral("spaceTravel"))},
        {"a count written as text", withValue("breakCount", QStringLiteral("3"))},
        {"a number past 2^53", withValue("breakCount", 9007199254740993.0)},
        {"not a session at all", R"({"not":"a session"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        QFile::remove(store->ownerFolderPath(kUserA) + QStringLiteral("/sessions.json.unreadable"));
        writeFile(sessionFile(kUserA),
                  store->crypto().encrypt(plainDocument({recordOf(before), c.record, recordOf(after)})));

        EXPECT_EQ(idsOf(store->loadSessions()), (std::vector<QUuid>{before.id, after.id}));
        const QString printed = logs.printed().join(u'\n');
        EXPECT_TRUE(printed.contains("1 session of E621E1F8... could not be read (")) << printed.toStdString();
        EXPECT_TRUE(printed.contains("kept in sessions.json.unreadable, the other 2 kept")) << printed.toStdString();
        EXPECT_FALSE(printed.contains("damaged-")) << printed.toStdString();
        // The record, byte for byte, in the sealed side file; the file holds the others.
        const QByteArray side = readFile(store->ownerFolderPath(kUserA) + QStringLiteral("/sessions.json.unreadable"));
        EXPECT_EQ(store->crypto().decrypt(side), '[' + c.record + ']');
        EXPECT_EQ(idsOf(sealedSessions(*store, readFile(sessionFile(kUserA)))),
                  (std::vector<QUuid>{before.id, after.id}));
    }
}

// A record that does not change is written back as it was, byte for byte (its keys
// in the order a newer build wrote them, a field this build does not know): by an
// append, a mark as synced of another session, and a merge.
TEST_F(StoreSafetyTest, RecordsThatDoNotChangeAreWrittenBackAsTheyWere)
{
    store->setActiveUser(kUserA);
    const FocusSession kept = makeSession(clock.now().addDays(-2));
    const FocusSession other = makeSession(clock.now().addDays(-1));
    QJsonObject object = kept.toJson();
    object.insert(QStringLiteral("aFieldOfANewerBuild"), QStringLiteral("kept"));
    const QByteArray record = "  " + QJsonDocument(object).toJson(QJsonDocument::Indented).trimmed() + "  ";
    writeFile(sessionFile(kUserA), store->crypto().encrypt(plainDocument({record, recordOf(other)})));

    store->appendSession(makeSession(clock.now().addSecs(-600)));
    store->markSynced({other.id}, clock.now());
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(store->crypto().decrypt(readFile(sessionFile(kUserA))).contains(record.trimmed()));
    const auto merged =
        store->mergeSessions({makeSession(clock.now().addDays(-3))}, MergePolicy::newerSyncWins, store->authEpoch());
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->size(), 4u);
    EXPECT_TRUE(store->crypto().decrypt(readFile(sessionFile(kUserA))).contains(record.trimmed()));
}

TEST(SessionDocument, SplitsAnArrayIntoItsRecordsWithoutDecodingThem)
{
    const QByteArray document = R"( [ {"a":"]},[\"{"} , [1,[2]],"x\\",3 ,{} ] )";
    std::vector<QByteArray> records;
    for (const SessionDocument::Range &range : SessionDocument::splitArray(document))
        records.push_back(document.mid(range.offset, range.length));
    EXPECT_EQ(records, (std::vector<QByteArray>{R"({"a":"]},[\"{"})", "[1,[2]]", R"("x\\")", "3", "{}"}));
    EXPECT_TRUE(SessionDocument::splitArray("[]").empty());
    for (const QByteArray &broken : {QByteArray("{}"), QByteArray("[{]"), QByteArray("[1,]"), QByteArray("[1"),
                                     QByteArray("[\"1]"), QByteArray("[1] x"), QByteArray("")})
        EXPECT_THROW(SessionDocument::splitArray(broken), json::DecodeError) << broken.toStdString();
}

// --- A clock that is wrong ---------------------------------------------------------------------------

// A clock far ahead of every stored session (set wrong by hand, or by a broken time
// service) removes nothing, and the history is there when the clock is right again.
TEST_F(StoreSafetyTest, AClockFarAheadRemovesNoSessions)
{
    store->setActiveUser(kUserA);
    const FocusSession morning = makeSession(clock.now().addSecs(-3 * 3600));
    const FocusSession earlier = makeSession(clock.now().addDays(-3));
    store->appendSession(earlier);
    store->appendSession(morning);
    ASSERT_TRUE(store->flush());
    const QDateTime rightNow = clock.now();

    clock.advance(70 * 86400.0);
    const FocusSession underTheWrongClock = makeSession(clock.now().addSecs(-900));
    store->saveAndSyncSession(underTheWrongClock, false);
    store->markSynced({morning.id}, clock.now());
    const auto merged = store->mergeSessions({}, MergePolicy::newerSyncWins, store->authEpoch());
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->size(), 3u);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(store->loadSessions().size(), 3u);

    clock.set(rightNow);
    EXPECT_EQ(idsOf(sealedSessions(*store, readFile(sessionFile(kUserA)))).size(), 3u);
    EXPECT_EQ(store->loadSessions().size(), 3u);
}

// A session whose wall clock went back while it ran is stored ending at or after its start.
TEST(CheckpointRecovery, AClockSetBackNeverEndsASessionBeforeItsStart)
{
    SessionCheckpoint checkpoint;
    checkpoint.startTime = localTime(2026, 3, 10, 10, 0);
    checkpoint.checkpointTime = localTime(2026, 3, 10, 9, 30); // set back by an hour meanwhile
    checkpoint.activeSeconds = 1500;
    const FocusSession session = CheckpointRecovery::session(checkpoint, newUuid());
    EXPECT_GE(session.endTime, session.startTime);
    EXPECT_FALSE(session.wasFragmented);
}

// --- A file that is not a file -----------------------------------------------------------------

// A FIFO in the place of the sessions file would hold the worker, and with it the
// quit, for ever: it is set aside and said, and a new file started.
TEST_F(StoreSafetyTest, AFifoInPlaceOfTheFileHoldsNothing)
{
    const QString path = sessionFile(kUserA);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Should the store wait on it after all, the watchdog lets it go, and says so.
    std::atomic<bool> done{false};
    std::atomic<bool> neededTheWatchdog{false};
    std::thread watchdog([&] {
        for (int waited = 0; waited < 200 && !done; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                neededTheWatchdog = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const auto stopWatchdog = qScopeGuard([&] {
        done = true;
        watchdog.join();
    });

    store->setActiveUser(kUserA);
    EXPECT_TRUE(store->loadSessions().empty());
    const FocusSession session = makeSession(clock.now().addSecs(-600));
    store->appendSession(session);
    EXPECT_TRUE(store->flush());
    done = true;
    EXPECT_FALSE(neededTheWatchdog);
    EXPECT_TRUE(logs.contains("❌ [Persistence] Failed to load sessions: sessions.json is not a regular file"));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(idsOf(store->loadSessions()), std::vector<QUuid>{session.id});
}

// A product folder that cannot be made: the line that says there is no key pair for
// what may have to wait says why.
TEST_F(StoreSafetyTest, NoKeyPairForWhatMayWaitSaysWhy)
{
    store.reset();
    writeFile(productFolder(), "in the way");
    store = makeStore();
    logs.clear();
    store->appendSession(makeSession(clock.now().addSecs(-600)));
    EXPECT_FALSE(store->flush());
    const QString said =
        QStringLiteral("⚠️ [Persistence] No key for sessions that may have to wait for the keyring: ");
    const QStringList lines = logs.printed().filter(said);
    ASSERT_FALSE(lines.isEmpty()) << logs.printed().join(u'\n').toStdString();
    const QString why = QStringLiteral("the product folder ") + productFolder() + QStringLiteral(" is not a folder");
    EXPECT_EQ(lines.first().toStdString(), QString(said + why).toStdString());
}

// A worker held up (here by a keyring that never answers) does not hold the caller:
// the bounded flush says what it is waiting for, and stopping gives up in time.
TEST_F(StoreSafetyTest, ABoundedFlushAndStopDoNotWaitForAStuckWorker)
{
    SilentSecretStore silent;
    const auto release = qScopeGuard([&] { silent.release(); });
    auto stuck = std::make_unique<SessionPersistenceManager>(
        SessionPersistenceManager::Services{silent, clock, env.defaults(), notifications}, productFolder());
    writeFile(sessionFile(SessionPersistenceManager::kLocalOwner), QByteArray(100, 'x'));
    const FocusSession ended = makeSession(clock.now().addSecs(-600));
    stuck->saveAndSyncSession(ended, false);

    const SessionPersistenceManager::FlushReport report = stuck->flush(std::chrono::milliseconds(300));
    EXPECT_FALSE(report.finished);
    EXPECT_EQ(report.problem, QStringLiteral("waiting for the keyring"));
    // Sealed from here to the interim pair: no key pair existed yet.
    EXPECT_EQ(report.keptSealed, 1);
    EXPECT_EQ(report.unsaved, 0);
    EXPECT_FALSE(stuck->stopWithin(std::chrono::milliseconds(100)));
    silent.release();
    EXPECT_TRUE(stuck->stopWithin(std::chrono::seconds(30)));
    stuck.reset();
}

// --- A key file that is not a key -----------------------------------------------------------------

TEST_F(StoreSafetyTest, AnUnusableKeyFileIsReplacedOrKeptAside)
{
    const QString keyFile = productFolder() + QStringLiteral("/.session_key");
    secrets.failWith(SecretStore::Status::Unavailable);

    // Nothing sealed with it: as good as missing, and replaced.
    writeFile(keyFile, QByteArray());
    store->setActiveUser(kUserA);
    const FocusSession session = makeSession(clock.now().addSecs(-600));
    store->saveAndSyncSession(session, false);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(readFile(keyFile).size(), SessionCrypto::kKeyLength);
    EXPECT_TRUE(logs.contains("held no usable key and nothing was sealed with it; it is replaced"));

    // Files sealed with it exist: kept aside and said; the sessions wait, the files stay.
    const QByteArray sealed = readFile(sessionFile(kUserA));
    writeFile(keyFile, QByteArray(5, 'k'));
    restart();
    EXPECT_TRUE(store->loadSessions().empty());
    store->saveAndSyncSession(makeSession(clock.now().addSecs(-60)), false);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(logs.contains("holds no usable key; kept as .session_key.damaged-"));
    EXPECT_EQ(readFile(keyFile + ".damaged-" + clock.now().toUTC().toString("yyyyMMdd-HHmmss")), QByteArray(5, 'k'));
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    EXPECT_EQ(readFile(sessionFile(kUserA)), sealed);
}
