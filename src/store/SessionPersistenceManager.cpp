/*
 * Keeps each owner's session files under the product folder's Users/<owner> folder, where owner is
 * a canonical user UUID or "local", and runs file work on a serial queue's worker thread. A change
 * of user first updates the active id and a new auth epoch under m_userMutex on the calling
 * thread. It then queues migration, recovery and adoption of local sessions on the worker, and
 * posts uploads of recovered sessions back to the main thread. Status text is written under
 * m_statusMutex, and the crypto layer asks hasSealedData whether sealed files exist.
 */
#include "store/SessionPersistenceManager.h"

#include "platform/Clock.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/Uuid.h"
#include "store/SerialQueue.h"
#include "store/SessionStoreParts.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace tamlo {

using namespace sessionstore;
using DataFolder::entryExists;

const QString SessionPersistenceManager::kLocalOwner = QStringLiteral("local");
const QString SessionPersistenceManager::kFileName = QStringLiteral("sessions.json");
const QString SessionPersistenceManager::kCheckpointFileName = QStringLiteral("session_checkpoint.json");
const QString SessionPersistenceManager::kPendingFileName = QStringLiteral("sessions.pending");
const QString SessionPersistenceManager::kPendingCheckpointFileName = QStringLiteral("session_checkpoint.pending");
const QString SessionPersistenceManager::kPendingKeyFileName = QStringLiteral(".pending_key");
const QString SessionPersistenceManager::kInterimKeyFileName = QStringLiteral(".pending_key.interim");
const QString SessionPersistenceManager::kUnreadableFileName = QStringLiteral("sessions.json.unreadable");
const QString SessionPersistenceManager::kEarlierInfix = QStringLiteral(".earlier-");
const QString SessionPersistenceManager::kPerUserMigrationKey = QStringLiteral("com.tamlo.peruser.migration.completed");
const QString SessionPersistenceManager::kFileProtectionMigrationKey =
    QStringLiteral("com.tamlo.encryption.migration.completed");

SessionPersistenceManager::SessionPersistenceManager(Services services, QString productFolder, QObject *parent)
    : QObject(parent)
    , m_secrets(services.secrets)
    , m_clock(services.clock)
    , m_defaults(services.defaults)
    , m_notificationCenter(services.notificationCenter)
    , m_productFolder(std::move(productFolder))
    , m_crypto(
          m_secrets, m_productFolder, [this] { return hasSealedData(); }, &m_clock)
    , m_keyPairs(m_productFolder, kPendingKeyFileName, kInterimKeyFileName, m_clock)
    , m_fileVaultValidator(m_productFolder)
    , m_window(m_clock, kClockLead)
    , m_waiting([this](const QString &owner) {
        // An owner has work waiting when either its checkpoint or its pending checkpoint exists.
        return entryExists(checkpointFilePath(owner)) || entryExists(pendingCheckpointFilePath(owner));
    })
    , m_queue(std::make_unique<SerialQueue>())
    , m_worker(m_queue->threadId())
{
    // Registered by name so that a FocusSession can travel in queued calls between threads.
    qRegisterMetaType<FocusSession>("tamlo::FocusSession");

    // Evaluated once for the debug log; nothing keeps or shows it.
    const FileVaultStatus status = m_fileVaultValidator.fileVaultStatus();
    const bool bootEncrypted = m_fileVaultValidator.isBootVolumeEncrypted();
    for (const QString &message : FileVaultValidator::validationMessages(status, bootEncrypted))
        TAMLO_DEBUG(QStringLiteral("[Persistence] ") + message);

    // This runs at construction, after every member including the queue has been built.
    migrateFileProtection();
}

SessionPersistenceManager::~SessionPersistenceManager()
{
    // The queue is destroyed first, while the members its queued tasks reach through this still
    // exist.
    m_queue.reset();
}

void SessionPersistenceManager::setSyncService(SessionSyncInterface *sync)
{
    m_sync = sync;
}

bool SessionPersistenceManager::stopWithin(std::chrono::milliseconds limit)
{
    return m_queue->stopWithin(limit);
}

