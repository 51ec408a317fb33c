#pragma once

#include "engine/FocusSession.h"
#include "engine/SessionSnapshot.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <QObject>

#include <functional>
#include <optional>

namespace tamlo {

// What the focus engine needs of the session store. The store lives above the
// engine (its files hold the engine's records), so the engine reaches it through
// this seam and the store implements it. All calls come from the main thread.
class SessionPersistenceManagerInterface
{
public:
    virtual ~SessionPersistenceManagerInterface() = default;

    // The person whose files are in use; nothing while nobody is.
    virtual std::optional<QString> activeUserId() const = 0;

    // The active person's sessions of the last 65 days, in file order (empty on any
    // problem and without an active person), handed to completion on the main thread
    // once read; never when context is gone by then. Returns at once: reading a
    // person's file may wait for the keyring.
    using SessionsCompletion = std::function<void(QList<FocusSession> sessions)>;
    virtual void loadSessions(QObject *context, SessionsCompletion completion) = 0;

    // Counts the changes of the active person; read before a wait, it tells
    // afterwards whether the person is still the same.
    virtual qint64 authEpoch() const = 0;

    // Merges sessions fetched from the backend into the active person's file; where
    // both hold a session, the file's copy stays. Nothing is written when the active
    // person changed since epoch was read.
    virtual void mergeCloudSessions(const QList<FocusSession> &cloud, qint64 epoch) = 0;

    // What became of a finished session handed to the store.
    enum class SaveResult {
        saved,      // in the active person's session file
        keptSealed, // sealed in a waiting file until the session key can be had; it joins the file then
        notSaved,   // in memory only, written with the next save that succeeds
    };
    // Told on the main thread once the store knows; problem says why it is not saved.
    using SaveOutcome = std::function<void(SaveResult result, const QString &problem)>;

    // Appends one finished session to the file (never rewriting the list from the
    // caller's copy), then uploads it and, unless isRecovered, announces it with
    // "SessionPersistenceManager.sessionSaved". Returns at once; outcome (may be
    // empty) learns what became of it. Once the running session is in the file, its
    // checkpoints are deleted wherever they were written, so none survives to be
    // recovered as a second copy; a session that could not be written keeps its
    // checkpoint.
    virtual void saveAndSyncSession(const FocusSession &session, bool isRecovered, SaveOutcome outcome) = 0;

    // Replaces the running session's checkpoint. Returns at once; the write is
    // queued behind earlier writes and dropped when another person is active by then.
    virtual void saveCheckpoint(const SessionSnapshot &checkpoint) = 0;

    // The history at start-up, without waiting: the active owner's sessions (as
    // loadSessions gives them) and a session rebuilt from a checkpoint the last run left behind
    // (saved and uploaded as recovered, the checkpoint deleted; nothing when there is
    // none worth keeping), handed to completion on the main thread once read; never
    // when context is gone by then. The keyring may take long to give the key.
    using HistoryCompletion = std::function<void(QList<FocusSession> sessions, std::optional<FocusSession> recovered)>;
    virtual void loadHistory(QObject *context, HistoryCompletion completion) = 0;
};

} // namespace tamlo
