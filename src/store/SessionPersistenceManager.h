#pragma once

#include "engine/FocusSession.h"
#include "store/EncryptionService.h"
#include "store/FileVaultValidator.h"
#include "store/SessionCheckpoint.h"
#include "store/SessionCrypto.h"
#include "store/SessionMerge.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tamlo {

class Clock;
class NotificationCenter;
class SecretStore;
class SerialQueue;
class SessionSyncInterface;
class UserDefaults;

// The only reader and writer of the session files. Each owner has a folder under
// "<product folder>/Users": a signed-in person's canonical upper-case UUID, or
// "local" for the sessions that end while nobody is signed in. A folder holds the
// sealed "sessions.json" (the owner's sessions of the last 65 days) and the sealed
// "session_checkpoint.json" (the running session's snapshot).
//
// Threading: every operation on the files and every change of user runs on one
// serial worker thread, in request order. Operations that return something (loads,
// merges, user changes, checkpoint read and clear, flush) wait for their turn, so
// they see every write requested before them; the rest return at once. Callers
// hand over changes (append, replace by id, merge), never whole lists, and each
// change is applied to the file as it is at that moment, so no session saved in
// between is lost. Work for the main thread (prints of the upload, the upload, the
// saved-session notification) is posted back to it.
//
// authEpoch counts changes of the active user. A queued write remembers the epoch
// of its request and is dropped when the user changed before it ran.
class SessionPersistenceManager : public QObject
{
    Q_OBJECT
public:
    static const QString kLocalOwner;                 // "local"
    static const QString kFileName;                   // "sessions.json"
    static const QString kCheckpointFileName;         // "session_checkpoint.json"
    static const QString kPerUserMigrationKey;        // "com.tamlo.peruser.migration.completed"
    static const QString kFileProtectionMigrationKey; // "com.tamlo.encryption.migration.completed"
    // A sessions or checkpoint file that the key does not open, or that does not
    // decode, is renamed "<name>.damaged-<UTC time>" (owner-only) and a new one
    // started; this many of each are kept, the oldest go.
    static constexpr int kDamagedFilesKept = 3;

    struct Services
    {
        SecretStore &secrets; // the key that seals the files
        const Clock &clock;
        UserDefaults &defaults; // the one-time migration marks
        // Where kSessionSaved is posted; the default centre when null.
        NotificationCenter *notificationCenter = nullptr;
    };

    // productFolder: the program's folder (Locations::productFolderPath()). Evaluates
    // the disk-encryption status once and runs the one-time file-protection pass.
    SessionPersistenceManager(Services services, QString productFolder, QObject *parent = nullptr);
    // Runs the writes still queued, then stops the worker.
    ~SessionPersistenceManager() override;

    // The upload and sign-in check of saveAndSyncSession; without one, sessions are
    // saved and never uploaded. Not owned; main thread.
    void setSyncService(SessionSyncInterface *sync);

    // --- The active user -------------------------------------------------------

    // Makes the user active and advances the epoch, after every write already queued
    // (the caller waits). Also when the same user is set again. userId must be a UUID
    // (either case); any other text leaves nobody active. The first time an owner
    // becomes active in this launch its checkpoint is recovered; then the
    // sessions kept for the local owner are adopted into this user's file (merged by
    // identifier; they carry no sync date, so the sync uploads them as unsynced).
    void setActiveUser(const QString &userId);
    // Nobody is active (the local owner's folder is used); advances the epoch.
    void clearActiveUser();

    // Safe from any thread.
    std::optional<QString> activeUserId() const;
    qint64 authEpoch() const;
    // The active user's identifier, or kLocalOwner.
    QString currentOwner() const;

    // --- Sessions -----------------------------------------------------------------

    // The current owner's sessions of the 65-day window, in file order. Never fails:
    // any problem gives what could be read (an empty list). Waits for queued writes.
    std::vector<FocusSession> loadSessions();
    // Without waiting: the same list, read on the worker and handed to completion on
    // the main thread, unless context is gone by then. A change of person may have to
    // wait for the keyring to give that person's key.
    void loadSessions(QObject *context, std::function<void(std::vector<FocusSession>)> completion);
    // Without waiting: loadSessions, then recoverSessionFromCheckpoint, run in turn
    // on the worker; completion gets both on the main thread, unless context is gone
    // by then. The first load at start-up, which may wait long for the keyring.
    void loadHistory(QObject *context,
                     std::function<void(std::vector<FocusSession>, std::optional<FocusSession>)> completion);

    // A session has ended: appends it to the current owner's file, then, on the main
    // thread, uploads it when someone is signed in, posts kSessionSaved (unless
    // isRecovered) and marks it synced after a direct upload. Returns at once. Once the
    // running session is in its file, its checkpoints are deleted from every folder
    // they were written to in this launch; until then they stay for recovery.
    void saveAndSyncSession(const FocusSession &session, bool isRecovered);
    // A saved session's upload has not ended yet (its write, its sign-in check, its
    // upload or its kSessionSaved). Main thread; termination waits for it.
    bool hasUploadsInFlight() const { return m_uploadsInFlight > 0; }
    // The program ends: uploads still on their way go to the upload queue.
    void queueUnfinishedUploads();

