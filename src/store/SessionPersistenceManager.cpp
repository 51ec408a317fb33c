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
#include "store/SealedBox.h"
#include "store/SerialQueue.h"
#include "store/SessionSyncInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <future>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamlo {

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

namespace {

using SessionDocument::Range;

QString ownerForLog(const QString &owner)
{
    return log::shortUserId(owner) + QStringLiteral("...");
}

qint64 latestMsOf(const FocusSession &session)
{
    return std::max(session.startTime.toMSecsSinceEpoch(), session.endTime.toMSecsSinceEpoch());
}

std::vector<QUuid> idsOf(const std::vector<FocusSession> &sessions)
{
    std::vector<QUuid> ids;
    ids.reserve(sessions.size());
    for (const FocusSession &session : sessions)
        ids.push_back(session.id);
    return ids;
}

bool containsId(const std::vector<FocusSession> &sessions, const QUuid &id)
{
    return std::any_of(sessions.begin(), sessions.end(), [&](const FocusSession &s) { return s.id == id; });
}

// The pending files hold one box after another, each after its length (4 bytes, big
// endian), so that a box is added without opening the others.
QByteArray framed(const QByteArray &box)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(box.size()), out.data());
    return out + box;
}

// The boxes of a pending file, pointing into bytes (which must outlive them);
// complete is false when it ends inside one.
std::vector<QByteArray> unframed(const QByteArray &bytes, bool *complete)
{
    std::vector<QByteArray> boxes;
    qsizetype at = 0;
    *complete = true;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            *complete = false;
            break;
        }
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        at += 4;
        if (qsizetype(length) > bytes.size() - at) {
            *complete = false;
            break;
        }
        boxes.push_back(QByteArray::fromRawData(bytes.constData() + at, qsizetype(length)));
        at += qsizetype(length);
    }
    return boxes;
}

QString countText(size_t count, const char *one, const char *many)
{
    return QString::number(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
}

// Whether anything has that name: a link too, also one that points nowhere.
bool entryExists(const QString &path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The key files are a few bytes long.
constexpr qint64 kMaxPendingKeyFileBytes = 4096;

// A secret file is overwritten before it goes, so that its bytes are not left in the
// blocks the file system frees. False, with the system's reason, when it stays.
bool wipeAndRemove(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st
        {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxPendingKeyFileBytes) {
            const QByteArray zeros(qsizetype(st.st_size), '\0');
            if (::write(fd, zeros.constData(), size_t(zeros.size())) == ssize_t(zeros.size()))
                ::fsync(fd);
        }
        ::close(fd);
    }
    if (::unlink(native.constData()) == 0)
        return true;
    *error = qt_error_string(errno);
    return false;
}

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

// What the first of keys opens; nothing when none does.
std::optional<QByteArray> openWithAny(const QByteArray &box, const std::vector<QByteArray> &keys)
{
    for (const QByteArray &key : keys) {
        try {
            return SealedBox::open(box, key);
        } catch (SessionStorageError) {
        }
    }
    return std::nullopt;
}

} // namespace

SessionPersistenceManager::SessionPersistenceManager(Services services, QString productFolder, QObject *parent)
    : QObject(parent)
    , m_secrets(services.secrets)
    , m_clock(services.clock)
    , m_defaults(services.defaults)
    , m_notificationCenter(services.notificationCenter)
    , m_productFolder(std::move(productFolder))
    , m_crypto(
          m_secrets, m_productFolder, [this] { return hasSealedData(); }, &m_clock)
    , m_fileVaultValidator(m_productFolder)
    , m_queue(std::make_unique<SerialQueue>())
    , m_worker(m_queue->threadId())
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

bool SessionPersistenceManager::stopWithin(std::chrono::milliseconds limit)
{
    return m_queue->stopWithin(limit);
}

void SessionPersistenceManager::prepareForTermination()
{
    m_terminating = true;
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
    return makePrivateDirectory(m_productFolder) && makePrivateDirectory(m_productFolder + QStringLiteral("/Users")) &&
           makePrivateDirectory(ownerFolderPath(owner));
}

bool SessionPersistenceManager::productFolderReady(QString *error) const
{
    if (makePrivateDirectory(m_productFolder))
        return true;
    if (entryExists(m_productFolder) && !QFileInfo(m_productFolder).isDir())
        *error = QStringLiteral("the product folder ") + m_productFolder + QStringLiteral(" is not a folder");
    else
        *error = QStringLiteral("cannot create the product folder ") + m_productFolder;
    return false;
}

bool SessionPersistenceManager::hasSealedData() const
{
    if (QFileInfo::exists(m_productFolder + u'/' + kFileName))
        return true;
    const QDir users(m_productFolder + QStringLiteral("/Users"));
    QStringList sealed{kFileName + u'*', kCheckpointFileName + u'*'};
    // What waits sealed to the interim pair needs no session key to be opened.
    if (entryExists(m_productFolder + u'/' + kPendingKeyFileName))
        sealed << kPendingFileName + u'*' << kPendingCheckpointFileName + u'*';
    for (const QString &owner : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!QDir(users.filePath(owner)).entryList(sealed, QDir::Files | QDir::System | QDir::Hidden).isEmpty())
            return true;
    }
    return false;
}

