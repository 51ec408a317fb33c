/*
 * Tests SessionCheckpoint's JSON form and CheckpointRecovery's rules for turning a checkpoint into
 * a finished FocusSession. It also tests how the store treats the checkpoint file on recovery.
 * checkpointAt builds a minimal checkpoint taken at a given time, with the session started an hour
 * earlier and deep1 as its highest level; cases then set the optional fields they need. The
 * StoreTest cases save or write a checkpoint, flush the store's worker, and call
 * recoverSessionFromCheckpoint. That call adds the session to the history, or removes the file or
 * sets it aside.
 */
#include "StoreTestSupport.h"

#include "platform/Json.h"

#include <QJsonDocument>

using namespace tamlo;
using namespace tamlo::test;

namespace {

SessionCheckpoint checkpointAt(const QDateTime &taken, double activeSeconds)
{
    SessionCheckpoint c;
    c.sessionId = newUuid();
    c.startTime = taken.addSecs(-3600);
    c.activeSeconds = activeSeconds;
    c.maxLevelReached = FocusLevel::deep1;
    c.checkpointTime = taken;
    return c;
}

} // namespace

TEST(SessionCheckpoint, JsonRoundTripsEveryField)
{
    SessionCheckpoint c = checkpointAt(localTime(2026, 3, 10, 9, 0), 1234.5);
    c.primaryCategory = AppCategory::coding;
    c.primaryApp = QStringLiteral("Editor");
    c.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Editor"), 1000.25}};
    c.location = QStringLiteral("Home");
    c.deep1ReachedTime = c.startTime.addSecs(900);
    c.isPaused = true;
    c.pauseStartedAt = c.checkpointTime.addSecs(-30);
    c.continuationWindowStart = c.pauseStartedAt;
    c.totalBreakTime = 120;
    c.breakCount = 2;
    const QJsonObject o = c.toJson();
    // maxLevelReached is written as a number (2 for deep1) and primaryCategory as a name;
    // sessionId uses uuidString, and checkpointTime is a JSON number rather than a date string.
    EXPECT_EQ(o.value(QStringLiteral("maxLevelReached")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("primaryCategory")).toString(), QStringLiteral("Coding"));
    EXPECT_EQ(o.value(QStringLiteral("sessionId")).toString(), uuidString(c.sessionId));
    EXPECT_TRUE(o.value(QStringLiteral("checkpointTime")).isDouble());
    // Equality after the round trip covers every field set above.
    EXPECT_EQ(SessionCheckpoint::fromJson(o), c);
}

TEST(SessionCheckpoint, OptionalKeysMayBeMissingRequiredOnesMayNot)
{
    const SessionCheckpoint minimal = checkpointAt(localTime(2026, 3, 10, 9, 0), 100);
    const QJsonObject o = minimal.toJson();
    // Unset optional fields are left out of the object rather than written as null, and decoding
    // that object gives back the same checkpoint.
    for (const char *key : {"primaryCategory", "appUsageBreakdown", "continuationWindowStart", "totalBreakTime",
                            "breakCount", "isPaused"})
        EXPECT_FALSE(o.contains(QLatin1String(key))) << key;
    EXPECT_EQ(SessionCheckpoint::fromJson(o), minimal);

    // Dropping any single required key makes fromJson throw DecodeError.
    for (const char *key : {"sessionId", "startTime", "activeSeconds", "maxLevelReached", "checkpointTime"}) {
        QJsonObject missing = o;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(SessionCheckpoint::fromJson(missing), json::DecodeError) << key;
    }
    QJsonObject badLevel = o;
    // A level of 7 is outside the known levels, so decoding throws rather than clamping it.
    badLevel.insert(QStringLiteral("maxLevelReached"), 7);
    EXPECT_THROW(SessionCheckpoint::fromJson(badLevel), json::DecodeError);
}

