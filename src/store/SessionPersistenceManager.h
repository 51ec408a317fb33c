#pragma once

#include "engine/FocusSession.h"
#include "engine/SessionPersistenceManagerInterface.h"
#include "store/DataFolder.h"
#include "store/EncryptionService.h"
#include "store/FileVaultValidator.h"
#include "store/PendingKeyPairs.h"
#include "store/SessionCheckpoint.h"
#include "store/SessionCrypto.h"
#include "store/SessionMerge.h"
#include "store/SessionWindow.h"
#include "store/WaitingSessions.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace tamlo {

class Clock;
class NotificationCenter;
class SecretStore;
class SerialQueue;
class SessionSyncInterface;
class UserDefaults;

// The session file as the implementation reads and writes it (SessionStoreParts.h).
namespace sessionstore {
enum class DataRead;
struct Content;
struct Written;
struct CachedIndex;
} // namespace sessionstore

// The only reader and writer of the session files. Each owner has a folder under
// "<product folder>/Users": a signed-in person's canonical upper-case UUID, or
// "local" for the sessions that end while nobody is signed in. A folder holds the
// sealed "sessions.json" (the owner's sessions of the last 65 days) and the sealed
// "session_checkpoint.json" (the running session's snapshot).
//
// Threading: every operation on the files runs on one serial worker thread, in
// request order, for the owner who was active when it was requested. Nothing on the
// main thread waits for the worker: a change of user takes effect at once for the
// callers (activeUserId, authEpoch, the owner of every later request) and its file
// work is queued; reads and merges hand their results to the main thread. The few
// operations that wait (loadSessions without a completion, mergeSessions without a
// completion, the checkpoint read and clear, flush) are for tests and tools. Callers
// hand over changes (append, replace by id, mark synced, merge), never whole lists,
// and each change is applied to the file as it is at that moment, so no session
// saved in between is lost.
//
// Sessions that cannot reach their file wait: in memory (included in loads), and,
// when the session key cannot be had, sealed in "sessions.pending" with a key pair
// whose private half is sealed with the session key (SealedBox), so nothing is
// written in the clear; the pending file joins the history once the key is had, in
// this launch or a later one. The running session's checkpoint waits the same way in
// "session_checkpoint.pending"; a crashed run's checkpoint that a later start cannot
// open without the key is kept aside for it (kEarlierInfix). Before the session key
// has ever been had on this computer (the first start with a locked keyring, or a
// home from before anything was sealed for later) there is no such pair yet: an
// interim pair then seals what waits, its private half kept owner-only in the
// owner-only product folder (as the key file of a desktop without a keyring is).
// Once the session key is had, what it sealed joins the history, what still waits is
// sealed again to the regular pair, and the interim pair is wiped. An interim pair
// whose file's mode was widened (a copy of the data folder) still opens what was
// sealed to it, but nothing new is sealed to it (PendingKeyPairs::interim).
//
// The data folder holds only what the store wrote. A link in the place of one of
// its files is never followed and nothing is read past what its file can hold (the
// kMax…Bytes below): such a file is set aside as a damaged one is, and said.
//
// The implementation is split by part: SessionPersistenceManager.cpp (paths and the
// active owner), …Key.cpp (the key and what waits for it), …File.cpp (reading and
// writing the session file), …Sessions.cpp (the session operations and the flushes),
// …Uploads.cpp (uploads and save outcomes), …Checkpoint.cpp and …Migrations.cpp (the
// local owner and the one-time migrations); the parts share SessionStoreParts.h.
class SessionPersistenceManager : public QObject
{
    Q_OBJECT
public:
    using SaveResult = SessionPersistenceManagerInterface::SaveResult;
    using SaveOutcome = SessionPersistenceManagerInterface::SaveOutcome;

