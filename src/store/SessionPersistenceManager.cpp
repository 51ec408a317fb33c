#include "store/SessionPersistenceManager.h"

#include "engine/FocusLevel.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Numeric.h"
#include "platform/PrivateFile.h"
#include "platform/UserDefaults.h"
#include "platform/Uuid.h"
#include "store/SerialQueue.h"
#include "store/SessionSyncInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <future>
#include <utility>

#include <sys/stat.h>

namespace tamlo {

const QString SessionPersistenceManager::kLocalOwner = QStringLiteral("local");
const QString SessionPersistenceManager::kFileName = QStringLiteral("sessions.json");
const QString SessionPersistenceManager::kCheckpointFileName = QStringLiteral("session_checkpoint.json");
const QString SessionPersistenceManager::kPerUserMigrationKey = QStringLiteral("com.tamlo.peruser.migration.completed");
const QString SessionPersistenceManager::kFileProtectionMigrationKey =
    QStringLiteral("com.tamlo.encryption.migration.completed");

namespace {

QString ownerForLog(const QString &owner)
{
    return log::shortUserId(owner) + QStringLiteral("...");
}

// Throws json::DecodeError for anything but an array of valid session records.
std::vector<FocusSession> decodeSessions(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw json::DecodeError(error.errorString());
    if (!document.isArray())
        throw json::DecodeError(QStringLiteral("not a JSON array"));
    std::vector<FocusSession> sessions;
    const QJsonArray array = document.array();
    sessions.reserve(size_t(array.size()));
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            throw json::DecodeError(QStringLiteral("a session is not an object"));
        sessions.push_back(FocusSession::fromJson(value.toObject()));
    }
    return sessions;
}

bool readWholeFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

SessionPersistenceManager::SessionPersistenceManager(Services services, QString productFolder, QObject *parent)
    : QObject(parent)
    , m_secrets(services.secrets)
    , m_clock(services.clock)
    , m_defaults(services.defaults)
    , m_notificationCenter(services.notificationCenter ? *services.notificationCenter
                                                       : NotificationCenter::defaultCenter())
    , m_productFolder(std::move(productFolder))
    , m_crypto(m_secrets, m_productFolder, [this] { return hasSealedData(); })
    , m_fileVaultValidator(m_productFolder)
    , m_queue(std::make_unique<SerialQueue>())
{
    qRegisterMetaType<FocusSession>("tamlo::FocusSession");

    // Evaluated once for the debug log; nothing keeps or shows it.
    const FileVaultStatus status = m_fileVaultValidator.fileVaultStatus();
    const bool bootEncrypted = m_fileVaultValidator.isBootVolumeEncrypted();
    for (const QString &message : FileVaultValidator::validationMessages(status, bootEncrypted))
        TAMLO_DEBUG(QStringLiteral("[Persistence] ") + message);

    migrateFileProtection();
}

SessionPersistenceManager::~SessionPersistenceManager()
{
    m_queue.reset();
}

void SessionPersistenceManager::setSyncService(SessionSyncInterface *sync)
{
    m_sync = sync;
}

// --- Paths ---------------------------------------------------------------------------

QString SessionPersistenceManager::ownerFolderPath(const QString &owner) const
{
    return m_productFolder + QStringLiteral("/Users/") + owner;
}

QString SessionPersistenceManager::sessionFilePath(const QString &owner) const
{
    return ownerFolderPath(owner) + u'/' + kFileName;
}

QString SessionPersistenceManager::checkpointFilePath(const QString &owner) const
{
    return ownerFolderPath(owner) + u'/' + kCheckpointFileName;
}

bool SessionPersistenceManager::ensureOwnerFolder(const QString &owner) const
{
    return makePrivateDirectory(m_productFolder) && makePrivateDirectory(m_productFolder + QStringLiteral("/Users")) &&
           makePrivateDirectory(ownerFolderPath(owner));
}

bool SessionPersistenceManager::hasSealedData() const
{
    if (QFileInfo::exists(m_productFolder + u'/' + kFileName))
        return true;
    const QDir users(m_productFolder + QStringLiteral("/Users"));
    for (const QString &owner : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QDir folder(users.filePath(owner));
        if (!folder.entryList({kFileName + u'*', kCheckpointFileName + u'*'}, QDir::Files | QDir::Hidden).isEmpty())
            return true;
    }
    return false;
}

void SessionPersistenceManager::moveAside(const QString &path) const
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    QString aside = info.path() + u'/' + prefix + m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = aside.section(u'~', 0, 0) + u'~' + QString::number(n);
    if (!QFile::rename(path, aside)) {
        log::print(QStringLiteral("❌ [Persistence] Could not move the unreadable ") + info.fileName() +
                   QStringLiteral(" aside; it is left as it is"));
        return;
    }
    ::chmod(QFile::encodeName(aside).constData(), 0600);
    log::print(QStringLiteral("⚠️ [Persistence] ") + info.fileName() +
               QStringLiteral(" could not be read; kept as ") + QFileInfo(aside).fileName() +
               QStringLiteral(" and a new one started"));
    // The oldest go beyond a few.
    QStringList kept = QDir(info.path()).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden, QDir::Name);
    while (kept.size() > kDamagedFilesKept)
        QFile::remove(info.path() + u'/' + kept.takeFirst());
}

