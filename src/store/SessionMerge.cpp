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
    // Insertion order is kept so that equal start times sort the same way every time.
    std::vector<FocusSession> table;
    QHash<QUuid, size_t> index;
    const auto put = [&](const FocusSession &session) {
        const auto it = index.constFind(session.id);
        if (it == index.constEnd()) {
            index.insert(session.id, table.size());
            table.push_back(session);
        } else {
            table[*it] = session;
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
        if (policy == MergePolicy::newerSyncWins && comparisonDate(session) > comparisonDate(table[*it]))
            table[*it] = session;
    }
    std::vector<FocusSession> merged = applySessionWindow(std::move(table), sessionWindowCutoff(now));
    std::stable_sort(merged.begin(), merged.end(),
                     [](const FocusSession &a, const FocusSession &b) { return a.startTime > b.startTime; });
    return merged;
}

} // namespace tamlo
