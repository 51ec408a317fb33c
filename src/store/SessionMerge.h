#pragma once

#include "engine/FocusSession.h"

#include <QDateTime>

#include <vector>

namespace tamlo {

// The session window: the moment 65 calendar days before now in local time (same
// clock time), or now when no such date exists. A session that started at or after
// it is kept.
QDateTime sessionWindowCutoff(const QDateTime &now);
std::vector<FocusSession> applySessionWindow(std::vector<FocusSession> sessions, const QDateTime &cutoff);

// How a merge settles a session both sides hold.
enum class MergePolicy {
    // The launch sync: the cloud copy wins only when its sync date (its start time
    // when it has none) is strictly later than the local copy's.
    newerSyncWins,
    // The fetch after a change of user: the local copy stays.
    localWins,
};

// Merges two lists by session identifier. A later local session with an identifier
// replaces an earlier one; cloud sessions are settled by the policy. The result keeps
// the sessions of the window (cutoff from now), newest first.
std::vector<FocusSession> mergeSessions(const std::vector<FocusSession> &local, const std::vector<FocusSession> &cloud,
                                        const QDateTime &now, MergePolicy policy = MergePolicy::newerSyncWins);

// The same, taking the lists over: a session that stays is moved, never copied, so a
// long history is held once. origin (when given) tells, for each merged session, the
// index in local it came from, or -1 for one of the cloud's.
std::vector<FocusSession> takeMergedSessions(std::vector<FocusSession> local, std::vector<FocusSession> cloud,
                                             const QDateTime &now, MergePolicy policy,
                                             std::vector<qsizetype> *origin = nullptr);

} // namespace tamlo