QDateTime SessionPersistenceManager::cutoff() const
{
    return sessionWindowCutoff(m_clock.now());
}

// --- The active user ------------------------------------------------------------------

std::optional<QString> SessionPersistenceManager::activeUserId() const
{
    QMutexLocker locker(&m_userMutex);
    return m_activeUserId;
}

qint64 SessionPersistenceManager::authEpoch() const
{
    return m_authEpoch.load();
}

QString SessionPersistenceManager::currentOwner() const
{
    return activeUserId().value_or(kLocalOwner);
}

void SessionPersistenceManager::setActiveUser(const QString &userId)
{
    // The identifier names a folder: only a canonical UUID may do that.
    const std::optional<QString> canonical = canonicalUuid(userId);
    if (!canonical)
        TAMLO_DEBUG(QStringLiteral("[Persistence] Ignoring a user identifier that is not a UUID"));
    std::optional<FocusSession> recovered;
    m_queue->sync([&] {
        changeUserStep(canonical);
        if (const QString owner = currentOwner(); !m_recoveredOwners.contains(owner))
            recovered = recoverStep(owner);
        if (canonical)
            adoptLocalSessions(*canonical);
    });
    if (recovered)
        postToMain([this, session = *recovered] { startUpload(session, true); });
}

void SessionPersistenceManager::clearActiveUser()
{
    std::optional<FocusSession> recovered;
    m_queue->sync([&] {
        changeUserStep(std::nullopt);
        if (!m_recoveredOwners.contains(kLocalOwner))
            recovered = recoverStep(kLocalOwner);
    });
    if (recovered)
        postToMain([this, session = *recovered] { startUpload(session, true); });
}

void SessionPersistenceManager::changeUserStep(const std::optional<QString> &userId)
{
    {
        QMutexLocker locker(&m_userMutex);
        m_activeUserId = userId;
    }
    const qint64 epoch = ++m_authEpoch;
    if (userId) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Active user set: ") + ownerForLog(*userId) +
                    QStringLiteral(", epoch: ") + QString::number(epoch));
        migrateToPerUserStorage();
    } else {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Active user cleared, epoch: ") + QString::number(epoch));
    }
}

bool SessionPersistenceManager::isStale(qint64 epoch) const
{
    const qint64 current = m_authEpoch.load();
    if (epoch == current)
        return false;
    TAMLO_DEBUG(QStringLiteral("[Persistence] Discarding stale session write (epoch mismatch: ") +
                QString::number(epoch) + QStringLiteral(" vs ") + QString::number(current) + u')');
    return true;
}

// --- Reading and writing the session file (worker thread) ------------------------------