    static const QString kLocalOwner;                // "local"
    static const QString kFileName;                  // "sessions.json"
    static const QString kCheckpointFileName;        // "session_checkpoint.json"
    static const QString kPendingFileName;           // "sessions.pending"
    static const QString kPendingCheckpointFileName; // "session_checkpoint.pending"
    static const QString kPendingKeyFileName;        // ".pending_key", in the product folder
    static const QString kInterimKeyFileName;        // ".pending_key.interim", in the product folder
    static const QString kUnreadableFileName;        // "sessions.json.unreadable"
    // An earlier run's checkpoint that cannot be opened without the session key (the
    // keyring locked when the next start finds it), or whose session cannot be written
    // yet, is renamed "<name>.earlier-<UTC time it was found>", so that the checkpoints
    // of the runs that follow neither replace it nor take it away; once the key is had
    // (or at a start that can write it) it becomes a session, its age judged as of the
    // time in its name.
    static const QString kEarlierInfix;               // ".earlier-"
    static const QString kPerUserMigrationKey;        // "com.tamlo.peruser.migration.completed"
    static const QString kFileProtectionMigrationKey; // "com.tamlo.encryption.migration.completed"
    // A sessions or checkpoint file that the key does not open, or that does not
    // decode, is renamed "<name>.damaged-<UTC time>" (owner-only) and a new one
    // started; this many of each are kept, the oldest go.
    static constexpr int kDamagedFilesKept = DataFolder::kDamagedFilesKept;
    // What a file may hold: many times what 65 days of sessions, or one checkpoint,
    // take.
    static constexpr qint64 kMaxSessionsFileBytes = qint64(64) << 20; // sessions.json and its side file
    static constexpr qint64 kMaxPendingFileBytes = qint64(64) << 20;  // sessions.pending
    static constexpr qint64 kMaxCheckpointFileBytes = qint64(4) << 20;
    // The window never removes a session because of a clock that is more than this
    // ahead of the newest session the history held when this launch first read it:
    // it counts from that session then.
    static constexpr std::chrono::hours kClockLead{24};

    struct Services
    {
        SecretStore &secrets; // the key that seals the files
        const Clock &clock;
        UserDefaults &defaults;                 // the one-time migration marks
        NotificationCenter &notificationCenter; // where kSessionSaved is posted
    };

    // productFolder: the program's folder (Locations::productFolderPath()). Evaluates
    // the disk-encryption status once and runs the one-time file-protection pass.
    SessionPersistenceManager(Services services, QString productFolder, QObject *parent = nullptr);
    // Runs the writes still queued, then stops the worker (see stopWithin).
    ~SessionPersistenceManager() override;

    // The upload and sign-in check of saveAndSyncSession; without one, sessions are
    // saved and never uploaded. Not owned; main thread.
    void setSyncService(SessionSyncInterface *sync);

    // --- The active user -------------------------------------------------------

    // Makes the user active and advances the epoch at once, also when the same user is
    // set again; the requests made before run for the previous owner. userId must be a
    // UUID (either case); any other text leaves nobody active. Then, queued: the first
    // time an owner becomes active in this launch its checkpoint is recovered, and the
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

    // The current owner's sessions of the 65-day window, in file order, with those
    // still waiting to be written. Never fails: any problem gives what could be read.
    // Waits for the worker.
    std::vector<FocusSession> loadSessions();
    // Without waiting: the same list handed to completion on the main thread, unless
    // context is gone by then.
    void loadSessions(QObject *context, std::function<void(std::vector<FocusSession>)> completion);
    // Without waiting: loadSessions, then recoverSessionFromCheckpoint, run in turn
    // on the worker; completion gets both on the main thread, unless context is gone
    // by then. The first load at start-up, which may wait long for the keyring.
    void loadHistory(QObject *context,
                     std::function<void(std::vector<FocusSession>, std::optional<FocusSession>)> completion);

    // Without waiting: every session the current owner keeps on this computer (the
    // list loadSessions gives), for the data export, handed to completion on the main
    // thread unless context is gone by then; nothing, with why, when some of them
    // cannot be read now (the key cannot be had, the file cannot be read): an export
    // without them would pass for all of them.
    void exportSessions(QObject *context,
                        std::function<void(std::optional<std::vector<FocusSession>>, QString problem)> completion);