void SessionPersistenceManager::moveAside(const QString &path, const QString &why, bool newOneStarted) const
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    QString aside = info.path() + u'/' + prefix + m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 2; entryExists(aside); ++n)
        aside = aside.section(u'~', 0, 0) + u'~' + QString::number(n);
    // The name itself is renamed: a link stays a link, and nothing is copied.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        log::print(QStringLiteral("❌ [Persistence] Could not move the unreadable ") + info.fileName() +
                   QStringLiteral(" aside; it is left as it is"));
        return;
    }
    // Only a regular file of ours is narrowed to its owner: through a link the change
    // would reach a file that is not ours, and opening a device may do anything.
    struct stat st
    {};
    if (::lstat(QFile::encodeName(aside).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        const int fd = ::open(QFile::encodeName(aside).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
                ::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    log::print(QStringLiteral("⚠️ [Persistence] ") + info.fileName() + u' ' + why + QStringLiteral("; kept as ") +
               QFileInfo(aside).fileName() + (newOneStarted ? QStringLiteral(" and a new one started") : QString()));
    // The oldest go beyond a few.
    QStringList kept =
        QDir(info.path()).entryList({prefix + u'*'}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    while (kept.size() > kDamagedFilesKept)
        QFile::remove(info.path() + u'/' + kept.takeFirst());
}

SessionPersistenceManager::DataRead SessionPersistenceManager::readDataFile(const QString &path, qint64 limit,
                                                                            QByteArray *bytes, QString *error)
{
    // What the worker is busy with is what a quit that cannot wait for it names.
    if (onWorker())
        setActivity(QStringLiteral("reading ") + QFileInfo(path).fileName());
    QString reason;
    const FileRead read = readRegularFile(path, limit, bytes, &reason);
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
    case FileRead::tooLarge:
        moveAside(path, QStringLiteral("is ") + reason);
        return DataRead::setAside;
    case FileRead::failed:
        break;
    }
    return DataRead::failed;
}

qint64 SessionPersistenceManager::trustedLatest(const QString &owner, qint64 fileLatestMs)
{
    // The newest session of the owner's file the first time this launch reads it.
    return m_trustedLatest.try_emplace(owner, fileLatestMs).first->second;
}

bool SessionPersistenceManager::clockIsAhead(qint64 trustedMs) const
{
    const qint64 lead = std::chrono::duration_cast<std::chrono::milliseconds>(kClockLead).count();
    return trustedMs > std::numeric_limits<qint64>::min() && m_clock.now().toMSecsSinceEpoch() > trustedMs + lead;
}

QDateTime SessionPersistenceManager::windowReference(const QString &owner, qint64 fileLatestMs)
{
    // A clock far ahead of the history (set wrong, a time service gone astray, or
    // simply a long absence) must not empty it: the window then counts from the newest
    // session the history held, a day after it. Sessions saved while the clock is that
    // far ahead do not move it.
    const qint64 trusted = trustedLatest(owner, fileLatestMs);
    if (clockIsAhead(trusted)) {
        const qint64 lead = std::chrono::duration_cast<std::chrono::milliseconds>(kClockLead).count();
        return QDateTime::fromMSecsSinceEpoch(trusted + lead, Qt::UTC);
    }
    return m_clock.now();
}

QDateTime SessionPersistenceManager::windowCutoff(const QString &owner, qint64 fileLatestMs)
{
    return sessionWindowCutoff(windowReference(owner, fileLatestMs));
}

void SessionPersistenceManager::trustWritten(const QString &owner, qint64 writtenLatestMs)
{
    qint64 &trusted = m_trustedLatest.try_emplace(owner, writtenLatestMs).first->second;
    if (!clockIsAhead(trusted))
        trusted = std::max(trusted, writtenLatestMs);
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
    return activeUserId().value_or(kLocalOwner);
}

void SessionPersistenceManager::setActiveUser(const QString &userId)
{
    // The identifier names a folder: only a canonical UUID may do that.
    const std::optional<QString> canonical = canonicalUuid(userId);
    if (!canonical)
        TAMLO_DEBUG(QStringLiteral("[Persistence] Ignoring a user identifier that is not a UUID"));
    const QString owner = canonical.value_or(kLocalOwner);
    changeUserStep(canonical, owner);
    m_queue->async([this, canonical, owner] {
        if (canonical)
            migrateToPerUserStorage(*canonical);
        std::vector<FocusSession> recovered;
        if (!m_recoveredOwners.contains(owner))
            recovered = recoverStep(owner);
        if (canonical)
            adoptLocalSessions(*canonical);
        for (const FocusSession &session : recovered)
            postToMain([this, session] { startUpload(session, true); });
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
        epoch = ++m_authEpoch;
    }
    if (userId) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Active user set: ") + ownerForLog(owner) +
                    QStringLiteral(", epoch: ") + QString::number(epoch));
    } else {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Active user cleared, epoch: ") + QString::number(epoch));
    }
}

// --- The key, and what waits for it (worker thread) ---------------------------------------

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
        ensurePendingKey(key);
        joinPendingFiles(key);
        retireInterimKey();
    }
    return key;
}

std::optional<QByteArray> SessionPersistenceManager::readKeyFile(const QString &name, qsizetype size) const
{
    QByteArray bytes;
    if (readRegularFile(m_productFolder + u'/' + name, kMaxPendingKeyFileBytes, &bytes, nullptr) != FileRead::ok ||
        bytes.size() != size)
        return std::nullopt;
    return bytes;
}

// ".pending_key": the public half, then the private half sealed with the session key.
std::optional<QByteArray> SessionPersistenceManager::regularPublicKey() const
{
    const std::optional<QByteArray> bytes =
        readKeyFile(kPendingKeyFileName, SealedBox::kKeyLength * 2 + SessionCrypto::kOverhead);
    if (!bytes)
        return std::nullopt;
    return bytes->left(SealedBox::kKeyLength);
}

std::optional<QByteArray> SessionPersistenceManager::pendingPrivateKey(const QByteArray &key)
{
    const std::optional<QByteArray> bytes =
        readKeyFile(kPendingKeyFileName, SealedBox::kKeyLength * 2 + SessionCrypto::kOverhead);
    if (!bytes)
        return std::nullopt;
    try {
        return SessionCrypto::open(bytes->mid(SealedBox::kKeyLength), key);
    } catch (SessionStorageError) {
        return std::nullopt;
    }
}

// ".pending_key.interim": the public half, then the private half. The private half
// opens what waits, so the file serves only as this user's regular, owner-only file
// whose halves belong together: anything else may be another's key, or one that
// cannot open what is sealed to it. Such a file is set aside and said.
std::optional<SealedBox::KeyPair> SessionPersistenceManager::interimKeyPair() const
{
    const QString path = m_productFolder + u'/' + kInterimKeyFileName;
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    QString why;
    if (S_ISLNK(st.st_mode)) {
        why = QStringLiteral("is a link, which is not followed");
    } else if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("is not a regular file");
    } else if (st.st_uid != ::geteuid()) {
        why = QStringLiteral("belongs to another user");
    } else if ((st.st_mode & 077) != 0) {
        why = QStringLiteral("is not owner-only");
    } else if (const std::optional<QByteArray> bytes = readKeyFile(kInterimKeyFileName, SealedBox::kKeyLength * 2)) {
        SealedBox::KeyPair pair{bytes->left(SealedBox::kKeyLength), bytes->mid(SealedBox::kKeyLength)};
        if (SealedBox::belongTogether(pair))
            return pair;
        why = QStringLiteral("holds halves that do not belong together");
    } else {
        why = QStringLiteral("holds no key pair");
    }
    moveAside(path, why, false);
    return std::nullopt;
}

std::vector<QByteArray> SessionPersistenceManager::openingKeys(const std::optional<QByteArray> &key)
{
    std::vector<QByteArray> keys;
    if (key) {
        if (std::optional<QByteArray> privateKey = pendingPrivateKey(*key))
            keys.push_back(std::move(*privateKey));
    }
    // Not while the quit seals to the interim pair from the main thread.
    std::lock_guard pendingLock(m_pendingFileMutex);
    if (std::optional<SealedBox::KeyPair> interim = interimKeyPair())
        keys.push_back(std::move(interim->privateKey));
    return keys;
}

