#pragma once

#include "engine/SessionPersistenceManagerInterface.h"
#include "store/SessionCheckpoint.h"

namespace tamlo {

class SessionPersistenceManager;

// The session store as the focus engine reaches it: the engine sits below the store
// and talks to it through its own seam, which this forwards, converting the
// engine's snapshot into the store's checkpoint record.
class EngineSessionStore final : public SessionPersistenceManagerInterface
{
public:
    explicit EngineSessionStore(SessionPersistenceManager &store);

    std::optional<QString> activeUserId() const override;
    void loadSessions(QObject *context, SessionsCompletion completion) override;
    qint64 authEpoch() const override;
    void mergeCloudSessions(const QList<FocusSession> &cloud, qint64 epoch) override;
    void saveAndSyncSession(const FocusSession &session, bool isRecovered, SaveOutcome outcome) override;
    void saveCheckpoint(const SessionSnapshot &snapshot) override;
    void loadHistory(QObject *context, HistoryCompletion completion) override;

    static SessionCheckpoint toCheckpoint(const SessionSnapshot &snapshot);

private:
    SessionPersistenceManager &m_store;
};

} // namespace tamlo
