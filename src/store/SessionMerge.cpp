/*
 * Merges local and cloud session lists by identifier, drops sessions older than a 65-day window,
 * and returns the rest newest first. takeMergedSessions builds a table of pointers into the two
 * lists it has taken over and settles duplicates in it. It then filters and sorts the pointers and
 * moves each kept session out exactly once; mergeSessions copies its inputs into it.
 */
#include "store/SessionMerge.h"

#include <QHash>

#include <algorithm>

namespace tamlo {

namespace {

constexpr int kWindowDays = 65;

QDateTime comparisonDate(const FocusSession &session)
{
    // A session that was never synced compares by its start time.
    return session.lastSyncedAt.value_or(session.startTime);
}

} // namespace

QDateTime sessionWindowCutoff(const QDateTime &now)
{
    const QDateTime cutoff = now.toLocalTime().addDays(-kWindowDays);
    // addDays in local time keeps the clock time across a daylight-saving change, and the result
    // is returned in UTC; an invalid date falls back to now.
    return cutoff.isValid() ? cutoff.toUTC() : now;
}

std::vector<FocusSession> applySessionWindow(std::vector<FocusSession> sessions, const QDateTime &cutoff)
{
    // Only strictly earlier sessions are dropped: a session starting exactly at the cutoff stays.
    std::erase_if(sessions, [&cutoff](const FocusSession &s) { return s.startTime < cutoff; });
    return sessions;
}

std::vector<FocusSession> mergeSessions(const std::vector<FocusSession> &local, const std::vector<FocusSession> &cloud,
                                        const QDateTime &now, MergePolicy policy)
{
    return takeMergedSessions(local, cloud, now, policy);
}

std::vector<FocusSession> takeMergedSessions(std::vector<FocusSession> local, std::vector<FocusSession> cloud,
                                             const QDateTime &now, MergePolicy policy, std::vector<qsizetype> *origin)
{
    // The table points into the two lists; the sessions that stay are moved out of
    // them once, at the end. Insertion order is kept so that equal start times sort
    // the same way every time. A local entry's index is its position in local; a
    // cloud entry's is -1.
    struct Entry
    {
        FocusSession *session;
        qsizetype localIndex;
    };
    std::vector<Entry> table;
    table.reserve(local.size() + cloud.size());
    QHash<QUuid, size_t> index;
    index.reserve(qsizetype(local.size()) + qsizetype(cloud.size()));
    for (size_t i = 0; i < local.size(); ++i) {
        const auto it = index.constFind(local[i].id);
        if (it == index.constEnd()) {
            index.insert(local[i].id, table.size());
            table.push_back({&local[i], qsizetype(i)});
        } else {
            // A repeated local id takes over the first one's slot, so it keeps the earlier
            // position in insertion order but carries the later session and index.
            table[*it] = {&local[i], qsizetype(i)};
        }
    }
    for (FocusSession &session : cloud) {
        const auto it = index.constFind(session.id);
        if (it == index.constEnd()) {
            index.insert(session.id, table.size());
            table.push_back({&session, -1});
            continue;
        }
        // Only a strictly later date wins, so a tie keeps the entry already there. A second cloud
        // copy of an id is compared with whatever holds the slot, local or cloud. Under localWins
        // nothing is replaced.
        if (policy == MergePolicy::newerSyncWins && comparisonDate(session) > comparisonDate(*table[*it].session))
            table[*it] = {&session, -1};
    }

    const QDateTime cutoff = sessionWindowCutoff(now);
    std::vector<std::pair<qint64, const Entry *>> kept;
    kept.reserve(table.size());
    for (const Entry &entry : table) {
        if (!(entry.session->startTime < cutoff))
            kept.emplace_back(entry.session->startTime.toMSecsSinceEpoch(), &entry);
    }
    // Sorts descending by start milliseconds; the sort is stable, so equal starts keep table
    // order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<FocusSession> merged;
    merged.reserve(kept.size());
    if (origin) {
        origin->clear();
        origin->reserve(kept.size());
    }
    for (const auto &[start, entry] : kept) {
        // Each table entry points at a distinct session, and local and cloud are not resized after
        // the table is built. So every pointer is still valid here and each session is moved once.
        merged.push_back(std::move(*entry->session));
        if (origin)
            origin->push_back(entry->localIndex);
    }
    return merged;
}

} // namespace tamlo
