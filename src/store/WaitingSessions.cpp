/*
 * Holds each owner's waiting sessions under one mutex, each flagged once it is sealed in the
 * pending file, plus two checkpoint records: per owner, the start of the session whose checkpoint
 * this launch last wrote, and per session id, the earlier runs' checkpoint paths kept for it.
 * Sessions are added, then removed once they are in their file or marked sealed; either step
 * deletes the kept checkpoints of those ids. tally and unsaved read all of this to tell which
 * unsaved sessions a checkpoint on disk would bring back.
 */
#include "store/WaitingSessions.h"

#include "store/DataFolder.h"
#include "store/SessionStoreParts.h"

#include <QFile>

#include <algorithm>
#include <set>

namespace tamlo {

namespace {

bool listed(const std::vector<QUuid> &ids, const QUuid &id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

WaitingSessions::WaitingSessions(std::function<bool(const QString &owner)> ownCheckpointOnDisk)
    : m_ownCheckpointOnDisk(std::move(ownCheckpointOnDisk))
{}

void WaitingSessions::add(const QString &owner, const FocusSession &session)
{
    std::lock_guard lock(m_mutex);
    // The same id can be added more than once; the readers that promise each session once keep the
    // first one added and skip the rest.
    m_entries[owner].push_back({session, false});
}

std::vector<FocusSession> WaitingSessions::of(const QString &owner) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FocusSession> sessions;
    const auto it = m_entries.constFind(owner);
    if (it != m_entries.constEnd()) {
        sessions.reserve(it->size());
        for (const Entry &entry : *it) {
            if (!sessionstore::containsId(sessions, entry.session.id))
                sessions.push_back(entry.session);
        }
    }
    return sessions;
}

std::vector<FocusSession> WaitingSessions::unsealedOf(const QString &owner, const std::vector<FocusSession> &also) const
{
    std::lock_guard lock(m_mutex);
    // value gives an empty list for an unknown owner without inserting one.
    const std::vector<Entry> entries = m_entries.value(owner);
    std::vector<FocusSession> sessions;
    for (const Entry &entry : entries) {
        if (!entry.sealed && !sessionstore::containsId(sessions, entry.session.id))
            sessions.push_back(entry.session);
    }
    // A session of also is added unless its id is already listed or an entry with that id is
    // sealed; e.g. X waiting unsealed and also in also appears once.
    for (const FocusSession &session : also) {
        if (sessionstore::containsId(sessions, session.id))
            continue;
        const bool sealed = std::any_of(entries.begin(), entries.end(),
                                        [&](const Entry &e) { return e.sealed && e.session.id == session.id; });
        if (!sealed)
            sessions.push_back(session);
    }
    return sessions;
}

QHash<QString, std::vector<FocusSession>> WaitingSessions::unsealed() const
{
    std::lock_guard lock(m_mutex);
    QHash<QString, std::vector<FocusSession>> sessions;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        for (const Entry &entry : *it) {
            // Duplicates stay here: unlike of and unsealedOf, every unsealed entry is listed as
            // added.
            if (!entry.sealed)
                sessions[it.key()].push_back(entry.session);
        }
    }
    return sessions;
}

QStringList WaitingSessions::owners() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.keys();
}

bool WaitingSessions::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.isEmpty();
}

void WaitingSessions::change(const QString &owner, const std::function<bool(FocusSession &)> &change, bool firstOnly)
{
    std::lock_guard lock(m_mutex);
    // operator[] inserts an empty list for an unknown owner; the check below removes it again, so
    // a change for an owner with nothing waiting leaves no key.
    for (Entry &entry : m_entries[owner]) {
        if (change(entry.session) && firstOnly)
            break;
    }
    if (m_entries[owner].empty())
        m_entries.remove(owner);
}

void WaitingSessions::remove(const QString &owner, const std::vector<QUuid> &ids)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(owner);
        if (it != m_entries.end()) {
            std::erase_if(*it, [&](const Entry &e) { return listed(ids, e.session.id); });
            if (it->empty())
                m_entries.erase(it);
        }
    }
    // This runs outside the lock because dropKeptCheckpoints takes m_mutex itself, and std::mutex
    // is not recursive.
    dropKeptCheckpoints(ids);
}

void WaitingSessions::markSealed(const QString &owner, const std::vector<QUuid> &ids)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(owner);
        if (it != m_entries.end()) {
            for (Entry &entry : *it) {
                if (listed(ids, entry.session.id))
                    entry.sealed = true;
            }
        }
    }
    // Sealed entries stay in memory, so of still returns them; only their earlier runs'
    // checkpoints go.
    dropKeptCheckpoints(ids);
}

void WaitingSessions::dropKeptCheckpoints(const std::vector<QUuid> &ids)
{
    QStringList paths;
    {
        std::lock_guard lock(m_mutex);
        for (const QUuid &id : ids)
            paths += m_keptCheckpoints.take(id);
    }
    for (const QString &path : paths)
        QFile::remove(path);
}

void WaitingSessions::checkpointWritten(const QString &owner, const QDateTime &start)
{
    std::lock_guard lock(m_mutex);
    m_checkpointStarts.insert(owner, start);
}

void WaitingSessions::checkpointCleared(const QString &owner)
{
    std::lock_guard lock(m_mutex);
    m_checkpointStarts.remove(owner);
}

void WaitingSessions::checkpointMoved(const QString &from, const QString &to)
{
    std::lock_guard lock(m_mutex);
    // Only a start that exists moves: take gives an invalid QDateTime for an unknown owner.
    if (const QDateTime start = m_checkpointStarts.take(from); start.isValid())
        m_checkpointStarts.insert(to, start);
}

void WaitingSessions::keepCheckpoints(const QUuid &id, const QStringList &paths)
{
    std::lock_guard lock(m_mutex);
    m_keptCheckpoints.insert(id, paths);
}

bool WaitingSessions::checkpointHolds(const QString &owner, const FocusSession &session) const
{
    // A crashed run's session recovered in this launch and not saved yet.
    const QStringList kept = m_keptCheckpoints.value(session.id);
    // One kept path still on disk is enough.
    if (std::any_of(kept.begin(), kept.end(), DataFolder::entryExists))
        return true;
    const auto start = m_checkpointStarts.constFind(owner);
    // Otherwise the owner's last written checkpoint must belong to this very session, matched by
    // start time, and the owner's checkpoint file must exist now.
    return start != m_checkpointStarts.constEnd() && *start == session.startTime && m_ownCheckpointOnDisk(owner);
}

WaitingSessions::Tally WaitingSessions::tally() const
{
    std::lock_guard lock(m_mutex);
    Tally tally;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        for (const Entry &entry : *it) {
            if (entry.sealed) {
                // Sealed entries are counted per entry, duplicates included; inCheckpoint is
                // always a part of unsaved.
                ++tally.sealed;
            } else {
                ++tally.unsaved;
                if (checkpointHolds(it.key(), entry.session))
                    ++tally.inCheckpoint;
            }
        }
    }
    return tally;
}

std::vector<WaitingSessions::Unsaved> WaitingSessions::unsaved() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Unsaved> sessions;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // seen is kept per owner, so the same id under two owners is listed twice.
        std::set<QUuid> seen;
        for (const Entry &entry : *it) {
            if (entry.sealed || !seen.insert(entry.session.id).second)
                continue;
            sessions.push_back({entry.session, checkpointHolds(it.key(), entry.session)});
        }
    }
    return sessions;
}

} // namespace tamlo
