/*
 * Adapts the session store to the interface the focus engine uses. Each override forwards to
 * SessionPersistenceManager, converting the store's std::vector results into QList and the
 * engine's SessionSnapshot into a SessionCheckpoint. Completions are wrapped so that the
 * conversion happens when the store calls back, on whatever context the caller passed. Only a
 * reference is held, so the store must outlive this object.
 */
#include "store/EngineSessionStore.h"

#include "store/SessionPersistenceManager.h"

#include <vector>

namespace tamlo {

EngineSessionStore::EngineSessionStore(SessionPersistenceManager &store)
    : m_store(store)
{}

std::optional<QString> EngineSessionStore::activeUserId() const
{
    return m_store.activeUserId();
}

namespace {

// Moved, not copied: a long history is held once.
QList<FocusSession> toList(std::vector<FocusSession> sessions)
{
    QList<FocusSession> list;
    // Reserving once avoids repeated growth. The vector was taken by value, so its elements can be
    // moved out.
    list.reserve(qsizetype(sessions.size()));
    for (FocusSession &session : sessions)
        list.append(std::move(session));
    return list;
}

} // namespace

void EngineSessionStore::loadSessions(QObject *context, SessionsCompletion completion)
{
    // The completion is moved into the wrapper, and the conversion runs when the store delivers
    // its result.
    m_store.loadSessions(context, [completion = std::move(completion)](std::vector<FocusSession> sessions) {
        completion(toList(std::move(sessions)));
    });
}

qint64 EngineSessionStore::authEpoch() const
{
    return m_store.authEpoch();
}

void EngineSessionStore::mergeCloudSessions(const QList<FocusSession> &cloud, qint64 epoch)
{
    // The cloud list is copied into a vector, merged with the localWins policy, and tagged with
    // the caller's epoch. There is no callback and no final argument.
    m_store.mergeSessions(std::vector<FocusSession>(cloud.cbegin(), cloud.cend()), MergePolicy::localWins, epoch,
                          nullptr, {});
}

void EngineSessionStore::saveAndSyncSession(const FocusSession &session, bool isRecovered, SaveOutcome outcome)
{
    m_store.saveAndSyncSession(session, isRecovered, std::move(outcome));
}

void EngineSessionStore::saveCheckpoint(const SessionSnapshot &snapshot)
{
    m_store.saveCheckpoint(toCheckpoint(snapshot));
}

void EngineSessionStore::loadHistory(QObject *context, HistoryCompletion completion)
{
    m_store.loadHistory(context, [completion = std::move(completion)](std::vector<FocusSession> sessions,
                                                                      std::optional<FocusSession> recovered) {
        // Only the history list is converted; the recovered session, if any, is passed through
        // unchanged.
        completion(toList(std::move(sessions)), std::move(recovered));
    });
}

// Copies the snapshot field by field.
SessionCheckpoint EngineSessionStore::toCheckpoint(const SessionSnapshot &snapshot)
{
    SessionCheckpoint checkpoint;
    checkpoint.sessionId = snapshot.sessionId;
    checkpoint.startTime = snapshot.startTime;
    checkpoint.activeSeconds = snapshot.activeSeconds;
    checkpoint.maxLevelReached = snapshot.maxLevelReached;
    checkpoint.primaryCategory = snapshot.primaryCategory;
    checkpoint.primaryApp = snapshot.primaryApp;
    checkpoint.appUsageBreakdown = snapshot.appUsageBreakdown;
    checkpoint.location = snapshot.location;
    checkpoint.deep1ReachedTime = snapshot.deep1ReachedTime;
    checkpoint.checkpointTime = snapshot.checkpointTime;
    checkpoint.isPaused = snapshot.isPaused;
    checkpoint.pauseStartedAt = snapshot.pauseStartedAt;
    checkpoint.continuationWindowStart = snapshot.continuationWindowStart;
    checkpoint.totalBreakTime = snapshot.totalBreakTime;
    // breakCount is only set when the snapshot carries one; otherwise the checkpoint keeps its
    // default.
    if (snapshot.breakCount)
        checkpoint.breakCount = *snapshot.breakCount;
    return checkpoint;
}

} // namespace tamlo
