// The running session's checkpoint: written while it runs (sealed for later without
// the key), cleared when it ends, and turned into a session by a later start.
#include "store/SessionPersistenceManager.h"

#include "engine/FocusLevel.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Numeric.h"
#include "platform/PrivateFile.h"
#include "platform/Uuid.h"
#include "store/SerialQueue.h"
#include "store/SessionStoreParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>

namespace tamlo {

using namespace sessionstore;
using DataFolder::entryExists;
using SealedBox::openWithAny;

namespace {

// A checkpoint's plaintext, decoded; throws json::DecodeError when it is none.
SessionCheckpoint checkpointFromPlaintext(const QByteArray &plaintext)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(plaintext, &parseError);
    if (!document.isObject())
        throw json::DecodeError(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                             : QStringLiteral("not a checkpoint"));
    return SessionCheckpoint::fromJson(document.object());
}

// Renames an earlier run's checkpoint "<name><kEarlierInfix><now in UTC>", so that this
// launch's checkpoints neither replace it nor take it away, and gives its path (the
// same one when it already has such a name or cannot be renamed, which is said with
// until: "until the session key can be had").
QString keepEarlier(const QString &path, const QDateTime &now, const QString &until)
{
    const QString &infix = SessionPersistenceManager::kEarlierInfix;
    if (QFileInfo(path).fileName().contains(infix))
        return path;
    QString aside = path + infix + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 2; entryExists(aside); ++n)
        aside = aside.section(u'~', 0, 0) + u'~' + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        log::print(QStringLiteral("❌ [Persistence] Could not keep ") + QFileInfo(path).fileName() +
                   QStringLiteral(" of an earlier run aside ") + until);
        return path;
    }
    TAMLO_DEBUG(QStringLiteral("[Persistence] An earlier run's checkpoint is kept ") + until + QStringLiteral(" as ") +
                QFileInfo(aside).fileName());
    return aside;
}