std::optional<SessionPersistenceManager::FileIdentity> SessionPersistenceManager::identityOf(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

SessionPersistenceManager::LoadedFile SessionPersistenceManager::readSessionFile(const QString &owner)
{
    LoadedFile loaded;
    const QString path = sessionFilePath(owner);
    const std::optional<FileIdentity> identity = identityOf(path);
    if (!identity)
        return loaded;
    if (m_cache && m_cache->path == path && m_cache->identity == *identity) {
        loaded.state = FileState::ok;
        loaded.sessions = m_cache->sessions;
        return loaded;
    }

    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, &bytes, &error)) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to load sessions: ") + error);
        loaded.state = FileState::unavailable;
        return loaded;
    }

    bool keyUnavailable = false;
    try {
        const QByteArray key = m_crypto.sessionKey();
        const QByteArray plaintext = SessionCrypto::open(bytes, key);
        try {
            loaded.sessions = decodeSessions(plaintext);
            loaded.state = FileState::ok;
            m_cache = CachedFile{path, *identity, loaded.sessions, std::vector<QByteArray>(loaded.sessions.size())};
        } catch (const json::DecodeError &decodeError) {
            log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + decodeError.message());
            moveAside(path);
            loaded.state = FileState::missing;
        }
        return loaded;
    } catch (SessionStorageError storageError) {
        keyUnavailable =
            storageError == SessionStorageError::keychainAccess || storageError == SessionStorageError::keyGeneration;
    }

    // An older build's plain JSON file, or a file that cannot be opened.
    try {
        loaded.sessions = decodeSessions(bytes);
        loaded.state = FileState::ok;
        loaded.wasPlain = true;
    } catch (const json::DecodeError &decodeError) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to load unencrypted sessions: ") + decodeError.message());
        // Without the key nothing can be said about the file, so it must not be
        // replaced; a file the key does not open is kept aside for a key that may.
        if (keyUnavailable) {
            loaded.state = FileState::unavailable;
        } else {
            log::print(QStringLiteral("❌ [Persistence] The session key does not open the sessions of ") +
                       ownerForLog(owner));
            moveAside(path);
            loaded.state = FileState::missing;
        }
    }
    return loaded;
}

bool SessionPersistenceManager::writeSessionFile(const QString &owner, std::vector<FocusSession> sessions)
{
    sessions = applySessionWindow(std::move(sessions), cutoff());
    const QString path = sessionFilePath(owner);

    // Reuse the encoded form of every session that did not change.
    QHash<QUuid, size_t> cached;
    if (m_cache && m_cache->path == path) {
        for (size_t i = 0; i < m_cache->sessions.size(); ++i)
            cached.insert(m_cache->sessions[i].id, i);
    }
    std::vector<QByteArray> encoded;
    encoded.reserve(sessions.size());
    QByteArray document("[");
    for (const FocusSession &session : sessions) {
        const auto hit = cached.constFind(session.id);
        if (hit != cached.constEnd() && !m_cache->encoded[*hit].isEmpty() && m_cache->sessions[*hit] == session)
            encoded.push_back(m_cache->encoded[*hit]);
        else
            encoded.push_back(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
        if (document.size() > 1)
            document.append(',');
        document.append(encoded.back());
    }
    document.append(']');

    QByteArray blob;
    try {
        blob = m_crypto.encrypt(document);
    } catch (SessionStorageError error) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + describe(error));
        return false;
    }
    QString error = QStringLiteral("cannot create the user folder");
    if (!ensureOwnerFolder(owner) || !writePrivateFile(path, blob, &error)) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + error);
        return false;
    }
    m_encryptionService.protectFile(path);
    if (const auto identity = identityOf(path))
        m_cache = CachedFile{path, *identity, sessions, std::move(encoded)};
    else
        m_cache.reset();
    m_pending.remove(owner); // every write carries the pending sessions
    TAMLO_DEBUG(QStringLiteral("[Persistence] Saved ") + QString::number(sessions.size()) +
                QStringLiteral(" sessions for user ") + ownerForLog(owner));
    return true;
}

std::vector<FocusSession> SessionPersistenceManager::withPending(const QString &owner,
                                                                 std::vector<FocusSession> sessions) const
{
    const auto it = m_pending.constFind(owner);
    if (it == m_pending.constEnd())
        return sessions;
    for (const FocusSession &pending : *it) {
        const bool present =
            std::any_of(sessions.begin(), sessions.end(), [&](const FocusSession &s) { return s.id == pending.id; });
        if (!present)
            sessions.push_back(pending);
    }
    return sessions;
}

std::vector<FocusSession> SessionPersistenceManager::loadStep(const QString &owner)
{
    LoadedFile loaded = readSessionFile(owner);
    if (loaded.state == FileState::ok && loaded.wasPlain)
        writeSessionFile(owner, loaded.sessions); // sealed from now on
    return applySessionWindow(withPending(owner, std::move(loaded.sessions)), cutoff());
}

