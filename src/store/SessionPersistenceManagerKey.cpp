// The session key, and what waits for it: the key pairs that seal what ends while the
// key cannot be had, the pending files, and their joining the history once it is had.
#include "store/SessionPersistenceManager.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "store/SessionStoreParts.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace tamlo {

using namespace sessionstore;
using DataFolder::entryExists;
using SealedBox::framed;
using SealedBox::openWithAny;
using SealedBox::unframed;

std::optional<QByteArray> SessionPersistenceManager::workerKey()
{
    setActivity(QStringLiteral("waiting for the keyring"));
    QByteArray key;
    try {
        key = m_crypto.sessionKey();
    } catch (SessionStorageError) {
        setProblem(m_crypto.lastProblem());
        m_keyHad = false;
        // What ends meanwhile is sealed for later; it joins when the key is back.
        m_pendingJoined = false;
        return std::nullopt;
    }
    m_keyHad = true;
    if (!m_pendingJoined) {
        // The first time the key is had in this launch, or again after it could not
        // be had: the pair that seals what may wait next is made, what waited sealed
        // for the key joins the history, and the interim pair of a home that had no
        // key yet goes.
        m_pendingJoined = true;
        m_keyPairs.ensureRegular(key);
        joinPendingFiles(key);
        retireInterimKey();
    }
    return key;
}

std::vector<QByteArray> SessionPersistenceManager::openingKeys(const std::optional<QByteArray> &key)
{
    std::vector<QByteArray> keys;
    if (key) {
        if (std::optional<QByteArray> privateKey = m_keyPairs.regularPrivateKey(*key))
            keys.push_back(std::move(*privateKey));
    }
    // Not while the quit seals to the interim pair from the main thread.
    std::lock_guard pendingLock(m_pendingFileMutex);
    for (QByteArray &interim : m_keyPairs.interimPrivateKeys())
        keys.push_back(std::move(interim));
    return keys;
}

bool SessionPersistenceManager::appendToPendingFile(const QString &owner, const std::vector<FocusSession> &sessions,
                                                    QString *error)
{
    std::unique_lock lock(m_pendingFileMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::seconds(2))) {
        *error = QStringLiteral("the waiting file is busy");
        return false;
    }
    const std::optional<QByteArray> publicKey = m_keyPairs.sealingKey(error);
    if (!publicKey)
        return false;
    const QString path = pendingFilePath(owner);
    QByteArray bytes;
    switch (readDataFile(path, kMaxPendingFileBytes, &bytes, error)) {
    case DataRead::ok:
        break;
    case DataRead::missing:
    case DataRead::setAside: // a new one is started
        bytes.clear();
        break;
    case DataRead::failed:
        return false;
    }
    try {
        for (const FocusSession &session : sessions)
            bytes += framed(SealedBox::seal(SessionDocument::encodeRecord(session), *publicKey));
    } catch (SessionStorageError storageError) {
        *error = describe(storageError);
        return false;
    }
    // Past its limit the file would be set aside unread at the next start.
    if (bytes.size() > kMaxPendingFileBytes) {
        *error = kPendingFileName + QStringLiteral(" is full (") + byteSizeText(kMaxPendingFileBytes) + u')';
        return false;
    }
    if (!ensureOwnerFolder(owner)) {
        *error = QStringLiteral("cannot create the user folder");
        return false;
    }
    if (onWorker())
        setActivity(QStringLiteral("writing ") + kPendingFileName);
    return writePrivateFile(path, bytes, error);
}

void SessionPersistenceManager::joinPendingFiles(const QByteArray &key)
{
    const std::vector<QByteArray> keys = openingKeys(key);
    const QDir users(m_productFolder + QStringLiteral("/Users"));
    for (const QString &owner : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString pending = pendingFilePath(owner);
        // Not added to while it is read and taken away (the quit may seal from the main thread).
        std::unique_lock pendingLock(m_pendingFileMutex);
        QByteArray bytes;
        QString error;
        const DataRead read =
            entryExists(pending) ? readDataFile(pending, kMaxPendingFileBytes, &bytes, &error) : DataRead::missing;
        if (read == DataRead::failed) {
            log::print(QStringLiteral("❌ [Persistence] Could not read ") + kPendingFileName + QStringLiteral(" of ") +
                       ownerForLog(owner) + QStringLiteral(": ") + error +
                       QStringLiteral("; it waits for the next start"));
        } else if (read == DataRead::ok) {
            std::vector<FocusSession> sessions;
            bool complete = true;
            size_t unopened = 0; // boxes no key at hand opens or that do not decode, and a cut-off rest
            for (const QByteArray &box : unframed(bytes, &complete)) {
                const std::optional<QByteArray> record = openWithAny(box, keys);
                if (!record) {
                    ++unopened;
                    continue;
                }
                try {
                    FocusSession session = SessionDocument::decodeRecord(*record);
                    if (!containsId(sessions, session.id))
                        sessions.push_back(std::move(session));
                } catch (const json::DecodeError &) {
                    ++unopened;
                }
            }
            if (!complete)
                ++unopened;
            const QString setAside = countText(unopened, "box", "boxes") + QStringLiteral(" that could not be opened");
            bool joined = sessions.empty();
            if (!sessions.empty()) {
                Content content = readSessionFile(owner, false);
                if (content.state != FileState::unavailable) {
                    if (const std::optional<Written> written = writeSessionFile(owner, content, {}, sessions)) {
                        joined = true;
                        log::print(QStringLiteral("✅ [Persistence] ") +
                                   countText(written->appendedKept, "session", "sessions") +
                                   QStringLiteral(" kept sealed while the keyring was away joined the history of ") +
                                   ownerForLog(owner) +
                                   (unopened > 0 ? QStringLiteral("; ") + setAside + QStringLiteral(" set aside")
                                                 : QString()));
                    }
                }
            }
            if (joined) {
                m_waiting.remove(owner, idsOf(sessions));
                if (unopened > 0)
                    moveAside(pending, QStringLiteral("holds ") + setAside);
                else
                    QFile::remove(pending);
            }
        }
    }
    // Crashed sessions whose recovery had to wait for the key; before this launch's own
    // checkpoints take the name an earlier run's had.
    for (const QString &owner : std::exchange(m_recoveryDeferred, {})) {
        if (m_recoveredOwners.contains(owner))
            continue;
        for (const FocusSession &recovered : recoverStep(owner))
            postToMain([this, session = recovered] { startUpload(session, true); });
    }
    // This launch's running session: its checkpoint now goes where checkpoints go.
    for (const QString &owner : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString pendingCheckpoint = pendingCheckpointFilePath(owner);
        if (m_checkpointsThisLaunch.contains(pendingCheckpoint) && entryExists(pendingCheckpoint)) {
            if (const auto checkpoint = readPendingCheckpoint(pendingCheckpoint, keys, nullptr))
                writeCheckpointFile(owner, *checkpoint);
        }
    }
}