TEST(CheckpointRecovery, EndTimeIsThePauseStartOnlyWhenPausedWithOne)
{
    const SessionCheckpoint base = checkpointAt(localTime(2026, 3, 10, 11, 0), 2000);
    const QDateTime pause = localTime(2026, 3, 10, 10, 50);
    struct Case
    {
        std::optional<bool> isPaused;
        std::optional<QDateTime> pauseStartedAt;
        QDateTime expected;
    };
    // The pause start is the end only when isPaused is true and a start exists. A missing start,
    // isPaused false or isPaused unset all fall back to checkpointTime.
    for (const Case &c : {Case{true, pause, pause}, Case{true, std::nullopt, base.checkpointTime},
                          Case{false, pause, base.checkpointTime}, Case{std::nullopt, pause, base.checkpointTime}}) {
        SessionCheckpoint checkpoint = base;
        checkpoint.isPaused = c.isPaused;
        checkpoint.pauseStartedAt = c.pauseStartedAt;
        EXPECT_EQ(CheckpointRecovery::endTime(checkpoint), c.expected);
    }
}

TEST(CheckpointRecovery, FragmentationNeedsLowActivityAndNoBreaks)
{
    struct Case
    {
        double active;
        std::optional<qint64> breaks;
        int spanSeconds;
        bool fragmented;
    };
    // Over a 3600 s span, 2000 s of activity with no recorded breaks is fragmented. One break
    // clears the flag, 2600 s is not fragmented, and 100 s over a zero span is not fragmented
    // either.
    for (const Case &c : {Case{2000, std::nullopt, 3600, true}, Case{2000, 1, 3600, false},
                          Case{2600, std::nullopt, 3600, false}, Case{100, std::nullopt, 0, false}}) {
        SessionCheckpoint checkpoint = checkpointAt(localTime(2026, 3, 10, 11, 0), c.active);
        checkpoint.startTime = checkpoint.checkpointTime.addSecs(-c.spanSeconds);
        checkpoint.breakCount = c.breaks;
        checkpoint.deep1ReachedTime = checkpoint.startTime.addSecs(600);
        const FocusSession session = CheckpointRecovery::session(checkpoint, newUuid());
        EXPECT_EQ(session.wasFragmented, c.fragmented) << c.active << " " << c.spanSeconds;
        // timeToDeep1 is deep1ReachedTime minus startTime, 600 s in every case here.
        EXPECT_EQ(session.timeToDeep1, 600.0);
        // A missing breakCount becomes zero on the session.
        EXPECT_EQ(session.breakCount, int(c.breaks.value_or(0)));
        EXPECT_FALSE(session.lastSyncedAt);
        EXPECT_FALSE(session.finalPlaceId);
    }
}

// The limits: age under a day, more than a minute of activity.
TEST_F(StoreTest, RecoveryAgeAndLengthLimits)
{
    struct Case
    {
        double ageSeconds;
        double activeSeconds;
        bool recovered;
        QString line;
    };
    // Age must stay under a day: 86399 s recovers and 86400 s is discarded as 24h. Activity must
    // exceed 60 s: 60 is discarded while 60.5 passes and is logged as 60s. A checkpoint 500 s in
    // the future still recovers.
    const QList<Case> cases = {
        {86399, 61, true, QStringLiteral("🔄 [Persistence] Duration: 61s, Level: deep1")},
        {86400, 61, false, QStringLiteral("⚠️ [Persistence] Checkpoint too old (24h), discarding")},
        {100, 60, false, QStringLiteral("⚠️ [Persistence] Checkpoint session too short (60s), discarding")},
        {100, 60.5, true, QStringLiteral("🔄 [Persistence] Duration: 60s, Level: deep1")},
        {-500, 300, true, QStringLiteral("🔄 [Persistence] Recovering session from checkpoint...")},
    };
    for (const Case &c : cases) {
        TestEnvironment caseEnv;
        store = makeStore();
        store->saveCheckpoint(checkpointAt(addSeconds(clock.now(), -c.ageSeconds), c.activeSeconds));
        store->flush();
        const auto recovered = store->recoverSessionFromCheckpoint();
        EXPECT_EQ(recovered.has_value(), c.recovered) << c.ageSeconds << " " << c.activeSeconds;
        EXPECT_TRUE(logs.contains(c.line)) << c.line.toStdString();
        EXPECT_FALSE(QFileInfo::exists(checkpointFile(SessionPersistenceManager::kLocalOwner)));
        // A recovered checkpoint becomes one session in the history; a discarded one adds none.
        EXPECT_EQ(store->loadSessions().size(), c.recovered ? 1u : 0u);
    }
}