std::optional<QByteArray> SessionPersistenceManager::sealingKey(QString *error)
{
    if (std::optional<QByteArray> publicKey = regularPublicKey())
        return publicKey;
    if (std::optional<SealedBox::KeyPair> interim = interimKeyPair())
        return interim->publicKey;
    // The session key has never been had here, so there is no regular pair: nothing
    // may be lost for want of one.
    const QString path = m_productFolder + u'/' + kInterimKeyFileName;
    try {
        const SealedBox::KeyPair pair = SealedBox::makeKeyPair();
        QString reason;
        if (productFolderReady(&reason) && writePrivateFile(path, pair.publicKey + pair.privateKey, &reason)) {
            log::print(QStringLiteral("⚠️ [Persistence] The keyring has not given the session key yet: sessions "
                                      "wait sealed with an interim key kept in ") +
                       path + QStringLiteral(", protected by file permissions only, until it does"));
            return pair.publicKey;
        }
        *error = QStringLiteral("no key to seal them with (") + reason + u')';
    } catch (SessionStorageError storageError) {
        *error = QStringLiteral("no key to seal them with (") + describe(storageError) + u')';
    }
    return std::nullopt;
}

void SessionPersistenceManager::ensurePendingKey(const QByteArray &key)
{
    if (pendingPrivateKey(key))
        return;
    QString error;
    try {
        const SealedBox::KeyPair pair = SealedBox::makeKeyPair();
        if (productFolderReady(&error) &&
            writePrivateFile(m_productFolder + u'/' + kPendingKeyFileName,
                             pair.publicKey + SessionCrypto::seal(pair.privateKey, key), &error))
            return;
    } catch (SessionStorageError storageError) {
        error = describe(storageError);
    }
    log::print(QStringLiteral("⚠️ [Persistence] No key for sessions that may have to wait for the keyring: ") +
               error);
}

bool SessionPersistenceManager::appendToPendingFile(const QString &owner, const std::vector<FocusSession> &sessions,
                                                    QString *error)
{
    std::unique_lock lock(m_pendingFileMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::seconds(2))) {
        *error = QStringLiteral("the waiting file is busy");
        return false;
    }
    const std::optional<QByteArray> publicKey = sealingKey(error);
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
            bool damaged = false;
            for (const QByteArray &box : unframed(bytes, &complete)) {
                const std::optional<QByteArray> record = openWithAny(box, keys);
                if (!record) {
                    damaged = true;
                    continue;
                }
                try {
                    FocusSession session = SessionDocument::decodeRecord(*record);
                    if (!containsId(sessions, session.id))
                        sessions.push_back(std::move(session));
                } catch (const json::DecodeError &) {
                    damaged = true;
                }
            }
            damaged = damaged || !complete;
            bool joined = sessions.empty();
            if (!sessions.empty()) {
                Content content = readSessionFile(owner, false);
                if (content.state != FileState::unavailable) {
                    if (const std::optional<Written> written = writeSessionFile(owner, content, {}, sessions)) {
                        joined = true;
                        log::print(QStringLiteral("✅ [Persistence] ") +
                                   countText(written->appendedKept, "session", "sessions") +
                                   QStringLiteral(" kept sealed while the keyring was away joined the history of ") +
                                   ownerForLog(owner));
                    }
                }
            }
            if (joined) {
                removeWaiting(owner, idsOf(sessions));
                if (damaged)
                    moveAside(pending);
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
    const QString interimPath = m_productFolder + u'/' + kInterimKeyFileName;
    if (!entryExists(interimPath))
        return;
    // Without the regular pair what the interim pair sealed would have no key left.
    const std::optional<QByteArray> publicKey = regularPublicKey();
    if (!publicKey)
        return;
    std::unique_lock pendingLock(m_pendingFileMutex);
    // Anything else in its place is set aside: it is not the key that sealed what waits.
    const std::optional<SealedBox::KeyPair> interim = interimKeyPair();
    if (!interim)
        return;
    {
        const std::vector<QByteArray> interimKey{interim->privateKey};
        // A box the interim pair opens is sealed again to the regular pair; others stay.
        const auto reseal = [&](const QByteArray &box) -> QByteArray {
            const std::optional<QByteArray> plaintext = openWithAny(box, interimKey);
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
    }
    QString error;
    if (!wipeAndRemove(interimPath, &error)) {
        log::print(QStringLiteral("❌ [Persistence] The interim key could not be removed (") + error +
                   QStringLiteral("); what it sealed waits under the keyring's key"));
        return;
    }
    log::print(QStringLiteral("✅ [Persistence] The interim key is gone: what it sealed is in the history or "
                              "waits under the keyring's key"));
}

// --- Waiting sessions (any thread) --------------------------------------------------------

void SessionPersistenceManager::addWaiting(const QString &owner, const FocusSession &session)
{
    std::lock_guard lock(m_waitingMutex);
    m_waiting[owner].push_back({session, false});
}

std::vector<FocusSession> SessionPersistenceManager::waitingOf(const QString &owner) const
{
    std::lock_guard lock(m_waitingMutex);
    std::vector<FocusSession> sessions;
    const auto it = m_waiting.constFind(owner);
    if (it != m_waiting.constEnd()) {
        sessions.reserve(it->size());
        for (const Waiting &waiting : *it) {
            if (!containsId(sessions, waiting.session.id))
                sessions.push_back(waiting.session);
        }
    }
    return sessions;
}

void SessionPersistenceManager::removeWaiting(const QString &owner, const std::vector<QUuid> &ids)
{
    {
        std::lock_guard lock(m_waitingMutex);
        const auto it = m_waiting.find(owner);
        if (it != m_waiting.end()) {
            std::erase_if(
                *it, [&](const Waiting &w) { return std::find(ids.begin(), ids.end(), w.session.id) != ids.end(); });
            if (it->empty())
                m_waiting.erase(it);
        }
    }
    dropRecoveredCheckpoints(ids);
}

void SessionPersistenceManager::markSealed(const QString &owner, const std::vector<QUuid> &ids)
{
    {
        std::lock_guard lock(m_waitingMutex);
        const auto it = m_waiting.find(owner);
        if (it != m_waiting.end()) {
            for (Waiting &waiting : *it) {
                if (std::find(ids.begin(), ids.end(), waiting.session.id) != ids.end())
                    waiting.sealed = true;
            }
        }
    }
    dropRecoveredCheckpoints(ids);
}

void SessionPersistenceManager::dropRecoveredCheckpoints(const std::vector<QUuid> &ids)
{
    QStringList paths;
    {
        std::lock_guard lock(m_waitingMutex);
        for (const QUuid &id : ids)
            paths += m_recoveredCheckpoints.take(id);
    }
    for (const QString &path : paths)
        QFile::remove(path);
}

bool SessionPersistenceManager::checkpointHoldsLocked(const QString &owner, const FocusSession &session) const
{
    // A crashed run's session recovered in this launch and not saved yet.
    const QStringList kept = m_recoveredCheckpoints.value(session.id);
    if (std::any_of(kept.begin(), kept.end(), entryExists))
        return true;
    const auto start = m_checkpointStarts.constFind(owner);
    return start != m_checkpointStarts.constEnd() && *start == session.startTime &&
           (entryExists(checkpointFilePath(owner)) || entryExists(pendingCheckpointFilePath(owner)));
}

void SessionPersistenceManager::sayWhatTheQuitLeaves()
{
    QString problem;
    {
        std::lock_guard lock(m_statusMutex);
        problem = m_problem;
    }
    const QString why = problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + u')';
    QStringList lines;
    {
        std::lock_guard lock(m_waitingMutex);
        for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
            std::set<QUuid> said;
            for (const Waiting &waiting : *it) {
                // A sealed one was said when it was sealed.
                if (waiting.sealed || !said.insert(waiting.session.id).second)
                    continue;
                const QString head =
                    QStringLiteral("Session ") + uuidString(waiting.session.id) + QStringLiteral(" not saved") + why;
                lines << (checkpointHoldsLocked(it.key(), waiting.session)
                              ? QStringLiteral("⚠️ [Persistence] ") + head +
                                    QStringLiteral("; it stays in its checkpoint for the next start")
                              : QStringLiteral("❌ [Persistence] ") + head +
                                    QStringLiteral("; lost when the program ends"));
            }
        }
    }
    for (const QString &line : lines)
        log::print(line);
}

