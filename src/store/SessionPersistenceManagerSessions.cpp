// The session operations: loads, appends, replacements and merges of the current
// owner's file, queued on the worker, and the flushes that wait for them.
#include "store/SessionPersistenceManager.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Uuid.h"
#include "store/SerialQueue.h"
#include "store/SessionStoreParts.h"
#include "store/SessionSyncInterface.h"

#include <QPointer>

#include <future>
#include <limits>

namespace tamlo {

using namespace sessionstore;

// Blocks the caller until the worker has run loadStep; the owner is taken on the calling thread
// before the task is queued.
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
    // The owner is captured at call time, so a sign-in change after the call does not redirect the
    // load. The QPointer makes the completion skip when the context object is destroyed before the
    // main thread runs it.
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
            // An unreadable file yields no list at all rather than an empty one. The problem comes
            // from m_problem when the key was had, and otherwise from the crypto side's last
            // problem; both are read under m_statusMutex.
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
            // Recovery runs at most once per owner, as tracked by m_recoveredOwners.
            if (!m_recoveredOwners.contains(owner))
                recovered = recoverStep(owner);
            setActivity({});
            postToMain([this, receiver, completion, sessions = std::move(sessions), recovered]() mutable {
                // Uploads of recovered sessions start even when the receiver is gone.
                for (const FocusSession &session : recovered)
                    startUpload(session, true);
                if (!receiver)
                    return;
                // The last run's session is handed over as the recovered one; those of
                // runs before it, kept while they waited for the key, are history.
                std::optional<FocusSession> last;
                // Example: recovered [A, B] gives last = B, and A is appended to the history list.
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
    // The session is registered as waiting before the task is queued, so a flush that runs first
    // still sees it. m_uploadsInFlight is raised here and lowered on every path of startUpload.
    m_waiting.add(owner, session);
    ++m_uploadsInFlight;
    m_queue->async([this, owner, session, isRecovered, outcome = std::move(outcome)] {
        const SaveResult result = appendStep(owner, {session}, true);
        // The running session ended: once it is safe (in its file, or sealed for
        // later), its checkpoints go from every folder they were written to (a change
        // of person may lie between), so none comes back as a second record.
        if (result != SaveResult::notSaved && !isRecovered) {
            // std::exchange empties the set, so the checkpoints of each folder are cleared once.
            for (const QString &folder : std::exchange(m_checkpointOwners, {}))
                clearCheckpointStep(folder);
        }
        QString problem;
        {
            std::lock_guard lock(m_statusMutex);
            problem = m_problem;
        }
        setActivity({});
        // The outcome is queued for the main thread through tell, and then the upload is posted.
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
    m_waiting.add(owner, session);
    m_queue->async([this, owner, session] {
        appendStep(owner, {session}, true);
        setActivity({});
    });
}

void SessionPersistenceManager::replaceSession(const FocusSession &session)
{
    // Empty ids with a replacement value select the replace branch of the shared step.
    markSyncedOrReplace(currentOwner(), {}, {}, session);
}

void SessionPersistenceManager::markSynced(const QSet<QUuid> &ids, const QDateTime &syncedAt)
{
    // An empty set queues nothing.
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
        m_waiting.change(owner, change, replacement.has_value());
        Content content = readSessionFile(owner, false);
        // Only a file in the ok state is rewritten; any other state leaves it untouched.
        if (content.state != FileState::ok) {
            setActivity({});
            return;
        }
        QHash<size_t, QByteArray> replaced;
        QSet<QUuid> done;
        // Unreadable records are skipped, and so are ids already changed, so only the first record
        // of a duplicated id is changed. A replacement stops after its first match.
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
                // A record that does not decode is left as it was.
                continue;
            }
            if (replacement)
                break;
        }
        // replaced maps record index to new bytes; the file is written only when at least one
        // record changed.
        if (!replaced.isEmpty())
            writeSessionFile(owner, content, replaced, {});
        setActivity({});
    });
}

std::optional<std::vector<FocusSession>>
SessionPersistenceManager::mergeStep(const QString &owner, std::vector<FocusSession> cloud, MergePolicy policy)
{
    // latest is taken over the file's sessions only, before the waiting ones are added; with an
    // empty file it stays at qint64's minimum.
    Content content = readSessionFile(owner, true);
    std::vector<FocusSession> local = std::move(content.sessions);
    qint64 latest = std::numeric_limits<qint64>::min();
    for (const FocusSession &session : local)
        latest = std::max(latest, latestMsOf(session));
    for (FocusSession &waiting : m_waiting.of(owner)) {
        if (!containsId(local, waiting.id))
            local.push_back(std::move(waiting));
    }
    // The window's "now" is the one the file's own rule gives (see SessionWindow).
    std::vector<qsizetype> origin;
    std::vector<FocusSession> merged =
        takeMergedSessions(std::move(local), std::move(cloud), m_window.reference(owner, latest), policy, &origin);
    // An unavailable file is not written, yet the merged list is still returned.
    if (content.state != FileState::unavailable)
        writeSessions(owner, merged, content, origin);
    setActivity({});
    return merged;
}

std::optional<std::vector<FocusSession>>
SessionPersistenceManager::mergeSessions(const std::vector<FocusSession> &cloud, MergePolicy policy, qint64 epoch)
{
    // A stale epoch returns nothing without queueing any work.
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
    // The epoch is checked twice, before queueing and again when the answer reaches the main
    // thread. A sign-in change while the merge ran therefore yields nothing to the caller, even
    // though the file was written.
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
    // Blocks until the worker retries the waiting sessions, and returns true only when none is
    // left waiting. deliverOutcomes then runs, on the caller's thread, the outcomes queued so far.
    m_queue->sync([&] {
        retryWaiting();
        setActivity({});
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
        // When the wait timed out and the worker reports an activity, that activity is given as
        // the problem instead of m_problem.
        report.problem = report.finished || m_activity.isEmpty() ? m_problem : m_activity;
    }
    if (!report.finished) {
        // The worker is held up: what it has not written is sealed for later from here.
        const QHash<QString, std::vector<FocusSession>> unsealed = m_waiting.unsealed();
        for (auto it = unsealed.cbegin(); it != unsealed.cend(); ++it) {
            QString error;
            if (appendToPendingFile(it.key(), *it, &error)) {
                m_waiting.markSealed(it.key(), idsOf(*it));
            }
        }
    }
    // The report's counts come from the waiting set after any sealing above.
    const WaitingSessions::Tally tally = m_waiting.tally();
    report.keptSealed = tally.sealed;
    report.unsaved = tally.unsaved;
    report.inCheckpoint = tally.inCheckpoint;
    return report;
}

void SessionPersistenceManager::sayWhatTheQuitLeaves()
{
    QString problem;
    {
        std::lock_guard lock(m_statusMutex);
        problem = m_problem;
    }
    const QString why = problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + u')';
    // A sealed one was said when it was sealed.
    for (const WaitingSessions::Unsaved &unsaved : m_waiting.unsaved()) {
        const QString head =
            QStringLiteral("Session ") + uuidString(unsaved.session.id) + QStringLiteral(" not saved") + why;
        log::print(unsaved.inCheckpoint
                       ? QStringLiteral("⚠️ [Persistence] ") + head +
                             QStringLiteral("; it stays in its checkpoint for the next start")
                       : QStringLiteral("❌ [Persistence] ") + head + QStringLiteral("; lost when the program ends"));
    }
}

} // namespace tamlo