bool SessionPersistenceManager::appendStep(const QString &owner, const FocusSession &session)
{
    LoadedFile loaded = readSessionFile(owner);
    std::vector<FocusSession> sessions = withPending(owner, std::move(loaded.sessions));
    log::print(QStringLiteral("📂 [Persistence] Loaded ") +
               QString::number(applySessionWindow(sessions, cutoff()).size()) + QStringLiteral(" existing sessions"));
    sessions.push_back(session);
    if (loaded.state != FileState::unavailable && writeSessionFile(owner, sessions)) {
        log::print(QStringLiteral("✅ [Persistence] Saved ") + QString::number(sessions.size()) +
                   QStringLiteral(" sessions locally"));
        return true;
    }
    // Kept in memory and written with the next write that succeeds; loads include it
    // meanwhile, and its checkpoint stays on disk until then.
    log::print(QStringLiteral("❌ [Persistence] Session ") + uuidString(session.id) +
               QStringLiteral(" not saved yet; kept in memory and written with the next save"));
    m_pending[owner].push_back(session);
    return false;
}

// --- Sessions ---------------------------------------------------------------------------

std::vector<FocusSession> SessionPersistenceManager::loadSessions()
{
    std::vector<FocusSession> sessions;
    m_queue->sync([&] { sessions = loadStep(currentOwner()); });
    return sessions;
}

void SessionPersistenceManager::loadSessions(QObject *context,
                                             std::function<void(std::vector<FocusSession>)> completion)
{
    m_queue->async([this, receiver = QPointer<QObject>(context), completion = std::move(completion)]() mutable {
        std::vector<FocusSession> sessions = loadStep(currentOwner());
        postToMain([receiver, completion = std::move(completion), sessions = std::move(sessions)] {
            if (receiver)
                completion(sessions);
        });
    });
}

void SessionPersistenceManager::loadHistory(
    QObject *context, std::function<void(std::vector<FocusSession>, std::optional<FocusSession>)> completion)
{
    m_queue->async([this, receiver = QPointer<QObject>(context), completion = std::move(completion)]() mutable {
        const QString owner = currentOwner();
        std::vector<FocusSession> sessions = loadStep(owner);
        std::optional<FocusSession> recovered;
        if (!m_recoveredOwners.contains(owner))
            recovered = recoverStep(owner);
        postToMain([this, receiver, completion = std::move(completion), sessions = std::move(sessions), recovered] {
            if (recovered)
                startUpload(*recovered, true);
            if (receiver)
                completion(sessions, recovered);
        });
    });
}

void SessionPersistenceManager::saveAndSyncSession(const FocusSession &session, bool isRecovered)
{
    log::print(QStringLiteral("💾 [Persistence] saveAndSyncSession called for session ") + uuidString(session.id));
    const qint64 epoch = authEpoch();
    ++m_uploadsInFlight;
    m_queue->async([this, session, isRecovered, epoch] {
        if (isStale(epoch)) {
            postToMain([this] { --m_uploadsInFlight; });
            return;
        }
        // The running session ended: once it is in its file, its checkpoints go from
        // every folder they were written to (a change of person may lie between).
        if (appendStep(currentOwner(), session) && !isRecovered) {
            for (const QString &owner : std::exchange(m_checkpointOwners, {}))
                clearCheckpointStep(owner);
        }
        postToMain([this, session, isRecovered] { startUpload(session, isRecovered); });
    });
}

void SessionPersistenceManager::queueUnfinishedUploads()
{
    if (m_sync)
        m_sync->queueUnfinishedUploads();
}

void SessionPersistenceManager::appendSession(const FocusSession &session)
{
    const qint64 epoch = authEpoch();
    m_queue->async([this, session, epoch] {
        if (!isStale(epoch))
            appendStep(currentOwner(), session);
    });
}

void SessionPersistenceManager::replaceSession(const FocusSession &session)
{
    const qint64 epoch = authEpoch();
    m_queue->async([this, session, epoch] {
        if (isStale(epoch))
            return;
        const QString owner = currentOwner();
        LoadedFile loaded = readSessionFile(owner);
        if (loaded.state == FileState::unavailable) {
            for (FocusSession &pending : m_pending[owner]) {
                if (pending.id == session.id) {
                    pending = session;
                    break;
                }
            }
            return;
        }
        std::vector<FocusSession> sessions = withPending(owner, std::move(loaded.sessions));
        const auto it =
            std::find_if(sessions.begin(), sessions.end(), [&](const FocusSession &s) { return s.id == session.id; });
        if (it == sessions.end())
            return;
        *it = session;
        writeSessionFile(owner, std::move(sessions));
    });
}