// --- Reading and writing the session file (worker thread) ------------------------------

std::optional<SessionPersistenceManager::FileIdentity> SessionPersistenceManager::identityOf(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

SessionPersistenceManager::Content SessionPersistenceManager::readSessionFile(const QString &owner, bool decode)
{
    Content content;
    const QString path = sessionFilePath(owner);
    // Asked first, also while there is no file yet: the key may bring sessions that
    // waited for it into this very file.
    if (!entryExists(path) && !entryExists(pendingFilePath(owner)) && !entryExists(pendingCheckpointFilePath(owner)))
        return content;
    const std::optional<QByteArray> key = workerKey();
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return content;
    if (S_ISDIR(st.st_mode)) {
        log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + kFileName +
                   QStringLiteral(" is a folder"));
        setProblem(kFileName + QStringLiteral(" is a folder"));
        content.state = FileState::unavailable;
        return content;
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A FIFO or a device would hold the worker (and so the quit) for ever.
        log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + kFileName +
                   QStringLiteral(" is not a regular file"));
        moveAside(path, QStringLiteral("is not a regular file"));
        return content;
    }

    QByteArray bytes;
    QString error;
    switch (readDataFile(path, kMaxSessionsFileBytes, &bytes, &error)) {
    case DataRead::ok:
        break;
    case DataRead::missing:
    case DataRead::setAside: // a new file is started
        return content;
    case DataRead::failed:
        log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + error);
        setProblem(kFileName + QStringLiteral(": ") + error);
        content.state = FileState::unavailable;
        return content;
    }
    const std::optional<FileIdentity> identity = identityOf(path);

    // An older build's plain JSON file, or the sealed form.
    try {
        content.ranges = SessionDocument::splitArray(bytes);
        content.wasPlain = true;
    } catch (const json::DecodeError &) {
        if (!key) {
            // Without the key nothing can be said about the file, so it must not be replaced.
            content.state = FileState::unavailable;
            return content;
        }
        try {
            SessionCrypto::openInPlace(bytes, *key);
        } catch (SessionStorageError) {
            // A file the key does not open is kept aside for a key that may.
            log::print(QStringLiteral("❌ [Persistence] The session key does not open the sessions of ") +
                       ownerForLog(owner));
            moveAside(path);
            return content;
        }
        try {
            content.ranges = SessionDocument::splitArray(bytes);
        } catch (const json::DecodeError &decodeError) {
            log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + decodeError.message());
            moveAside(path);
            return content;
        }
    }
    content.document = std::move(bytes);
    content.state = FileState::ok;

    // What is known of each record: from the last read or write of this very file, or
    // decoded now.
    if (!decode && identity && m_index && m_index->path == path && m_index->identity == *identity &&
        m_index->records.size() == content.ranges.size()) {
        content.records = m_index->records;
    } else {
        content.records.resize(content.ranges.size());
        if (decode)
            content.sessions.reserve(content.ranges.size());
        for (size_t i = 0; i < content.ranges.size(); ++i) {
            Record &record = content.records[i];
            try {
                FocusSession session = SessionDocument::decodeRecord(content.bytesOf(i));
                record.id = session.id;
                record.startMs = session.startTime.toMSecsSinceEpoch();
                record.latestMs = latestMsOf(session);
                if (record.id.isNull())
                    record.problem = QStringLiteral("\"id\": not a session identifier");
                else if (decode)
                    content.sessions.push_back(std::move(session));
            } catch (const json::DecodeError &decodeError) {
                record.id = QUuid();
                record.problem = decodeError.message();
            }
        }
        if (identity)
            m_index = CachedIndex{path, *identity, content.records};
    }
    if (std::any_of(content.records.begin(), content.records.end(), [](const Record &r) { return !r.readable(); }))
        setAsideUnreadable(owner, content, key);
    return content;
}

void SessionPersistenceManager::setAsideUnreadable(const QString &owner, Content &content,
                                                   const std::optional<QByteArray> &key)
{
    std::vector<size_t> unreadable;
    for (size_t i = 0; i < content.records.size(); ++i) {
        if (!content.records[i].readable())
            unreadable.push_back(i);
    }
    const size_t kept = content.records.size() - unreadable.size();
    const QString what = countText(unreadable.size(), "session", "sessions") + QStringLiteral(" of ") +
                         ownerForLog(owner) + QStringLiteral(" could not be read (") +
                         content.records[unreadable.front()].problem + u')';
    if (!key) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] ") + what + QStringLiteral("; left in place until the key is had"));
        return;
    }

    // Added to the side file, sealed like the sessions (a record already there is not
    // added twice), then the file is written without them.
    const QString sidePath = ownerFolderPath(owner) + u'/' + kUnreadableFileName;
    QString error;
    std::vector<QByteArrayView> records;
    QByteArray side;
    std::vector<Range> sideRanges;
    if (entryExists(sidePath)) {
        try {
            switch (readDataFile(sidePath, kMaxSessionsFileBytes, &side, &error)) {
            case DataRead::ok:
                SessionCrypto::openInPlace(side, *key);
                sideRanges = SessionDocument::splitArray(side);
                break;
            case DataRead::missing:
            case DataRead::setAside:
                side.clear();
                break;
            case DataRead::failed:
                throw json::DecodeError(error);
            }
        } catch (...) {
            moveAside(sidePath);
            side.clear();
            sideRanges.clear();
        }
    }
    records.reserve(sideRanges.size() + unreadable.size());
    for (const Range &range : sideRanges)
        records.push_back(QByteArrayView(side).sliced(range.offset, range.length));
    for (const size_t i : unreadable) {
        const QByteArrayView record = content.bytesOf(i);
        if (std::find(records.begin(), records.end(), record) == records.end())
            records.push_back(record);
    }
    QByteArray blob = SessionDocument::join(records);
    bool written = false;
    try {
        SessionCrypto::sealInPlace(blob, *key);
        written = writePrivateFile(sidePath, blob, &error);
    } catch (SessionStorageError storageError) {
        error = describe(storageError);
    }
    if (!written) {
        log::print(QStringLiteral("❌ [Persistence] ") + what + QStringLiteral(" and could not be set aside (") + error +
                   QStringLiteral("); they stay in ") + kFileName);
        return;
    }
    content.unreadableSetAside = true;
    log::print(QStringLiteral("⚠️ [Persistence] ") + what + QStringLiteral("; kept in ") + kUnreadableFileName +
               QStringLiteral(", the other ") + QString::number(kept) + QStringLiteral(" kept"));
    writeSessionFile(owner, content, {}, {});
}