    // A session has ended: appends it to the current owner's file, then, on the main
    // thread, tells outcome what became of it, uploads it when someone is signed in,
    // posts kSessionSaved (unless isRecovered) and marks it synced after a direct
    // upload. Returns at once. Once the running session is in its file, its
    // checkpoints are deleted from every folder they were written to in this launch;
    // until then they stay for recovery.
    void saveAndSyncSession(const FocusSession &session, bool isRecovered, SaveOutcome outcome = {});
    // A saved session's upload has not ended yet (its write, its sign-in check, its
    // upload or its kSessionSaved). Main thread; termination waits for it.
    bool hasUploadsInFlight() const { return m_uploadsInFlight > 0; }
    // The program ends: uploads still on their way go to the upload queue.
    void queueUnfinishedUploads();

    // Queued changes of the current owner's file. A session that cannot be written
    // (no key, a full disk) is said on standard output, kept waiting (see above),
    // included in loads and written with the next write that succeeds.
    void appendSession(const FocusSession &session);
    // Replaces the first session with the same identifier; nothing when there is none.
    void replaceSession(const FocusSession &session);
    // Gives the sessions with these identifiers the sync date.
    void markSynced(const QSet<QUuid> &ids, const QDateTime &syncedAt);

    // Merges sessions fetched from the backend into the current owner's file and
    // returns the merged list (window applied, newest first), which is also what the
    // file then holds. epoch: authEpoch() read before the fetch; nothing when the user
    // changed since (the fetch was for someone else). When the file cannot be read
    // (no key) the list is returned but nothing is written. Waits for the worker.
    std::optional<std::vector<FocusSession>> mergeSessions(const std::vector<FocusSession> &cloud, MergePolicy policy,
                                                           qint64 epoch);
    // Without waiting: the same, handed to completion on the main thread unless context
    // is gone; nothing also when the user changed before it is handed over.
    void mergeSessions(std::vector<FocusSession> cloud, MergePolicy policy, qint64 epoch, QObject *context,
                       std::function<void(std::optional<std::vector<FocusSession>>)> completion);

    // Waits until every write requested so far has run, trying again what waits. True
    // when every session is in its file.
    bool flush();

    // What a bounded flush found (termination and power-off).
    struct FlushReport
    {
        bool finished = false; // everything requested so far ran within the limit
        int unsaved = 0;       // sessions in no file and sealed nowhere: they end with the program
        int keptSealed = 0;    // sessions sealed in a pending file, waiting for the key
        QString problem;       // why not: what the worker is busy with, or the last failure
        int inCheckpoint = 0;  // of the unsaved, those whose own checkpoint is on disk for the next start
        bool allSaved() const { return finished && unsaved == 0 && keptSealed == 0; }
    };
    // The same, waiting at most limit. When the worker does not finish in time (a
    // keyring that prompts, a file that does not answer), the sessions it has not
    // written yet are sealed into their pending files from here, so that they are
    // not lost with the program.
    FlushReport flush(std::chrono::milliseconds limit);

    // The program ends (termination): there is no next save in this run. A keyring
    // that has not given the key in this run is not asked again (SessionCrypto::endOfRun),
    // so what needs it is sealed for later at once; and once the termination's bounded
    // flush has tried for the last time, each session still in no file is said to stay
    // in its checkpoint for the next start or to be lost, instead of waiting for a next
    // save. Main thread, before the last sessions are handed over.
    void prepareForTermination();

    // Lets the worker run what is queued and stop, waiting at most limit. False when it
    // is still busy: the object must then not be destroyed (it is left to the end of
    // the process) and nothing may be queued any more.
    bool stopWithin(std::chrono::milliseconds limit);

    // --- Checkpoint ---------------------------------------------------------------