// When the start after its run found a checkpoint kept aside, from its name.
std::optional<QDateTime> foundTime(const QString &fileName)
{
    const QString &infix = SessionPersistenceManager::kEarlierInfix;
    const qsizetype at = fileName.indexOf(infix);
    if (at < 0)
        return std::nullopt;
    const QString stamp = fileName.mid(at + infix.size(), 15);
    const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(stamp.mid(9), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

void SessionPersistenceManager::saveCheckpoint(const SessionCheckpoint &checkpoint)
{
    m_queue->async([this, owner = currentOwner(), checkpoint] {
        // A session that could not be saved is tried again with each checkpoint.
        retryWaiting();
        writeCheckpointFile(owner, checkpoint);
        setActivity({});
    });
}

void SessionPersistenceManager::writeCheckpointFile(const QString &owner, const SessionCheckpoint &checkpoint)
{
    const auto remember = [this](const QString &of, const SessionCheckpoint &written) {
        m_waiting.checkpointWritten(of, written.startTime);
    };
    const QByteArray json = QJsonDocument(checkpoint.toJson()).toJson(QJsonDocument::Compact);
    const QString path = checkpointFilePath(owner);
    const QString pendingPath = pendingCheckpointFilePath(owner);
    QString error = QStringLiteral("cannot create the user folder");
    if (const std::optional<QByteArray> key = workerKey()) {
        setActivity(QStringLiteral("writing ") + kCheckpointFileName);
        if (ensureOwnerFolder(owner) && writePrivateFile(path, SessionCrypto::seal(json, *key), &error)) {
            m_checkpointOwners.insert(owner);
            remember(owner, checkpoint);
            if (m_checkpointsThisLaunch.erase(pendingPath) > 0)
                QFile::remove(pendingPath); // an older snapshot of this session
            TAMLO_DEBUG(QStringLiteral("[Persistence] Checkpoint saved: ") +
                        QString::number(truncToInt64(checkpoint.activeSeconds)) + u's');
            return;
        }
    } else {
        // Sealed for later, like the sessions that cannot reach their file.
        setActivity(QStringLiteral("writing ") + kPendingCheckpointFileName);
        std::unique_lock lock(m_pendingFileMutex);
        QString noKey;
        if (const std::optional<QByteArray> publicKey = m_keyPairs.sealingKey(&noKey)) {
            try {
                if (ensureOwnerFolder(owner) &&
                    writePrivateFile(pendingPath, SealedBox::seal(json, *publicKey), &error)) {
                    m_checkpointOwners.insert(owner);
                    m_checkpointsThisLaunch.insert(pendingPath);
                    remember(owner, checkpoint);
                    TAMLO_DEBUG(QStringLiteral("[Persistence] Checkpoint sealed until the session key can be had: ") +
                                QString::number(truncToInt64(checkpoint.activeSeconds)) + u's');
                    return;
                }
            } catch (SessionStorageError storageError) {
                error = describe(storageError);
            }
        } else {
            error = m_crypto.lastProblem() + QStringLiteral("; ") + noKey;
        }
    }
    log::print(QStringLiteral("❌ [Persistence] Failed to save checkpoint: ") + error);
    setProblem(kCheckpointFileName + QStringLiteral(": ") + error);
}

std::optional<QByteArray> SessionPersistenceManager::readCheckpointBytes(const QString &path)
{
    QByteArray bytes;
    QString error;
    const DataRead read = readDataFile(path, kMaxCheckpointFileBytes, &bytes, &error);
    if (read == DataRead::ok)
        return bytes;
    if (read == DataRead::failed)
        log::print(QStringLiteral("❌ [Persistence] Failed to load checkpoint: ") + error);
    return std::nullopt;
}

std::optional<SessionCheckpoint> SessionPersistenceManager::readCheckpointStep(const QString &owner, bool *unavailable)
{
    *unavailable = false;
    const QString path = checkpointFilePath(owner);
    if (!entryExists(path))
        return std::nullopt;
    const std::optional<QByteArray> key = workerKey();
    if (!key) {
        // Without the key the checkpoint may well be fine: leave it for later.
        TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to load checkpoint: ") + m_crypto.lastProblem());
        *unavailable = true;
        return std::nullopt;
    }
    return readSealedCheckpoint(path, *key);
}

std::optional<SessionCheckpoint> SessionPersistenceManager::readSealedCheckpoint(const QString &path,
                                                                                 const QByteArray &key)
{
    const std::optional<QByteArray> bytes = readCheckpointBytes(path);
    if (!bytes)
        return std::nullopt;
    QString error;
    try {
        const SessionCheckpoint checkpoint = checkpointFromPlaintext(SessionCrypto::open(*bytes, key));
        TAMLO_DEBUG(QStringLiteral("[Persistence] Loaded orphaned checkpoint from ") +
                    checkpoint.checkpointTime.toString(Qt::ISODate));
        return checkpoint;
    } catch (SessionStorageError storageError) {
        error = describe(storageError);
    } catch (const json::DecodeError &decodeError) {
        error = decodeError.message();
    }
    log::print(QStringLiteral("❌ [Persistence] Failed to load checkpoint: ") + error);
    moveAside(path);
    return std::nullopt;
}

std::optional<SessionCheckpoint> SessionPersistenceManager::readPendingCheckpoint(const QString &path,
                                                                                  const std::vector<QByteArray> &keys,
                                                                                  bool *waitForKey)
{
    if (!entryExists(path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readCheckpointBytes(path);
    if (!bytes)
        return std::nullopt;
    QString error = QStringLiteral("no key opens it");
    if (const std::optional<QByteArray> plaintext = openWithAny(*bytes, keys)) {
        try {
            return checkpointFromPlaintext(*plaintext);
        } catch (const json::DecodeError &decodeError) {
            error = decodeError.message();
        }
    } else if (waitForKey) {
        *waitForKey = true; // sealed to the regular pair, which the session key opens
        return std::nullopt;
    }
    log::print(QStringLiteral("❌ [Persistence] Failed to load checkpoint: ") + error);
    moveAside(path);
    return std::nullopt;
}

void SessionPersistenceManager::clearCheckpointStep(const QString &owner)
{
    QFile::remove(checkpointFilePath(owner));
    QFile::remove(pendingCheckpointFilePath(owner));
    m_waiting.checkpointCleared(owner);
    TAMLO_DEBUG(QStringLiteral("[Persistence] Checkpoint cleared"));
}

std::optional<SessionCheckpoint> SessionPersistenceManager::readCheckpointFile()
{
    std::optional<SessionCheckpoint> checkpoint;
    m_queue->sync([&, owner = currentOwner()] {
        bool unavailable = false;
        checkpoint = readCheckpointStep(owner, &unavailable);
        setActivity({});
    });
    return checkpoint;
}

void SessionPersistenceManager::clearCheckpoint()
{
    // Behind every checkpoint write already queued, so none of them re-creates the file.
    m_queue->sync([this, owner = currentOwner()] { clearCheckpointStep(owner); });
}

std::optional<FocusSession> SessionPersistenceManager::recoverSessionFromCheckpoint()
{
    std::vector<FocusSession> recovered;
    m_queue->sync([&, owner = currentOwner()] {
        if (!m_recoveredOwners.contains(owner))
            recovered = recoverStep(owner);
        setActivity({});
    });
    for (const FocusSession &session : recovered)
        postToMain([this, session] { startUpload(session, true); });
    if (recovered.empty())
        return std::nullopt;
    return recovered.back();
}

QStringList SessionPersistenceManager::earlierCheckpointFiles(const QString &owner) const
{
    QStringList paths;
    for (const QString &path : {checkpointFilePath(owner), pendingCheckpointFilePath(owner)}) {
        if (!m_checkpointsThisLaunch.contains(path) && entryExists(path))
            paths << path;
    }
    const QDir folder(ownerFolderPath(owner));
    for (const QString &name : folder.entryList(
             {kCheckpointFileName + kEarlierInfix + u'*', kPendingCheckpointFileName + kEarlierInfix + u'*'},
             QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
        paths << folder.filePath(name);
    paths.removeIf([this](const QString &path) { return m_checkpointsRecovered.contains(path); });
    return paths;
}

std::vector<FocusSession> SessionPersistenceManager::recoverStep(const QString &owner)
{
    // Checkpoints earlier launches left: the last run's, sealed with the session key or
    // for later, and those of runs before it that were kept aside for the key. This
    // launch writes checkpoints for the owner only after this has run once (its writes
    // come after this in the queue); what it did write (sealed for later before the key
    // was had) is not among them.
    m_recoveryDeferred.erase(owner); // handled here, not again when the key comes
    const QStringList paths = earlierCheckpointFiles(owner);
    if (paths.isEmpty()) {
        m_recoveredOwners.insert(owner);
        return {};
    }
    // Without the session key the interim pair may still open what was sealed for later
    // (a run before the keyring ever gave the key); the rest waits for the key, kept
    // aside so that this run's own checkpoints neither replace it nor take it away.
    const std::optional<QByteArray> key = workerKey();
    const std::vector<QByteArray> keys = openingKeys(key);
    struct Found
    {
        SessionCheckpoint checkpoint;
        QStringList paths;
        QDateTime foundAt; // when the start after its run found it
    };
    std::vector<Found> found;
    bool waits = false;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        std::optional<SessionCheckpoint> checkpoint;
        bool waitForKey = false;
        if (name.startsWith(kPendingCheckpointFileName))
            checkpoint = readPendingCheckpoint(path, keys, key ? nullptr : &waitForKey);
        else if (key)
            checkpoint = readSealedCheckpoint(path, *key);
        else
            waitForKey = true;
        if (waitForKey) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to load checkpoint: ") + m_crypto.lastProblem());
            waits = true;
            keepEarlier(path, m_clock.now(), QStringLiteral("until the session key can be had"));
            continue;
        }
        if (!checkpoint)
            continue; // set aside as damaged
        // Two snapshots of one session (a run that stopped between writing one and
        // removing the other): the later one stands for it.
        const QDateTime foundAt = foundTime(name).value_or(m_clock.now());
        const auto same = std::find_if(found.begin(), found.end(),
                                       [&](const Found &f) { return f.checkpoint.startTime == checkpoint->startTime; });
        if (same == found.end()) {
            found.push_back({*checkpoint, {path}, foundAt});
        } else {
            same->paths << path;
            if (checkpoint->checkpointTime > same->checkpoint.checkpointTime) {
                same->checkpoint = *checkpoint;
                same->foundAt = foundAt;
            }
        }
    }
    if (waits)
        m_recoveryDeferred.insert(owner); // tried again once the key is had
    else
        m_recoveredOwners.insert(owner);
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return a.checkpoint.startTime < b.checkpoint.startTime; });

    std::vector<FocusSession> recovered;
    for (const Found &earlier : found) {
        const SessionCheckpoint &checkpoint = earlier.checkpoint;
        for (const QString &path : earlier.paths)
            m_checkpointsRecovered.insert(path);
        const auto discard = [&] {
            for (const QString &path : earlier.paths)
                QFile::remove(path);
            TAMLO_DEBUG(QStringLiteral("[Persistence] Checkpoint cleared"));
        };
        // Judged as of the start that found it: a wait for the key does not age it.
        const double age = secondsBetween(checkpoint.checkpointTime, earlier.foundAt);
        if (age >= CheckpointRecovery::kMaxAgeSeconds) {
            log::print(QStringLiteral("⚠️ [Persistence] Checkpoint too old (") +
                       QString::number(truncToInt64(age / 3600)) + QStringLiteral("h), discarding"));
            discard();
            continue;
        }
        if (checkpoint.activeSeconds <= CheckpointRecovery::kMinActiveSeconds) {
            log::print(QStringLiteral("⚠️ [Persistence] Checkpoint session too short (") +
                       QString::number(truncToInt64(checkpoint.activeSeconds)) + QStringLiteral("s), discarding"));
            discard();
            continue;
        }

        log::print(QStringLiteral("🔄 [Persistence] Recovering session from checkpoint..."));
        log::print(QStringLiteral("🔄 [Persistence] Duration: ") +
                   QString::number(truncToInt64(checkpoint.activeSeconds)) + QStringLiteral("s, Level: ") +
                   caseName(checkpoint.maxLevelReached));
        if (checkpoint.isPaused.value_or(false) && checkpoint.pauseStartedAt)
            log::print(QStringLiteral("🔄 [Persistence] Session was paused - using pause time as end time"));

        const FocusSession session = CheckpointRecovery::session(checkpoint, newUuid());
        log::print(QStringLiteral("💾 [Persistence] saveAndSyncSession called for session ") + uuidString(session.id));
        m_waiting.add(owner, session);
        // The checkpoint goes only once the session is safe; until then it stays for
        // the next start (and goes when a later save of this run writes the session).
        if (appendStep(owner, {session}, true) != SaveResult::notSaved) {
            discard();
            log::print(QStringLiteral("✅ [Persistence] Recovered session ") + uuidString(session.id) +
                       QStringLiteral(" from checkpoint"));
        } else {
            // Kept under an earlier run's name, so that this launch's own checkpoints
            // neither replace it nor take it away.
            QStringList kept;
            for (const QString &path : earlier.paths) {
                kept << keepEarlier(path, m_clock.now(), QStringLiteral("until its session is saved"));
                m_checkpointsRecovered.insert(kept.back());
            }
            m_waiting.keepCheckpoints(session.id, kept);
            log::print(QStringLiteral("⚠️ [Persistence] Recovered session ") + uuidString(session.id) +
                       QStringLiteral(" from checkpoint; its checkpoint is kept until it is saved"));
        }
        recovered.push_back(session);
    }
    return recovered;
}

} // namespace tamlo