std::optional<SessionPersistenceManager::Written>
SessionPersistenceManager::writeSessionFile(const QString &owner, const Content &base,
                                            const QHash<size_t, QByteArray> &replaced,
                                            const std::vector<FocusSession> &appended)
{
    const QString path = sessionFilePath(owner);

    // What else waits for this owner goes along.
    std::vector<FocusSession> added = appended;
    for (FocusSession &waiting : waitingOf(owner)) {
        if (!containsId(added, waiting.id))
            added.push_back(std::move(waiting));
    }
    std::set<QUuid> inFile;
    qint64 latest = std::numeric_limits<qint64>::min();
    for (size_t i = 0; i < base.records.size(); ++i) {
        if (base.records[i].readable()) {
            inFile.insert(base.records[i].id);
            latest = std::max(latest, base.records[i].latestMs);
        }
    }
    std::erase_if(added, [&](const FocusSession &s) { return inFile.contains(s.id); });
    const qint64 cutoff = windowCutoff(owner, latest).toMSecsSinceEpoch();

    std::vector<QByteArrayView> views;
    std::vector<Record> records;
    std::vector<QByteArray> encoded;
    views.reserve(base.records.size() + added.size());
    records.reserve(base.records.size() + added.size());
    encoded.reserve(replaced.size() + added.size());
    Written written;
    std::set<QUuid> kept;
    for (size_t i = 0; i < base.records.size(); ++i) {
        const Record &record = base.records[i];
        if (!record.readable()) {
            if (base.unreadableSetAside)
                continue;
        } else if (record.startMs < cutoff) {
            ++written.leftWindow;
            continue;
        } else {
            kept.insert(record.id);
        }
        const auto change = replaced.constFind(i);
        if (change != replaced.constEnd()) {
            encoded.push_back(*change);
            views.push_back(encoded.back());
        } else {
            views.push_back(base.bytesOf(i));
        }
        records.push_back(record);
    }
    std::vector<QUuid> carried;
    for (const FocusSession &session : added) {
        carried.push_back(session.id);
        if (session.startTime.toMSecsSinceEpoch() < cutoff) {
            ++written.leftWindow;
            continue;
        }
        encoded.push_back(SessionDocument::encodeRecord(session));
        views.push_back(encoded.back());
        records.push_back({session.id, session.startTime.toMSecsSinceEpoch(), latestMsOf(session), {}});
        kept.insert(session.id);
    }
    written.sessions = kept.size();
    written.appendedKept = size_t(
        std::count_if(appended.begin(), appended.end(), [&](const FocusSession &s) { return kept.contains(s.id); }));

    const std::optional<QByteArray> key = workerKey();
    if (!key) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + m_crypto.lastProblem());
        return std::nullopt;
    }
    QByteArray blob = SessionDocument::join(views);
    views.clear();
    encoded.clear();
    QString error;
    try {
        SessionCrypto::sealInPlace(blob, *key);
    } catch (SessionStorageError storageError) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + describe(storageError));
        setProblem(describe(storageError));
        return std::nullopt;
    }
    setActivity(QStringLiteral("writing ") + kFileName);
    error = QStringLiteral("cannot create the user folder");
    if (!ensureOwnerFolder(owner) || !writePrivateFile(path, blob, &error)) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + error);
        setProblem(kFileName + QStringLiteral(": ") + error);
        return std::nullopt;
    }
    m_encryptionService.protectFile(path);
    qint64 writtenLatest = std::numeric_limits<qint64>::min();
    for (const Record &record : records) {
        if (record.readable())
            writtenLatest = std::max(writtenLatest, record.latestMs);
    }
    trustWritten(owner, writtenLatest);
    if (const auto identity = identityOf(path))
        m_index = CachedIndex{path, *identity, std::move(records)};
    else
        m_index.reset();
    removeWaiting(owner, carried); // every write carries what waited
    TAMLO_DEBUG(QStringLiteral("[Persistence] Saved ") + QString::number(written.sessions) +
                QStringLiteral(" sessions for user ") + ownerForLog(owner));
    return written;
}

bool SessionPersistenceManager::writeSessions(const QString &owner, const std::vector<FocusSession> &sessions,
                                              const Content &base, const std::vector<qsizetype> &origin)
{
    // A session that came from the file unchanged is written back as it was: origin
    // gives its position among the file's readable records.
    std::vector<size_t> readableRecords;
    readableRecords.reserve(base.records.size());
    std::vector<QByteArray> encoded;
    encoded.reserve(sessions.size());
    std::vector<QByteArrayView> views;
    views.reserve(sessions.size() + base.records.size());
    std::vector<Record> records;
    records.reserve(sessions.size() + base.records.size());
    for (size_t i = 0; i < base.records.size(); ++i) {
        if (base.records[i].readable()) {
            readableRecords.push_back(i);
        } else if (!base.unreadableSetAside) {
            views.push_back(base.bytesOf(i));
            records.push_back(base.records[i]);
        }
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        const FocusSession &session = sessions[i];
        const qsizetype from = i < origin.size() ? origin[i] : -1;
        if (from >= 0 && size_t(from) < readableRecords.size()) {
            views.push_back(base.bytesOf(readableRecords[size_t(from)]));
        } else {
            encoded.push_back(SessionDocument::encodeRecord(session));
            views.push_back(encoded.back());
        }
        records.push_back({session.id, session.startTime.toMSecsSinceEpoch(), latestMsOf(session), {}});
    }
    Content draft;
    draft.state = FileState::ok;
    draft.document = SessionDocument::join(views);
    views.clear();
    encoded.clear();
    draft.ranges = SessionDocument::splitArray(draft.document);
    draft.records = std::move(records);
    return writeSessionFile(owner, draft, {}, {}).has_value();
}

std::vector<FocusSession> SessionPersistenceManager::loadStep(const QString &owner, bool *readable)
{
    Content content = readSessionFile(owner, true);
    if (readable) {
        // Without the key neither the file nor what waits sealed for it can be read.
        *readable = content.state != FileState::unavailable && (m_keyHad || !entryExists(pendingFilePath(owner)));
    }
    if (content.state == FileState::ok && content.wasPlain)
        writeSessionFile(owner, content, {}, {}); // sealed from now on
    qint64 latest = std::numeric_limits<qint64>::min();
    for (const Record &record : content.records) {
        if (record.readable())
            latest = std::max(latest, record.latestMs);
    }
    std::vector<FocusSession> sessions = std::move(content.sessions);
    for (FocusSession &waiting : waitingOf(owner)) {
        if (!containsId(sessions, waiting.id))
            sessions.push_back(std::move(waiting));
    }
    const QDateTime cutoff = windowCutoff(owner, latest);
    std::erase_if(sessions, [&](const FocusSession &s) { return s.startTime < cutoff; });
    return sessions;
}

