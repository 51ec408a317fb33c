#include "store/SessionMerge.h"

#include <QHash>

#include <algorithm>

namespace tamlo {

namespace {

constexpr int kWindowDays = 65;

QDateTime comparisonDate(const FocusSession &session)
{
    return session.lastSyncedAt.value_or(session.startTime);
}

} // namespace

QDateTime sessionWindowCutoff(const QDateTime &now)
{
    const QDateTime cutoff = now.toLocalTime().addDays(-kWindowDays);
    return cutoff.isValid() ? cutoff.toUTC() : now;
}

std::vector<FocusSession> applySessionWindow(std::vector<FocusSession> sessions, const QDateTime &cutoff)
{
    std::erase_if(sessions, [&cutoff](const FocusSession &s) { return s.startTime < cutoff; });
    return sessions;
}

std::vector<FocusSession> mergeSessions(const std::vector<FocusSession> &local, const std::vector<FocusSession> &cloud,
                                        const QDateTime &now, MergePolicy policy)
{
    // The table points into the two lists; only the sessions that stay are copied,
    // once, at the end (the records are large). Insertion order is kept so that
    // equal start times sort the same way every time.
    std::vector<const FocusSession *> table;
    table.reserve(local.size() + cloud.size());
    QHash<QUuid, size_t> index;
    index.reserve(qsizetype(local.size()) + qsizetype(cloud.size()));
    const auto put = [&](const FocusSession &session) {
        const auto it = index.constFind(session.id);
        if (it == index.constEnd()) {
            index.insert(session.id, table.size());
            table.push_back(&session);
        } else {
            table[*it] = &session;
        }
    };
    for (const FocusSession &session : local)
        put(session);
    for (const FocusSession &session : cloud) {
        const auto it = index.constFind(session.id);
        if (it == index.constEnd()) {
            put(session);
            continue;
        }
        if (policy == MergePolicy::newerSyncWins && comparisonDate(session) > comparisonDate(*table[*it]))
            table[*it] = &session;
    }

    const QDateTime cutoff = sessionWindowCutoff(now);
    std::vector<std::pair<qint64, const FocusSession *>> kept;
    kept.reserve(table.size());
    for (const FocusSession *session : table) {
        if (!(session->startTime < cutoff))
            kept.emplace_back(session->startTime.toMSecsSinceEpoch(), session);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<FocusSession> merged;
    merged.reserve(kept.size());
    for (const auto &[start, session] : kept)
        merged.push_back(*session);
    return merged;
}

} // namespace tamlo
