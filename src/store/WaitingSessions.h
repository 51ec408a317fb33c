#pragma once

#include "engine/FocusSession.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <mutex>
#include <vector>

namespace tamlo {

// The sessions that are not in their owner's file yet (no key, a full disk, a file
// that cannot be written), per owner: in memory, some of them also sealed in the
// owner's pending file. Loads include them and every write of the file carries them.
// For the quit's last word it also knows which checkpoints on disk would bring such a
// session back at the next start.
//
// Any thread: the worker adds and removes, the main thread seals what the worker has
// not written when the quit cannot wait for it.
class WaitingSessions
{
public:
    // ownCheckpointOnDisk: whether the owner's checkpoint file, or the one sealed for
    // later, exists.
    explicit WaitingSessions(std::function<bool(const QString &owner)> ownCheckpointOnDisk);

    void add(const QString &owner, const FocusSession &session);
    // The owner's waiting sessions, each once.
    std::vector<FocusSession> of(const QString &owner) const;
    // Of the owner's waiting sessions and also, those not sealed yet, each once.
    std::vector<FocusSession> unsealedOf(const QString &owner, const std::vector<FocusSession> &also = {}) const;
    // Every owner's sessions not sealed yet, as they were handed over.
    QHash<QString, std::vector<FocusSession>> unsealed() const;
    QStringList owners() const;
    bool isEmpty() const;

    // Applies change to the owner's waiting sessions until, with firstOnly, it changes
    // one (it says whether it did).
    void change(const QString &owner, const std::function<bool(FocusSession &)> &change, bool firstOnly);
    // These are in their file now, or sealed for later: the checkpoints of earlier runs
    // kept for them go.
    void remove(const QString &owner, const std::vector<QUuid> &ids);
    void markSealed(const QString &owner, const std::vector<QUuid> &ids);

    // The checkpoint this launch last wrote for the owner is of the session that
    // started at start; it was cleared; it went to another owner with its file.
    void checkpointWritten(const QString &owner, const QDateTime &start);
    void checkpointCleared(const QString &owner);
    void checkpointMoved(const QString &from, const QString &to);
    // A session recovered from these checkpoints of earlier runs is in no file yet:
    // they stay for the next start until it is.
    void keepCheckpoints(const QUuid &id, const QStringList &paths);

    // What waits, counted as the quit reports it.
    struct Tally
    {
        int sealed = 0;
        int unsaved = 0;      // neither in a file nor sealed
        int inCheckpoint = 0; // of the unsaved, those a checkpoint on disk brings back
    };
    Tally tally() const;
    // Each unsaved session once, with whether a checkpoint on disk brings it back at
    // the next start.
    struct Unsaved
    {
        FocusSession session;
        bool inCheckpoint = false;
    };
    std::vector<Unsaved> unsaved() const;

private:
    struct Entry
    {
        FocusSession session;
        bool sealed = false; // in the owner's pending file
    };
    // With m_mutex held.
    bool checkpointHolds(const QString &owner, const FocusSession &session) const;
    void dropKeptCheckpoints(const std::vector<QUuid> &ids);

    const std::function<bool(const QString &owner)> m_ownCheckpointOnDisk;
    mutable std::mutex m_mutex;
    QHash<QString, std::vector<Entry>> m_entries;
    // Per owner, the start of the session whose checkpoint this launch wrote last and
    // has not cleared.
    QHash<QString, QDateTime> m_checkpointStarts;
    // Sessions recovered from earlier runs' checkpoints that are in no file yet: those
    // checkpoints, kept for the next start until the session is safe.
    QHash<QUuid, QStringList> m_keptCheckpoints;
};

} // namespace tamlo