void SessionPersistenceManager::prepareForTermination()
{
    m_terminating = true;
    // From here on, a keyring whose last answer was a refusal is no longer asked, so a prompt
    // cannot hold up the quit's writes.
    m_crypto.endOfRun();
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

QString SessionPersistenceManager::pendingFilePath(const QString &owner) const
{
    return ownerFolderPath(owner) + u'/' + kPendingFileName;
}

QString SessionPersistenceManager::pendingCheckpointFilePath(const QString &owner) const
{
    return ownerFolderPath(owner) + u'/' + kPendingCheckpointFileName;
}

bool SessionPersistenceManager::ensureOwnerFolder(const QString &owner) const
{
    // Each level is created owner-only in turn. && stops at the first level that fails, so the
    // owner folder is made only once both parents exist.
    return makePrivateDirectory(m_productFolder) && makePrivateDirectory(m_productFolder + QStringLiteral("/Users")) &&
           makePrivateDirectory(ownerFolderPath(owner));
}

bool SessionPersistenceManager::hasSealedData() const
{
    // A session file directly in the product folder, outside Users, also counts as sealed data.
    if (QFileInfo::exists(m_productFolder + u'/' + kFileName))
        return true;
    const QDir users(m_productFolder + QStringLiteral("/Users"));
    // The trailing wildcard also matches copies set aside under these names, such as
    // sessions.json.unreadable or names carrying kEarlierInfix.
    QStringList sealed{kFileName + u'*', kCheckpointFileName + u'*'};
    // What waits sealed to the interim pair needs no session key to be opened.
    if (entryExists(m_productFolder + u'/' + kPendingKeyFileName))
        sealed << kPendingFileName + u'*' << kPendingCheckpointFileName + u'*';
    for (const QString &owner : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Hidden and System widen the listing so that dot-files and entries that are not plain
        // files are counted too.
        if (!QDir(users.filePath(owner)).entryList(sealed, QDir::Files | QDir::System | QDir::Hidden).isEmpty())
            return true;
    }
    return false;
}

void SessionPersistenceManager::moveAside(const QString &path, const QString &why, bool newOneStarted) const
{
    DataFolder::moveAside(path, m_clock.now(), why, newOneStarted);
}

SessionPersistenceManager::DataRead SessionPersistenceManager::readDataFile(const QString &path, qint64 limit,
                                                                            QByteArray *bytes, QString *error)
{
    // What the worker is busy with is what a quit that cannot wait for it names.
    if (onWorker())
        setActivity(QStringLiteral("reading ") + QFileInfo(path).fileName());
    QString reason;
    const FileRead read = readRegularFile(path, limit, bytes, &reason);
    // The reason is passed on for every outcome, including missing.
    if (error)
        *error = reason;
    switch (read) {
    case FileRead::ok:
        return DataRead::ok;
    case FileRead::missing:
        return DataRead::missing;
    case FileRead::link:
        moveAside(path, QStringLiteral("is a link, which is not followed"));
        return DataRead::setAside;
    case FileRead::notRegular:
        moveAside(path, QStringLiteral("is not a regular file"));
        return DataRead::setAside;
    // Link, non-regular and oversized files are moved aside so the next read finds the path empty,
    // and the caller is told setAside.
    case FileRead::tooLarge:
        moveAside(path, QStringLiteral("is ") + reason);
        return DataRead::setAside;
    case FileRead::failed:
        // A plain read failure leaves the file where it is and reports failed.
        break;
    }
    return DataRead::failed;
}

void SessionPersistenceManager::setActivity(const QString &activity)
{
    std::lock_guard lock(m_statusMutex);
    m_activity = activity;
}

void SessionPersistenceManager::setProblem(const QString &problem)
{
    std::lock_guard lock(m_statusMutex);
    m_problem = problem;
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
    // With no active user, files belong to the local owner.
    return activeUserId().value_or(kLocalOwner);
}

void SessionPersistenceManager::setActiveUser(const QString &userId)
{
    // The identifier names a folder: only a canonical UUID may do that.
    const std::optional<QString> canonical = canonicalUuid(userId);
    // An id that is not a UUID is not refused: the manager acts as if no user were set and uses
    // the local owner.
    if (!canonical)
        TAMLO_DEBUG(QStringLiteral("[Persistence] Ignoring a user identifier that is not a UUID"));
    const QString owner = canonical.value_or(kLocalOwner);
    // This runs on the calling thread, so activeUserId and authEpoch change before any queued work
    // for this user starts.
    changeUserStep(canonical, owner);
    m_queue->async([this, canonical, owner] {
        if (canonical)
            migrateToPerUserStorage(*canonical);
        std::vector<FocusSession> recovered;
        // Recovery is skipped for an owner already in m_recoveredOwners, and it always runs before
        // local sessions are adopted.
        if (!m_recoveredOwners.contains(owner))
            recovered = recoverStep(owner);
        if (canonical)
            adoptLocalSessions(*canonical);
        for (const FocusSession &session : recovered)
            postToMain([this, session] { startUpload(session, true); });
        // The activity is cleared last, so once this task is done a quit that cannot wait names
        // nothing.
        setActivity({});
    });
}

void SessionPersistenceManager::clearActiveUser()
{
    changeUserStep(std::nullopt, kLocalOwner);
    m_queue->async([this] {
        std::vector<FocusSession> recovered;
        if (!m_recoveredOwners.contains(kLocalOwner))
            recovered = recoverStep(kLocalOwner);
        for (const FocusSession &session : recovered)
            postToMain([this, session] { startUpload(session, true); });
        setActivity({});
    });
}

void SessionPersistenceManager::changeUserStep(const std::optional<QString> &userId, const QString &owner)
{
    qint64 epoch = 0;
    {
        QMutexLocker locker(&m_userMutex);
        m_activeUserId = userId;
        // The epoch is bumped under the same lock as the id, even when the same user is set again,
        // so each change gets its own epoch.
        epoch = ++m_authEpoch;
    }
    if (userId) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Active user set: ") + ownerForLog(owner) +
                    QStringLiteral(", epoch: ") + QString::number(epoch));
    } else {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Active user cleared, epoch: ") + QString::number(epoch));
    }
}

} // namespace tamlo

#include "moc_SessionPersistenceManager.cpp"