SessionPersistenceManager::SaveResult
SessionPersistenceManager::appendStep(const QString &owner, const std::vector<FocusSession> &sessions, bool printLines)
{
    Content content = readSessionFile(owner, false);
    std::set<QUuid> added;
    for (const FocusSession &session : sessions)
        added.insert(session.id);
    if (printLines) {
        qint64 latest = std::numeric_limits<qint64>::min();
        for (const Record &record : content.records) {
            if (record.readable())
                latest = std::max(latest, record.latestMs);
        }
        const qint64 cutoff = windowCutoff(owner, latest).toMSecsSinceEpoch();
        size_t existing = 0;
        for (const Record &record : content.records) {
            if (record.readable() && record.startMs >= cutoff)
                ++existing;
        }
        for (const FocusSession &waiting : waitingOf(owner)) {
            if (!added.contains(waiting.id) && waiting.startTime.toMSecsSinceEpoch() >= cutoff)
                ++existing;
        }
        // Sessions the file holds but that cannot be read now are not "none".
        log::print(QStringLiteral("📂 [Persistence] Loaded ") + QString::number(existing) +
                   QStringLiteral(" existing sessions") +
                   (content.state == FileState::unavailable
                        ? QStringLiteral(" (") + kFileName + QStringLiteral(" could not be read)")
                        : QString()));
    }
    if (content.state != FileState::unavailable) {
        if (const std::optional<Written> written = writeSessionFile(owner, content, {}, sessions)) {
            // What the file holds now: the window keeps out what started more than 65
            // days ago, and says so.
            if (printLines) {
                log::print(QStringLiteral("✅ [Persistence] Saved ") + QString::number(written->sessions) +
                           QStringLiteral(" sessions locally"));
                if (written->leftWindow > 0)
                    log::print(QStringLiteral("🗓️ [Persistence] ") +
                               countText(written->leftWindow, "session", "sessions") +
                               QStringLiteral(" older than 65 days not kept"));
            }
            return SaveResult::saved;
        }
    }
    // Without the key the sessions are sealed for later; otherwise (a full disk) they
    // wait in memory and go with the next write that succeeds. Loads include them
    // meanwhile, and the running session's checkpoint stays on disk until then.
    if (!m_keyHad) {
        const SaveResult sealed = sealForLater(owner, sessions);
        if (sealed == SaveResult::keptSealed) {
            if (printLines) {
                for (const FocusSession &session : sessions)
                    log::print(QStringLiteral("⚠️ [Persistence] Session ") + uuidString(session.id) +
                               QStringLiteral(" kept sealed until the session key can be had (") +
                               m_crypto.lastProblem() + u')');
            }
            return sealed;
        }
    }
    // At termination there is no next save: the termination's flush tries once more
    // and then says what becomes of it (sayWhatTheQuitLeaves).
    if (printLines && !m_terminating) {
        for (const FocusSession &session : sessions)
            log::print(QStringLiteral("❌ [Persistence] Session ") + uuidString(session.id) +
                       QStringLiteral(" not saved yet; kept in memory and written with the next save"));
    }
    return SaveResult::notSaved;
}

SessionPersistenceManager::SaveResult SessionPersistenceManager::sealForLater(const QString &owner,
                                                                              const std::vector<FocusSession> &sessions)
{
    // Everything of this owner that is not sealed yet, these sessions included.
    std::vector<FocusSession> unsealed;
    {
        std::lock_guard lock(m_waitingMutex);
        for (const Waiting &waiting : m_waiting.value(owner)) {
            if (!waiting.sealed && !containsId(unsealed, waiting.session.id))
                unsealed.push_back(waiting.session);
        }
    }
    for (const FocusSession &session : sessions) {
        if (!containsId(unsealed, session.id)) {
            std::lock_guard lock(m_waitingMutex);
            const auto &list = m_waiting.value(owner);
            const bool sealed = std::any_of(list.begin(), list.end(),
                                            [&](const Waiting &w) { return w.sealed && w.session.id == session.id; });
            if (!sealed)
                unsealed.push_back(session);
        }
    }
    if (unsealed.empty())
        return SaveResult::keptSealed;
    QString error;
    if (!appendToPendingFile(owner, unsealed, &error)) {
        setProblem(m_crypto.lastProblem() + QStringLiteral("; ") + error);
        return SaveResult::notSaved;
    }
    markSealed(owner, idsOf(unsealed));
    return SaveResult::keptSealed;
}