std::optional<std::vector<FocusSession>>
SessionPersistenceManager::mergeSessions(const std::vector<FocusSession> &cloud, MergePolicy policy, qint64 epoch)
{
    std::optional<std::vector<FocusSession>> result;
    m_queue->sync([&] {
        if (isStale(epoch))
            return;
        const QString owner = currentOwner();
        LoadedFile loaded = readSessionFile(owner);
        const std::vector<FocusSession> local =
            applySessionWindow(withPending(owner, std::move(loaded.sessions)), cutoff());
        result = tamlo::mergeSessions(local, cloud, m_clock.now(), policy);
        if (loaded.state != FileState::unavailable)
            writeSessionFile(owner, *result);
    });
    return result;
}

bool SessionPersistenceManager::flush()
{
    bool written = false;
    m_queue->sync([&] { written = m_pending.isEmpty(); });
    return written;
}

std::optional<bool> SessionPersistenceManager::flush(std::chrono::milliseconds limit)
{
    // Shared with the task, which may run after this returns.
    auto written = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = written->get_future();
    m_queue->async([this, written] { written->set_value(m_pending.isEmpty()); });
    if (answer.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

// --- Upload (main thread) -------------------------------------------------------------------

void SessionPersistenceManager::postToMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void SessionPersistenceManager::startUpload(const FocusSession &session, bool isRecovered)
{
    log::print(QStringLiteral("🔄 [Persistence] Checking auth for cloud sync..."));
    const bool authenticated = m_sync && m_sync->isAuthenticated();
    log::print(QStringLiteral("🔄 [Persistence] isAuthenticated = ") +
               (authenticated ? QStringLiteral("true") : QStringLiteral("false")));
    if (!authenticated) {
        log::print(QStringLiteral("⚠️ [Persistence] Not authenticated, skipping cloud sync"));
        --m_uploadsInFlight;
        return;
    }
    log::print(QStringLiteral("🔄 [Persistence] Starting cloud sync..."));
    QPointer<SessionPersistenceManager> self(this);
    m_sync->syncFocusSession(session, [self, session, isRecovered](bool uploaded) {
        if (!self)
            return;
        // The observers of kSessionSaved start their own work before this ends.
        --self->m_uploadsInFlight;
        if (!isRecovered)
            self->m_notificationCenter.post(notifications::kSessionSaved, QVariant::fromValue(session));
        if (!uploaded) {
            log::print(QStringLiteral("❌ [Persistence] Cloud sync failed for session ") + uuidString(session.id));
            return;
        }
        log::print(QStringLiteral("✅ [Persistence] Cloud sync successful, marking session as synced"));
        FocusSession synced = session;
        synced.lastSyncedAt = self->m_clock.now();
        self->replaceSession(synced);
    });
}

// --- Checkpoint -------------------------------------------------------------------------------

void SessionPersistenceManager::saveCheckpoint(const SessionCheckpoint &checkpoint)
{
    const qint64 epoch = authEpoch();
    m_queue->async([this, checkpoint, epoch] {
        if (epoch == m_authEpoch.load()) // a stale checkpoint is dropped silently
            writeCheckpointFile(currentOwner(), checkpoint);
    });
}

void SessionPersistenceManager::writeCheckpointFile(const QString &owner, const SessionCheckpoint &checkpoint)
{
    QString error;
    try {
        const QByteArray blob = m_crypto.encrypt(QJsonDocument(checkpoint.toJson()).toJson(QJsonDocument::Compact));
        error = QStringLiteral("cannot create the user folder");
        if (ensureOwnerFolder(owner) && writePrivateFile(checkpointFilePath(owner), blob, &error)) {
            m_checkpointOwners.insert(owner);
            TAMLO_DEBUG(QStringLiteral("[Persistence] Checkpoint saved: ") +
                        QString::number(truncToInt64(checkpoint.activeSeconds)) + u's');
            return;
        }
    } catch (SessionStorageError storageError) {
        error = describe(storageError);
    }
    log::print(QStringLiteral("❌ [Persistence] Failed to save checkpoint: ") + error);
}

std::pair<SessionPersistenceManager::CheckpointState, std::optional<SessionCheckpoint>>
SessionPersistenceManager::readCheckpointStep(const QString &owner)
{
    const QString path = checkpointFilePath(owner);
    if (!QFileInfo::exists(path))
        return {CheckpointState::missing, std::nullopt};
    QString error;
    QByteArray bytes;
    QByteArray key;
    try {
        key = m_crypto.sessionKey();
    } catch (SessionStorageError storageError) {
        // Without the key the checkpoint may well be fine: leave it for later.
        TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to load checkpoint: ") + describe(storageError));
        return {CheckpointState::unavailable, std::nullopt};
    }
    try {
        if (!readWholeFile(path, &bytes, &error))
            throw json::DecodeError(error);
        const QByteArray plaintext = SessionCrypto::open(bytes, key);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(plaintext, &parseError);
        if (!document.isObject())
            throw json::DecodeError(parseError.errorString());
        const SessionCheckpoint checkpoint = SessionCheckpoint::fromJson(document.object());
        TAMLO_DEBUG(QStringLiteral("[Persistence] Loaded orphaned checkpoint from ") +
                    checkpoint.checkpointTime.toString(Qt::ISODate));
        return {CheckpointState::ok, checkpoint};
    } catch (SessionStorageError storageError) {
        error = describe(storageError);
    } catch (const json::DecodeError &decodeError) {
        error = decodeError.message();
    }
    log::print(QStringLiteral("❌ [Persistence] Failed to load checkpoint: ") + error);
    moveAside(path);
    return {CheckpointState::damaged, std::nullopt};
}

void SessionPersistenceManager::clearCheckpointStep(const QString &owner)
{
    QFile::remove(checkpointFilePath(owner));
    TAMLO_DEBUG(QStringLiteral("[Persistence] Checkpoint cleared"));
}

std::optional<SessionCheckpoint> SessionPersistenceManager::readCheckpointFile()
{
    std::optional<SessionCheckpoint> checkpoint;
    m_queue->sync([&] { checkpoint = readCheckpointStep(currentOwner()).second; });
    return checkpoint;
}

void SessionPersistenceManager::clearCheckpoint()
{
    // Behind every checkpoint write already queued, so none of them re-creates the file.
    m_queue->sync([this] { clearCheckpointStep(currentOwner()); });
}

std::optional<FocusSession> SessionPersistenceManager::recoverSessionFromCheckpoint()
{
    std::optional<FocusSession> recovered;
    m_queue->sync([&] {
        if (const QString owner = currentOwner(); !m_recoveredOwners.contains(owner))
            recovered = recoverStep(owner);
    });
    if (recovered)
        postToMain([this, session = *recovered] { startUpload(session, true); });
    return recovered;
}

std::optional<FocusSession> SessionPersistenceManager::recoverStep(const QString &owner)
{
    const auto [state, checkpoint] = readCheckpointStep(owner);
    if (state == CheckpointState::unavailable)
        return std::nullopt; // tried again when the owner next becomes active or at wiring
    m_recoveredOwners.insert(owner);
    if (!checkpoint)
        return std::nullopt;

    const double age = secondsBetween(checkpoint->checkpointTime, m_clock.now());
    if (age >= CheckpointRecovery::kMaxAgeSeconds) {
        log::print(QStringLiteral("⚠️ [Persistence] Checkpoint too old (") +
                   QString::number(truncToInt64(age / 3600)) + QStringLiteral("h), discarding"));
        clearCheckpointStep(owner);
        return std::nullopt;
    }
    if (checkpoint->activeSeconds <= CheckpointRecovery::kMinActiveSeconds) {
        log::print(QStringLiteral("⚠️ [Persistence] Checkpoint session too short (") +
                   QString::number(truncToInt64(checkpoint->activeSeconds)) + QStringLiteral("s), discarding"));
        clearCheckpointStep(owner);
        return std::nullopt;
    }

    log::print(QStringLiteral("🔄 [Persistence] Recovering session from checkpoint..."));
    log::print(QStringLiteral("🔄 [Persistence] Duration: ") + QString::number(truncToInt64(checkpoint->activeSeconds)) +
               QStringLiteral("s, Level: ") + caseName(checkpoint->maxLevelReached));
    if (checkpoint->isPaused.value_or(false) && checkpoint->pauseStartedAt)
        log::print(QStringLiteral("🔄 [Persistence] Session was paused - using pause time as end time"));

    const FocusSession session = CheckpointRecovery::session(*checkpoint, newUuid());
    log::print(QStringLiteral("💾 [Persistence] saveAndSyncSession called for session ") + uuidString(session.id));
    // The checkpoint goes only once the session is safely in the file.
    if (appendStep(owner, session))
        clearCheckpointStep(owner);
    log::print(QStringLiteral("✅ [Persistence] Recovered session ") + uuidString(session.id) +
               QStringLiteral(" from checkpoint"));
    return session;
}

// --- Local owner and migrations --------------------------------------------------------------

void SessionPersistenceManager::adoptLocalSessions(const QString &owner)
{
    LoadedFile local = readSessionFile(kLocalOwner);
    const std::vector<FocusSession> localSessions = withPending(kLocalOwner, std::move(local.sessions));
    if (local.state == FileState::unavailable || local.state == FileState::damaged) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Local sessions cannot be read; they stay where they are"));
    } else if (!localSessions.empty()) {
        LoadedFile mine = readSessionFile(owner);
        if (mine.state == FileState::unavailable) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Local sessions kept: the user's file cannot be read"));
        } else {
            std::vector<FocusSession> sessions = withPending(owner, std::move(mine.sessions));
            size_t adopted = 0;
            for (const FocusSession &session : localSessions) {
                const bool present = std::any_of(sessions.begin(), sessions.end(),
                                                 [&](const FocusSession &s) { return s.id == session.id; });
                if (!present) {
                    sessions.push_back(session);
                    ++adopted;
                }
            }
            if (writeSessionFile(owner, std::move(sessions))) {
                QFile::remove(sessionFilePath(kLocalOwner));
                m_pending.remove(kLocalOwner);
                TAMLO_DEBUG(QStringLiteral("[Persistence] Adopted ") + QString::number(adopted) +
                            QStringLiteral(" local sessions for user ") + ownerForLog(owner));
            }
        }
    }
    // A session that started while nobody was signed in goes on under this user.
    // The user's own checkpoint is still there only when it could not be recovered
    // (keyring unavailable); it is kept.
    const QString localCheckpoint = checkpointFilePath(kLocalOwner);
    if (QFileInfo::exists(localCheckpoint) && !QFileInfo::exists(checkpointFilePath(owner)) &&
        ensureOwnerFolder(owner) && QFile::rename(localCheckpoint, checkpointFilePath(owner)) &&
        m_checkpointOwners.erase(kLocalOwner) > 0)
        m_checkpointOwners.insert(owner);
}