    // Queued write of the current owner's checkpoint.
    void saveCheckpoint(const SessionCheckpoint &checkpoint);
    // The current owner's checkpoint. One that cannot be opened or decoded is moved
    // aside (see kDamagedFilesKept); one that cannot be opened because the keyring is
    // unavailable is left alone. Waits for the worker.
    std::optional<SessionCheckpoint> readCheckpointFile();
    // Deletes the current owner's checkpoint after every checkpoint write already
    // queued, and waits: a finished session leaves no checkpoint behind.
    void clearCheckpoint();
    // Turns the current owner's checkpoint into a saved and uploaded session, once per
    // launch and owner (a change of user does it for an owner that becomes active for
    // the first time). Nothing when there is none, when it is too old or too short,
    // or when this owner's checkpoint was already handled. Waits for the worker.
    std::optional<FocusSession> recoverSessionFromCheckpoint();

    // --- For tests and tools ----------------------------------------------------------

    SessionCrypto &crypto() { return m_crypto; }
    QString ownerFolderPath(const QString &owner) const;

private:
    using Content = sessionstore::Content;
    using Written = sessionstore::Written;
    using DataRead = sessionstore::DataRead;

    // --- Paths and the active owner (SessionPersistenceManager.cpp) ---
    QString sessionFilePath(const QString &owner) const;
    QString checkpointFilePath(const QString &owner) const;
    QString pendingFilePath(const QString &owner) const;
    QString pendingCheckpointFilePath(const QString &owner) const;
    bool ensureOwnerFolder(const QString &owner) const;
    bool hasSealedData() const;
    // DataFolder::moveAside, now.
    void moveAside(const QString &path, const QString &why = QStringLiteral("could not be read"),
                   bool newOneStarted = true) const;
    // Any thread.
    DataRead readDataFile(const QString &path, qint64 limit, QByteArray *bytes, QString *error);
    void changeUserStep(const std::optional<QString> &userId, const QString &owner);
    void setActivity(const QString &activity);
    void setProblem(const QString &problem);
    // Whether the caller runs on the worker; any thread.
    bool onWorker() const { return std::this_thread::get_id() == m_worker; }

    // --- The key and what waits for it (…Key.cpp; worker thread unless said) ---
    // The session key, asked for afresh; the first time it is had (again), what waited
    // for it joins the history.
    std::optional<QByteArray> workerKey();
    // The private keys that may open what waits: the regular pair's (when key opens
    // it) and the interim pair's.
    std::vector<QByteArray> openingKeys(const std::optional<QByteArray> &key);
    void joinPendingFiles(const QByteArray &key);
    // What the interim pair sealed and still waits is sealed to the regular pair, and
    // the interim pair is wiped.
    void retireInterimKey();
    // Any thread.
    bool appendToPendingFile(const QString &owner, const std::vector<FocusSession> &sessions, QString *error);
    SaveResult sealForLater(const QString &owner, const std::vector<FocusSession> &sessions);
    void retryWaiting();

    // --- The session file (…File.cpp; worker thread) ---
    Content readSessionFile(const QString &owner, bool decode);
    // key: the one the file was opened with, which seals the side file too.
    void setAsideUnreadable(const QString &owner, Content &content, const std::optional<QByteArray> &key);
    std::optional<Written> writeSessionFile(const QString &owner, const Content &base,
                                            const QHash<size_t, QByteArray> &replaced,
                                            const std::vector<FocusSession> &appended);
    bool writeSessions(const QString &owner, const std::vector<FocusSession> &sessions, const Content &base,
                       const std::vector<qsizetype> &origin);
    // readable: whether everything kept for the owner could be read.
    std::vector<FocusSession> loadStep(const QString &owner, bool *readable = nullptr);
    SaveResult appendStep(const QString &owner, const std::vector<FocusSession> &sessions, bool printLines);

    // --- Sessions (…Sessions.cpp) ---
    std::optional<std::vector<FocusSession>> mergeStep(const QString &owner, std::vector<FocusSession> cloud,
                                                       MergePolicy policy);
    void markSyncedOrReplace(const QString &owner, const QSet<QUuid> &ids, const QDateTime &syncedAt,
                             const std::optional<FocusSession> &replacement);
    // The termination's last word on each session in no file (worker thread).
    void sayWhatTheQuitLeaves();

