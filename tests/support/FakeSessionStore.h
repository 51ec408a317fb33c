#pragma once

// Header-only; suites that include it link tamlo_engine.
#include "engine/SessionPersistenceManagerInterface.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

namespace tamlo::test {

// A session store in memory. Writes happen at once; every call is recorded in
// calls, in order ("loadSessions", "loadHistory", "mergeCloudSessions",
// "saveAndSyncSession", "saveCheckpoint"). Loads answer at once, or, with
// holdHistory, when the test calls answerHistory (a keyring slow to answer); saves
// likewise with holdSaves and answerSave.
class FakeSessionStore final : public SessionPersistenceManagerInterface
{
public:
    std::optional<QString> activeUserId() const override { return userId; }

    void loadSessions(QObject *context, SessionsCompletion completion) override
    {
        calls << QStringLiteral("loadSessions");
        hold([context = QPointer<QObject>(context), completion = std::move(completion),
              list = userId ? sessions : localSessions] {
            if (context)
                completion(list);
        });
    }
    qint64 authEpoch() const override { return epoch; }
    void mergeCloudSessions(const QList<FocusSession> &cloud, qint64 requestEpoch) override
    {
        calls << QStringLiteral("mergeCloudSessions");
        if (requestEpoch != epoch || !userId)
            return;
        merged.append(cloud);
        for (const FocusSession &session : cloud) {
            if (std::none_of(sessions.cbegin(), sessions.cend(),
                             [&](const FocusSession &s) { return s.id == session.id; }))
                sessions.append(session);
        }
    }
    void saveAndSyncSession(const FocusSession &session, bool isRecovered, SaveOutcome outcome) override
    {
        calls << QStringLiteral("saveAndSyncSession");
        appended.append({session, isRecovered});
        (userId ? sessions : localSessions).append(session);
        if (!isRecovered)
            checkpoint.reset(); // as the store does once the session is written
        if (!outcome)
            return;
        if (holdSaves)
            heldOutcomes.append(std::move(outcome));
        else
            outcome(SaveResult::saved, {});
    }
    // Tells the oldest save still held what became of its session.
    void answerSave(SaveResult result, const QString &problem = {}) { heldOutcomes.takeFirst()(result, problem); }
    void saveCheckpoint(const SessionSnapshot &value) override
    {
        calls << QStringLiteral("saveCheckpoint");
        checkpoints.append(value);
        checkpoint = value;
    }
    void loadHistory(QObject *context, HistoryCompletion completion) override
    {
        calls << QStringLiteral("loadHistory");
        hold([context = QPointer<QObject>(context), completion = std::move(completion),
              history = userId ? sessions : localSessions, recovered = std::exchange(recoverable, std::nullopt)] {
            if (context)
                completion(history, recovered);
        });
    }
    // Hands over the oldest load still held.
    void answerHistory() { heldLoads.takeFirst()(); }

    // The active person, the count of changes of person, and the person's file.
    std::optional<QString> userId;
    qint64 epoch = 0;
    QList<FocusSession> sessions;
    // The local owner's file: the sessions kept while nobody is signed in.
    QList<FocusSession> localSessions;
    // What the next history load recovers (once).
    std::optional<FocusSession> recoverable;
    bool holdHistory = false;
    QList<std::function<void()>> heldLoads;
    // Saves are answered "saved" at once, or, with holdSaves, when the test answers.
    bool holdSaves = false;
    QList<SaveOutcome> heldOutcomes;

    // What the store reads when asked; the answer comes later when held.
    void hold(std::function<void()> answer)
    {
        heldLoads.append(std::move(answer));
        if (!holdHistory)
            answerHistory();
    }

    // What was handed over.
    QStringList calls;
    QList<QList<FocusSession>> merged; // cloud sessions handed over, per merge
    QList<std::pair<FocusSession, bool>> appended;
    QList<SessionSnapshot> checkpoints;
    std::optional<SessionSnapshot> checkpoint; // the one on disk
};

} // namespace tamlo::test