void SessionPersistenceManager::retireInterimKey()
{
    if (!m_keyPairs.hasInterim())
        return;
    // Without the regular pair what the interim pair sealed would have no key left.
    const std::optional<QByteArray> publicKey = m_keyPairs.regularPublicKey();
    if (!publicKey)
        return;
    std::unique_lock pendingLock(m_pendingFileMutex);
    // Anything else in its place is set aside: it is not the key that sealed what waits.
    const std::vector<QByteArray> interimKeys = m_keyPairs.interimPrivateKeys();
    if (interimKeys.empty())
        return;
    // A box an interim pair opens is sealed again to the regular pair; others stay.
    const auto reseal = [&](const QByteArray &box) -> QByteArray {
        const std::optional<QByteArray> plaintext = openWithAny(box, interimKeys);
        return plaintext ? SealedBox::seal(*plaintext, *publicKey) : box;
    };
    const QDir users(m_productFolder + QStringLiteral("/Users"));
    for (const QString &owner : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The waiting sessions (framed boxes), then the checkpoints sealed for later,
        // also those of earlier runs kept aside for the key.
        std::vector<std::pair<QString, bool>> files{{pendingFilePath(owner), true},
                                                    {pendingCheckpointFilePath(owner), false}};
        const QDir folder(ownerFolderPath(owner));
        for (const QString &name : folder.entryList({kPendingCheckpointFileName + kEarlierInfix + u'*'},
                                                    QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
            files.emplace_back(folder.filePath(name), false);
        for (const auto &[path, framedBoxes] : files) {
            if (!entryExists(path))
                continue;
            QByteArray bytes;
            QString error;
            const DataRead read =
                readDataFile(path, framedBoxes ? kMaxPendingFileBytes : kMaxCheckpointFileBytes, &bytes, &error);
            if (read == DataRead::failed)
                return; // tried again at the next start, with the interim pair still there
            if (read != DataRead::ok)
                continue;
            QByteArray resealed;
            try {
                if (framedBoxes) {
                    bool complete = true;
                    qsizetype consumed = 0;
                    for (const QByteArray &box : unframed(bytes, &complete)) {
                        resealed += framed(reseal(box));
                        consumed += 4 + box.size();
                    }
                    resealed += bytes.mid(consumed); // a cut-off rest, as it was
                } else {
                    resealed = reseal(bytes);
                }
            } catch (SessionStorageError) {
                return;
            }
            if (resealed != bytes && !writePrivateFile(path, resealed, &error))
                return;
        }
    }
    QString error;
    if (!m_keyPairs.removeInterim(&error)) {
        log::print(QStringLiteral("❌ [Persistence] The interim key could not be removed (") + error +
                   QStringLiteral("); what it sealed waits under the keyring's key"));
        return;
    }
    log::print(QStringLiteral("✅ [Persistence] The interim key is gone: what it sealed is in the history or "
                              "waits under the keyring's key"));
}

SessionPersistenceManager::SaveResult SessionPersistenceManager::sealForLater(const QString &owner,
                                                                              const std::vector<FocusSession> &sessions)
{
    // Everything of this owner that is not sealed yet, these sessions included.
    const std::vector<FocusSession> unsealed = m_waiting.unsealedOf(owner, sessions);
    if (unsealed.empty())
        return SaveResult::keptSealed;
    QString error;
    if (!appendToPendingFile(owner, unsealed, &error)) {
        setProblem(m_crypto.lastProblem() + QStringLiteral("; ") + error);
        return SaveResult::notSaved;
    }
    m_waiting.markSealed(owner, idsOf(unsealed));
    return SaveResult::keptSealed;
}

void SessionPersistenceManager::retryWaiting()
{
    for (const QString &owner : m_waiting.owners()) {
        const std::vector<FocusSession> waiting = m_waiting.of(owner);
        if (waiting.empty())
            continue;
        Content content = readSessionFile(owner, false);
        const std::optional<Written> written =
            content.state != FileState::unavailable ? writeSessionFile(owner, content, {}, waiting) : std::nullopt;
        if (written) {
            log::print(QStringLiteral("✅ [Persistence] ") +
                       countText(written->appendedKept, "waiting session", "waiting sessions") +
                       QStringLiteral(" saved"));
            continue;
        }
        if (!m_keyHad)
            sealForLater(owner, {});
    }
}

} // namespace tamlo