    // Queued changes of the current owner's file, dropped when the user changes first.
    // A session that cannot be written (no key, a folder that cannot be written) is
    // said on standard output, kept in memory, included in loads and written with
    // the next write that succeeds.
    void appendSession(const FocusSession &session);
    // Replaces the first session with the same identifier; nothing when there is none.
    void replaceSession(const FocusSession &session);

    // Merges sessions fetched from the backend into the current owner's file, waits,
    // and returns the merged list (window applied, newest first), which is also what
    // the file then holds. epoch: authEpoch() read before the fetch; nothing when the
    // user changed since (the fetch was for someone else). When the keyring cannot be
    // read the list is returned but nothing is written.
    std::optional<std::vector<FocusSession>> mergeSessions(const std::vector<FocusSession> &cloud, MergePolicy policy,
                                                           qint64 epoch);

    // Waits until every write requested so far has run. True when no session waits
    // in memory to be written (see appendSession).
    bool flush();
    // The same, waiting at most limit (termination and power-off: a keyring that
    // prompts must not hold the program); nothing when the writes have not run by
    // then, in which case they go on in the background.
    std::optional<bool> flush(std::chrono::milliseconds limit);

    // --- Checkpoint ---------------------------------------------------------------

    // Queued, epoch-guarded write of the current owner's checkpoint.
    void saveCheckpoint(const SessionCheckpoint &checkpoint);
    // The current owner's checkpoint. One that cannot be opened or decoded is moved
    // aside (see kDamagedFilesKept); one that cannot be opened because the keyring is
    // unavailable is left alone.
    std::optional<SessionCheckpoint> readCheckpointFile();
    // Deletes the current owner's checkpoint after every checkpoint write already
    // queued, and waits: a finished session leaves no checkpoint behind.
    void clearCheckpoint();
    // Turns the current owner's checkpoint into a saved and uploaded session, once per
    // launch and owner (setActiveUser and clearActiveUser do it for an owner that
    // becomes active for the first time). Nothing when there is none, when it is too
    // old or too short, or when this owner's checkpoint was already handled.
    std::optional<FocusSession> recoverSessionFromCheckpoint();

    // --- For tests and tools ----------------------------------------------------------

    SessionCrypto &crypto() { return m_crypto; }
    QString ownerFolderPath(const QString &owner) const;

private:
    enum class FileState { missing, ok, unavailable, damaged };
    struct LoadedFile
    {
        FileState state = FileState::missing;
        std::vector<FocusSession> sessions;
        bool wasPlain = false;
    };
    enum class CheckpointState { missing, ok, unavailable, damaged };

    // Which file on disk a cached decoding belongs to; every write of ours replaces
    // the file (a new inode), any other change shows in size or times.
    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    // The last session file read or written, decoded, with each session's encoded
    // form once known: a change re-encodes only the sessions that changed.
    struct CachedFile
    {
        QString path;
        FileIdentity identity;
        std::vector<FocusSession> sessions;
        std::vector<QByteArray> encoded; // same order; empty when not known yet
    };
    static std::optional<FileIdentity> identityOf(const QString &path);

    // Worker thread only.
    LoadedFile readSessionFile(const QString &owner);
    bool writeSessionFile(const QString &owner, std::vector<FocusSession> sessions);
    std::vector<FocusSession> withPending(const QString &owner, std::vector<FocusSession> sessions) const;
    std::vector<FocusSession> loadStep(const QString &owner);
    bool appendStep(const QString &owner, const FocusSession &session);
    bool isStale(qint64 epoch) const;
    void changeUserStep(const std::optional<QString> &userId);
    std::optional<FocusSession> recoverStep(const QString &owner);
    void adoptLocalSessions(const QString &owner);
    void migrateToPerUserStorage();
    std::pair<CheckpointState, std::optional<SessionCheckpoint>> readCheckpointStep(const QString &owner);
    void writeCheckpointFile(const QString &owner, const SessionCheckpoint &checkpoint);
    void clearCheckpointStep(const QString &owner);

    // Main thread.
    void migrateFileProtection();
    void startUpload(const FocusSession &session, bool isRecovered);
    void postToMain(std::function<void()> work);

    bool hasSealedData() const;
    void moveAside(const QString &path) const;
    QString sessionFilePath(const QString &owner) const;
    QString checkpointFilePath(const QString &owner) const;
    bool ensureOwnerFolder(const QString &owner) const;
    QDateTime cutoff() const;

    SecretStore &m_secrets;
    const Clock &m_clock;
    UserDefaults &m_defaults;
    NotificationCenter &m_notificationCenter;
    const QString m_productFolder;
    SessionCrypto m_crypto;
    EncryptionService m_encryptionService;
    FileVaultValidator m_fileVaultValidator;
    SessionSyncInterface *m_sync = nullptr;
    int m_uploadsInFlight = 0; // main thread

    mutable QMutex m_userMutex;
    std::optional<QString> m_activeUserId; // guarded by m_userMutex
    std::atomic<qint64> m_authEpoch{0};

    // Worker thread only: owners whose checkpoint this launch has handled, and
    // sessions that could not be written yet (keyring unavailable), per owner.
    std::set<QString> m_recoveredOwners;
    std::set<QString> m_checkpointOwners; // folders the running session's checkpoints went to
    QHash<QString, std::vector<FocusSession>> m_pending;
    std::optional<CachedFile> m_cache;

    std::unique_ptr<SerialQueue> m_queue; // last: stopped first
};

} // namespace tamlo
