#pragma once

// Header-only; suites that include it link tamlo_engine.
#include "engine/SessionPersistenceManagerInterface.h"

#include <QStringList>

#include <utility>

namespace tamlo::test {

// A session store in memory. Writes happen at once; every call is recorded in
// calls, in order ("loadSessions", "saveSessions", "saveAndSyncSession",
// "saveCheckpoint", "clearCheckpoint", "recoverSessionFromCheckpoint").
class FakeSessionStore final : public SessionPersistenceManagerInterface
{
public:
    std::optional<QString> activeUserId() const override { return userId; }

    QList<FocusSession> loadSessions() override
    {
        calls << QStringLiteral("loadSessions");
        return userId ? sessions : QList<FocusSession>{};
    }
    void saveSessions(const QList<FocusSession> &list) override
    {
        calls << QStringLiteral("saveSessions");
        savedLists.append(list);
        if (userId)
            sessions = list;
    }
    void saveAndSyncSession(const FocusSession &session, bool isRecovered) override
    {
        calls << QStringLiteral("saveAndSyncSession");
        appended.append({session, isRecovered});
        if (userId)
            sessions.append(session);
    }
    void saveCheckpoint(const SessionSnapshot &value) override
    {
        calls << QStringLiteral("saveCheckpoint");
        checkpoints.append(value);
        checkpoint = value;
    }
    void clearCheckpoint() override
    {
        calls << QStringLiteral("clearCheckpoint");
        checkpoint.reset();
    }
    std::optional<FocusSession> recoverSessionFromCheckpoint() override
    {
        calls << QStringLiteral("recoverSessionFromCheckpoint");
        return std::exchange(recoverable, std::nullopt);
    }

    // The active person and their file.
    std::optional<QString> userId;
    QList<FocusSession> sessions;
    // What the next recovery returns (once).
    std::optional<FocusSession> recoverable;

    // What was handed over.
    QStringList calls;
    QList<QList<FocusSession>> savedLists;
    QList<std::pair<FocusSession, bool>> appended;
    QList<SessionSnapshot> checkpoints;
    std::optional<SessionSnapshot> checkpoint; // the one on disk
};

} // namespace tamlo::test