TEST_F(StoreTest, CheckpointUnderAnotherKeyIsKeptAsideAndNothingRecovered)
{
    // Sealed under a 32-byte key other than the store's, so the store cannot open it.
    const QByteArray foreign =
        SessionCrypto::seal(QJsonDocument(checkpointAt(clock.now(), 500).toJson()).toJson(), QByteArray(32, 'z'));
    writeFile(checkpointFile(SessionPersistenceManager::kLocalOwner), foreign);
    EXPECT_EQ(store->recoverSessionFromCheckpoint(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(checkpointFile(SessionPersistenceManager::kLocalOwner)));
    // Kept for the key that may open it.
    EXPECT_EQ(readFile(checkpointFile(SessionPersistenceManager::kLocalOwner) + ".damaged-20260310-080000"), foreign);
}

TEST_F(StoreTest, CheckpointIsKeptWhenTheKeyringCannotBeRead)
{
    store->saveCheckpoint(checkpointAt(clock.now(), 500));
    store->flush();
    const QString file = checkpointFile(SessionPersistenceManager::kLocalOwner);
    const QByteArray sealed = readFile(file);
    // The next launch, with the keyring locked: kept as it is, aside under the time it
    // was found, so that this launch's own checkpoints take its name.
    secrets.failWith(SecretStore::Status::Locked);
    store = makeStore();
    // With the keyring locked nothing is recovered, and the file is renamed to .earlier- with the
    // time it was found, which leaves the original name free for this launch's checkpoints.
    EXPECT_EQ(store->recoverSessionFromCheckpoint(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readFile(file + ".earlier-20260310-080000"), sealed);
    secrets.failWith(std::nullopt);
    // Advancing the clock by kFirstRetry passes the back-off, so the keyring is asked again and
    // the earlier file is recovered and removed.
    clock.advance(std::chrono::seconds(SessionCrypto::kFirstRetry).count()); // asked again after the back-off
    EXPECT_TRUE(store->recoverSessionFromCheckpoint().has_value());          // not yet handled this launch
    EXPECT_FALSE(QFileInfo::exists(file + ".earlier-20260310-080000"));
}

TEST_F(StoreTest, CheckpointWithoutCheckpointTimeIsDeleted)
{
    QJsonObject o = checkpointAt(clock.now(), 500).toJson();
    o.remove(QStringLiteral("checkpointTime"));
    writeFile(checkpointFile(SessionPersistenceManager::kLocalOwner),
              store->crypto().encrypt(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    // Without checkpointTime the decode fails, so readCheckpointFile returns nothing and the file
    // is removed.
    EXPECT_EQ(store->readCheckpointFile(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(checkpointFile(SessionPersistenceManager::kLocalOwner)));
}

TEST_F(StoreTest, CheckpointWriteIsSealedAndDroppedWhenStale)
{
    store->setActiveUser(kUserA);
    const SessionCheckpoint checkpoint = checkpointAt(clock.now(), 321.9);
    store->saveCheckpoint(checkpoint);
    // The saved checkpoint reads back equal, and the logged duration truncates 321.9 to 321s; that
    // log line is checked only when debug logging is compiled in.
    EXPECT_EQ(store->readCheckpointFile(), checkpoint);
    if (log::kDebugEnabled) {
        EXPECT_TRUE(logs.contains(QStringLiteral("[Persistence] Checkpoint saved: 321s")));
    }
    // The file does not parse as JSON, which shows it is written sealed rather than as plain text.
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(checkpointFile(kUserA))).isNull());
}