void SessionPersistenceManager::retryWaiting()
{
    QStringList owners;
    {
        std::lock_guard lock(m_waitingMutex);
        owners = m_waiting.keys();
    }
    for (const QString &owner : owners) {
        const std::vector<FocusSession> waiting = waitingOf(owner);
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

// --- Sessions ---------------------------------------------------------------------------

std::vector<FocusSession> SessionPersistenceManager::loadSessions()
{
    const QString owner = currentOwner();
    std::vector<FocusSession> sessions;
    m_queue->sync([&] {
        sessions = loadStep(owner);
        setActivity({});
    });
    return sessions;
}

void SessionPersistenceManager::loadSessions(QObject *context,
                                             std::function<void(std::vector<FocusSession>)> completion)
{
    m_queue->async(
        [this, owner = currentOwner(), receiver = QPointer<QObject>(context), completion = std::move(completion)] {
            std::vector<FocusSession> sessions = loadStep(owner);
            setActivity({});
            postToMain([receiver, completion, sessions = std::move(sessions)]() mutable {
                if (receiver)
                    completion(std::move(sessions));
            });
        });
}

void SessionPersistenceManager::exportSessions(
    QObject *context, std::function<void(std::optional<std::vector<FocusSession>>, QString)> completion)
{
    m_queue->async(
        [this, owner = currentOwner(), receiver = QPointer<QObject>(context), completion = std::move(completion)] {
            bool readable = false;
            std::optional<std::vector<FocusSession>> sessions = loadStep(owner, &readable);
            QString problem;
            if (!readable) {
                sessions.reset();
                std::lock_guard lock(m_statusMutex);
                problem = m_keyHad ? m_problem : m_crypto.lastProblem();
            }
            setActivity({});
            postToMain([receiver, completion, sessions = std::move(sessions), problem]() mutable {
                if (receiver)
                    completion(std::move(sessions), problem);
            });
        });
}

void SessionPersistenceManager::loadHistory(
    QObject *context, std::function<void(std::vector<FocusSession>, std::optional<FocusSession>)> completion)
{
    m_queue->async(
        [this, owner = currentOwner(), receiver = QPointer<QObject>(context), completion = std::move(completion)] {
            std::vector<FocusSession> sessions = loadStep(owner);
            std::vector<FocusSession> recovered;
            if (!m_recoveredOwners.contains(owner))
                recovered = recoverStep(owner);
            setActivity({});
            postToMain([this, receiver, completion, sessions = std::move(sessions), recovered]() mutable {
                for (const FocusSession &session : recovered)
                    startUpload(session, true);
                if (!receiver)
                    return;
                // The last run's session is handed over as the recovered one; those of
                // runs before it, kept while they waited for the key, are history.
                std::optional<FocusSession> last;
                if (!recovered.empty()) {
                    last = recovered.back();
                    recovered.pop_back();
                }
                sessions.insert(sessions.end(), recovered.begin(), recovered.end());
                completion(std::move(sessions), last);
            });
        });
}

void SessionPersistenceManager::saveAndSyncSession(const FocusSession &session, bool isRecovered, SaveOutcome outcome)
{
    log::print(QStringLiteral("💾 [Persistence] saveAndSyncSession called for session ") + uuidString(session.id));
    const QString owner = currentOwner();
    addWaiting(owner, session);
    ++m_uploadsInFlight;
    m_queue->async([this, owner, session, isRecovered, outcome = std::move(outcome)] {
        const SaveResult result = appendStep(owner, {session}, true);
        // The running session ended: once it is safe (in its file, or sealed for
        // later), its checkpoints go from every folder they were written to (a change
        // of person may lie between), so none comes back as a second record.
        if (result != SaveResult::notSaved && !isRecovered) {
            for (const QString &folder : std::exchange(m_checkpointOwners, {}))
                clearCheckpointStep(folder);
        }
        QString problem;
        {
            std::lock_guard lock(m_statusMutex);
            problem = m_problem;
        }
        setActivity({});
        tell(outcome, result, problem);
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
    const QString owner = currentOwner();
    addWaiting(owner, session);
    m_queue->async([this, owner, session] {
        appendStep(owner, {session}, true);
        setActivity({});
    });
}

void SessionPersistenceManager::replaceSession(const FocusSession &session)
{
    markSyncedOrReplace(currentOwner(), {}, {}, session);
}

void SessionPersistenceManager::markSynced(const QSet<QUuid> &ids, const QDateTime &syncedAt)
{
    if (!ids.isEmpty())
        markSyncedOrReplace(currentOwner(), ids, syncedAt, std::nullopt);
}

void SessionPersistenceManager::markSyncedOrReplace(const QString &owner, const QSet<QUuid> &ids,
                                                    const QDateTime &syncedAt,
                                                    const std::optional<FocusSession> &replacement)
{
    m_queue->async([this, owner, ids, syncedAt, replacement] {
        const auto change = [&](FocusSession &session) -> bool {
            if (replacement) {
                if (session.id != replacement->id)
                    return false;
                session = *replacement;
                return true;
            }
            if (!ids.contains(session.id))
                return false;
            session.lastSyncedAt = syncedAt;
            return true;
        };
        // Sessions still waiting change in memory (the first with the identifier).
        {
            std::lock_guard lock(m_waitingMutex);
            for (Waiting &waiting : m_waiting[owner]) {
                if (change(waiting.session) && replacement)
                    break;
            }
            if (m_waiting[owner].empty())
                m_waiting.remove(owner);
        }
        Content content = readSessionFile(owner, false);
        if (content.state != FileState::ok) {
            setActivity({});
            return;
        }
        QHash<size_t, QByteArray> replaced;
        QSet<QUuid> done;
        for (size_t i = 0; i < content.records.size(); ++i) {
            const Record &record = content.records[i];
            if (!record.readable() || done.contains(record.id))
                continue;
            if (replacement ? record.id != replacement->id : !ids.contains(record.id))
                continue;
            try {
                FocusSession session = SessionDocument::decodeRecord(content.bytesOf(i));
                if (change(session)) {
                    replaced.insert(i, SessionDocument::encodeRecord(session));
                    done.insert(record.id);
                }
            } catch (const json::DecodeError &) {
                continue;
            }
            if (replacement)
                break;
        }
        if (!replaced.isEmpty())
            writeSessionFile(owner, content, replaced, {});
        setActivity({});
    });
}

std::optional<std::vector<FocusSession>>
SessionPersistenceManager::mergeStep(const QString &owner, std::vector<FocusSession> cloud, MergePolicy policy)
{
    Content content = readSessionFile(owner, true);
    std::vector<FocusSession> local = std::move(content.sessions);
    qint64 latest = std::numeric_limits<qint64>::min();
    for (const FocusSession &session : local)
        latest = std::max(latest, latestMsOf(session));
    for (FocusSession &waiting : waitingOf(owner)) {
        if (!containsId(local, waiting.id))
            local.push_back(std::move(waiting));
    }
    // The window's "now" is the one the file's own rule gives (see windowReference).
    std::vector<qsizetype> origin;
    std::vector<FocusSession> merged =
        takeMergedSessions(std::move(local), std::move(cloud), windowReference(owner, latest), policy, &origin);
    if (content.state != FileState::unavailable)
        writeSessions(owner, merged, content, origin);
    setActivity({});
    return merged;
}

std::optional<std::vector<FocusSession>>
SessionPersistenceManager::mergeSessions(const std::vector<FocusSession> &cloud, MergePolicy policy, qint64 epoch)
{
    if (epoch != authEpoch())
        return std::nullopt;
    const QString owner = currentOwner();
    std::optional<std::vector<FocusSession>> result;
    m_queue->sync([&] { result = mergeStep(owner, cloud, policy); });
    return result;
}

void SessionPersistenceManager::mergeSessions(std::vector<FocusSession> cloud, MergePolicy policy, qint64 epoch,
                                              QObject *context,
                                              std::function<void(std::optional<std::vector<FocusSession>>)> completion)
{
    const auto answer = [this, epoch, receiver = QPointer<QObject>(context),
                         completion = std::move(completion)](std::optional<std::vector<FocusSession>> merged) {
        if (!completion)
            return;
        postToMain([this, epoch, receiver, completion, merged = std::move(merged)]() mutable {
            if (!receiver)
                return;
            // Merged for a person who is no longer the active one: they get theirs
            // with the next run.
            completion(epoch == authEpoch() ? std::move(merged) : std::nullopt);
        });
    };
    if (epoch != authEpoch()) {
        answer(std::nullopt);
        return;
    }
    m_queue->async([this, owner = currentOwner(), cloud = std::move(cloud), policy, answer]() mutable {
        answer(mergeStep(owner, std::move(cloud), policy));
    });
}

bool SessionPersistenceManager::flush()
{
    bool written = false;
    m_queue->sync([&] {
        retryWaiting();
        setActivity({});
        std::lock_guard lock(m_waitingMutex);
        written = m_waiting.isEmpty();
    });
    deliverOutcomes();
    return written;
}

SessionPersistenceManager::FlushReport SessionPersistenceManager::flush(std::chrono::milliseconds limit)
{
    // Shared with the task, which may run after this returns.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> finished = ran->get_future();
    m_queue->async([this, ran] {
        retryWaiting();
        // The termination's last try: what is in no file now stays so.
        if (m_terminating)
            sayWhatTheQuitLeaves();
        setActivity({});
        ran->set_value();
    });
    FlushReport report;
    report.finished = finished.wait_for(limit) == std::future_status::ready;
    deliverOutcomes();
    {
        std::lock_guard lock(m_statusMutex);
        report.problem = report.finished || m_activity.isEmpty() ? m_problem : m_activity;
    }
    if (!report.finished) {
        // The worker is held up: what it has not written is sealed for later from here.
        QHash<QString, std::vector<FocusSession>> unsealed;
        {
            std::lock_guard lock(m_waitingMutex);
            for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
                for (const Waiting &waiting : *it) {
                    if (!waiting.sealed)
                        unsealed[it.key()].push_back(waiting.session);
                }
            }
        }
        for (auto it = unsealed.cbegin(); it != unsealed.cend(); ++it) {
            QString error;
            if (appendToPendingFile(it.key(), *it, &error)) {
                markSealed(it.key(), idsOf(*it));
            }
        }
    }
    std::lock_guard lock(m_waitingMutex);
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        for (const Waiting &waiting : *it) {
            if (waiting.sealed) {
                ++report.keptSealed;
            } else {
                ++report.unsaved;
                if (checkpointHoldsLocked(it.key(), waiting.session))
                    ++report.inCheckpoint;
            }
        }
    }
    return report;
}

// --- Upload and outcomes (main thread) -------------------------------------------------------

void SessionPersistenceManager::postToMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void SessionPersistenceManager::tell(SaveOutcome outcome, SaveResult result, const QString &problem)
{
    if (!outcome)
        return;
    {
        std::lock_guard lock(m_outcomeMutex);
        m_outcomes.push_back([outcome = std::move(outcome), result, problem] { outcome(result, problem); });
    }
    postToMain([this] { deliverOutcomes(); });
}

void SessionPersistenceManager::deliverOutcomes()
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(m_outcomeMutex);
        ready.swap(m_outcomes);
    }
    for (const auto &outcome : ready)
        outcome();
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
        std::lock_guard lock(m_waitingMutex);
        m_checkpointStarts.insert(of, written.startTime);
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
        if (const std::optional<QByteArray> publicKey = sealingKey(&noKey)) {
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
    {
        std::lock_guard lock(m_waitingMutex);
        m_checkpointStarts.remove(owner);
    }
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

QString SessionPersistenceManager::keepEarlier(const QString &path, const QString &until) const
{
    if (QFileInfo(path).fileName().contains(kEarlierInfix))
        return path;
    QString aside = path + kEarlierInfix + m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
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

std::optional<QDateTime> SessionPersistenceManager::foundTime(const QString &fileName)
{
    const qsizetype at = fileName.indexOf(kEarlierInfix);
    if (at < 0)
        return std::nullopt;
    const QString stamp = fileName.mid(at + kEarlierInfix.size(), 15);
    const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(stamp.mid(9), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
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
            keepEarlier(path, QStringLiteral("until the session key can be had"));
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
        addWaiting(owner, session);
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
                kept << keepEarlier(path, QStringLiteral("until its session is saved"));
                m_checkpointsRecovered.insert(kept.back());
            }
            {
                std::lock_guard lock(m_waitingMutex);
                m_recoveredCheckpoints.insert(session.id, kept);
            }
            log::print(QStringLiteral("⚠️ [Persistence] Recovered session ") + uuidString(session.id) +
                       QStringLiteral(" from checkpoint; its checkpoint is kept until it is saved"));
        }
        recovered.push_back(session);
    }
    return recovered;
}

// --- Local owner and migrations --------------------------------------------------------------

void SessionPersistenceManager::adoptLocalSessions(const QString &owner)
{
    Content local = readSessionFile(kLocalOwner, true);
    std::vector<FocusSession> localSessions = std::move(local.sessions);
    for (FocusSession &waiting : waitingOf(kLocalOwner)) {
        if (!containsId(localSessions, waiting.id))
            localSessions.push_back(std::move(waiting));
    }
    if (local.state == FileState::unavailable) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Local sessions cannot be read; they stay where they are"));
    } else if (!localSessions.empty()) {
        Content mine = readSessionFile(owner, false);
        if (mine.state == FileState::unavailable) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Local sessions kept: the user's file cannot be read"));
        } else if (writeSessionFile(owner, mine, {}, localSessions)) {
            QFile::remove(sessionFilePath(kLocalOwner));
            removeWaiting(kLocalOwner, idsOf(localSessions));
            TAMLO_DEBUG(QStringLiteral("[Persistence] Adopted ") + QString::number(localSessions.size()) +
                        QStringLiteral(" local sessions for user ") + ownerForLog(owner));
        }
    }
    // A session that started while nobody was signed in goes on under this user.
    // The user's own checkpoint is still there only when it could not be recovered
    // (keyring unavailable); it is kept.
    for (const QString &name : {kCheckpointFileName, kPendingCheckpointFileName}) {
        const QString from = ownerFolderPath(kLocalOwner) + u'/' + name;
        const QString to = ownerFolderPath(owner) + u'/' + name;
        if (entryExists(from) && !entryExists(to) && ensureOwnerFolder(owner) &&
            ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
            if (m_checkpointsThisLaunch.erase(from) > 0)
                m_checkpointsThisLaunch.insert(to);
            if (m_checkpointOwners.erase(kLocalOwner) > 0)
                m_checkpointOwners.insert(owner);
            std::lock_guard lock(m_waitingMutex);
            if (const QDateTime start = m_checkpointStarts.take(kLocalOwner); start.isValid())
                m_checkpointStarts.insert(owner, start);
        }
    }
}