    // --- Uploads and outcomes (…Uploads.cpp; main thread) ---
    void startUpload(const FocusSession &session, bool isRecovered);
    void postToMain(std::function<void()> work);
    void deliverOutcomes();
    void tell(SaveOutcome outcome, SaveResult result, const QString &problem);

    // --- The checkpoint (…Checkpoint.cpp; worker thread) ---
    void writeCheckpointFile(const QString &owner, const SessionCheckpoint &checkpoint);
    void clearCheckpointStep(const QString &owner);
    std::optional<SessionCheckpoint> readCheckpointStep(const QString &owner, bool *unavailable);
    // A checkpoint file's bytes; nothing when there are none to read (a read that
    // fails is said and leaves the file for later).
    std::optional<QByteArray> readCheckpointBytes(const QString &path);
    // A checkpoint sealed with the session key; one it does not open, or that does not
    // decode, is set aside as damaged.
    std::optional<SessionCheckpoint> readSealedCheckpoint(const QString &path, const QByteArray &key);
    // A checkpoint sealed for later. waitForKey: the session key is not had, so the
    // regular pair cannot open it; one that no key at hand opens is then left for later
    // (true is given back) rather than set aside.
    std::optional<SessionCheckpoint> readPendingCheckpoint(const QString &path, const std::vector<QByteArray> &keys,
                                                           bool *waitForKey);
    // Every checkpoint earlier runs left for the owner that can be opened now becomes a
    // session (in start order); those that need the key wait for it, kept aside.
    std::vector<FocusSession> recoverStep(const QString &owner);
    // The owner's checkpoint files of earlier launches (see kEarlierInfix), not yet
    // turned into sessions in this one.
    QStringList earlierCheckpointFiles(const QString &owner) const;

    // --- The local owner and migrations (…Migrations.cpp) ---
    void adoptLocalSessions(const QString &owner);     // worker thread
    void migrateToPerUserStorage(const QString &user); // worker thread
    void migrateFileProtection();                      // construction

    SecretStore &m_secrets;
    const Clock &m_clock;
    UserDefaults &m_defaults;
    NotificationCenter &m_notificationCenter;
    const QString m_productFolder;
    SessionCrypto m_crypto;
    PendingKeyPairs m_keyPairs;
    EncryptionService m_encryptionService;
    FileVaultValidator m_fileVaultValidator;
    SessionSyncInterface *m_sync = nullptr;
    int m_uploadsInFlight = 0; // main thread
    std::atomic<bool> m_terminating{false};

    mutable QMutex m_userMutex;
    std::optional<QString> m_activeUserId; // guarded by m_userMutex
    std::atomic<qint64> m_authEpoch{0};

    // Worker thread only: owners whose checkpoints this launch has handled, folders the
    // running session's checkpoints went to, checkpoints this launch sealed for later,
    // and whether the waiting files have been joined since the key was had.
    std::set<QString> m_recoveredOwners;
    std::set<QString> m_recoveryDeferred; // owners whose recovery waits for the key
    std::set<QString> m_checkpointOwners;
    std::set<QString> m_checkpointsThisLaunch;
    std::set<QString> m_checkpointsRecovered; // earlier runs' checkpoint files made sessions here
    bool m_pendingJoined = false;
    bool m_keyHad = false; // whether the last ask for the session key gave it
    std::unique_ptr<sessionstore::CachedIndex> m_index;
    SessionWindow m_window;

    // Sessions not in their file yet; shared with the main thread, which seals them
    // when the worker does not finish in time.
    WaitingSessions m_waiting;
    // One writer of the pending files at a time (the worker, or the main thread at quit).
    std::timed_mutex m_pendingFileMutex;

    // What the worker is busy with, and why the last save did not reach its file.
    mutable std::mutex m_statusMutex;
    QString m_activity;
    QString m_problem;

    // Save outcomes known on the worker, told on the main thread.
    std::mutex m_outcomeMutex;
    std::vector<std::function<void()>> m_outcomes;

    std::unique_ptr<SerialQueue> m_queue; // stopped first
    std::thread::id m_worker;             // m_queue's thread, also while it stops
};

} // namespace tamlo