void SessionPersistenceManager::migrateToPerUserStorage()
{
    if (m_defaults.boolValue(kPerUserMigrationKey))
        return;
    const std::optional<QString> user = activeUserId();
    if (!user) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Cannot migrate - no active user"));
        return;
    }
    makePrivateDirectory(m_productFolder);
    const QString legacy = m_productFolder + u'/' + kFileName;
    if (!QFileInfo::exists(legacy)) {
        m_defaults.setBool(kPerUserMigrationKey, true);
        return;
    }
    if (!ensureOwnerFolder(*user)) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to create user directory: ") + ownerFolderPath(*user));
        return;
    }
    const QString target = sessionFilePath(*user);
    if (!QFile::rename(legacy, target)) {
        QFile source(legacy);
        if (!source.copy(target) || !QFile::remove(legacy)) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Migration copy also failed: ") + source.errorString());
            return;
        }
    }
    const QString legacyCheckpoint = m_productFolder + u'/' + kCheckpointFileName;
    if (QFileInfo::exists(legacyCheckpoint))
        QFile::rename(legacyCheckpoint, checkpointFilePath(*user));
    m_defaults.setBool(kPerUserMigrationKey, true);
    TAMLO_DEBUG(QStringLiteral("[Persistence] Per-user migration complete for user ") + ownerForLog(*user));
}

void SessionPersistenceManager::migrateFileProtection()
{
    if (m_defaults.boolValue(kFileProtectionMigrationKey))
        return;
    if (m_encryptionService.protectDirectory(m_productFolder).success)
        m_defaults.setBool(kFileProtectionMigrationKey, true);
}

} // namespace tamlo