void SessionPersistenceManager::migrateToPerUserStorage(const QString &user)
{
    if (m_defaults.boolValue(kPerUserMigrationKey))
        return;
    makePrivateDirectory(m_productFolder);
    const QString legacy = m_productFolder + u'/' + kFileName;
    if (!QFileInfo::exists(legacy)) {
        m_defaults.setBool(kPerUserMigrationKey, true);
        return;
    }
    if (!ensureOwnerFolder(user)) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to create user directory: ") + ownerFolderPath(user));
        return;
    }
    const QString target = sessionFilePath(user);
    if (!QFile::rename(legacy, target)) {
        QFile source(legacy);
        if (!source.copy(target) || !QFile::remove(legacy)) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Migration copy also failed: ") + source.errorString());
            return;
        }
    }
    const QString legacyCheckpoint = m_productFolder + u'/' + kCheckpointFileName;
    if (QFileInfo::exists(legacyCheckpoint))
        QFile::rename(legacyCheckpoint, checkpointFilePath(user));
    m_defaults.setBool(kPerUserMigrationKey, true);
    TAMLO_DEBUG(QStringLiteral("[Persistence] Per-user migration complete for user ") + ownerForLog(user));
}

void SessionPersistenceManager::migrateFileProtection()
{
    if (m_defaults.boolValue(kFileProtectionMigrationKey))
        return;
    if (m_encryptionService.protectDirectory(m_productFolder).success)
        m_defaults.setBool(kFileProtectionMigrationKey, true);
}

} // namespace tamlo

#include "moc_SessionPersistenceManager.cpp"
