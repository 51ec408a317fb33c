#pragma once

#include "BackendDouble.h"
#include "SocialBackend.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace tamlo::test {

// The co-working groups of the hosted backend, installed on a BackendDouble that
// already has the friend tables (installSocialBackend):
//
//  - tables "group_sessions" (id, status, created_by, created_at, ended_at) and
//    "group_participants" (session_id, user_id, joined_at, left_at; one row per
//    person and group), which only the procedures read and change;
//  - "user_activity" with its "group_session_id", unless another installer has
//    declared it already (its owner writes it; they and their friends read it);
//  - the procedures, for signed-in callers only, with exactly these parameters:
//    "join_group_session" (target_user_id) joins the friend's "active" group, or
//    makes one of the two; a stranger's group is refused ({"error":"not_friends"}),
//    joining one's own group again answers {"error":"already_in_group","group_id"};
//    joining leaves another group one is in and sets the caller's
//    "group_session_id" (a new group sets the friend's too);
//    "get_group_state" (p_group_id) answers {"group","participants"} to members
//    (present or past), {"error":"not_a_member"} to anyone else;
//    "leave_group_session" (group_id) is for present members only (P0001 for
//    others); it clears the caller's "group_session_id", and the last one leaving
//    ends the group ("ended", "ended_at");
//    "get_group_session_history" (p_limit, p_offset: JSON integers) lists the
//    caller's groups, newest first, with their participants, display names ("User"
//    without a profile name) and "duration_seconds".
//
// Refused calls are recorded in refusals() as "<procedure>: <why>". Identifiers
// are stored and answered in lower case; timestamps come from the double's clock.
class GroupBackend
{
public:
    static const QString kGroupSessions;     // "group_sessions"
    static const QString kGroupParticipants; // "group_participants"
    static const QString kUserActivity;      // "user_activity"
    static const QString kActive;            // "active"
    static const QString kEnded;             // "ended"

    // --- Seeding, past every policy
    // A group with a fresh identifier, which is returned.
    QUuid addGroup(const QUuid &createdBy, const QDateTime &createdAt, const QString &status = kActive,
                   const std::optional<QDateTime> &endedAt = std::nullopt);
    void addMember(const QUuid &group, const QUuid &user, const QDateTime &joinedAt,
                   const std::optional<QDateTime> &leftAt = std::nullopt);
    // The person's "user_activity" row names this group (or none); an idle row is
    // made when the person has none.
    void setActivityGroup(const QUuid &user, const std::optional<QUuid> &group);

    // --- Inspection
    std::optional<QJsonObject> group(const QUuid &id) const;
    // The people in the group who have not left, in the order they joined.
    QList<QUuid> presentMembers(const QUuid &group) const;
    // The person's "user_activity" row, if any.
    std::optional<QJsonObject> activityRow(const QUuid &user) const;
    // Its "group_session_id"; nothing without a row or with null.
    std::optional<QUuid> activityGroup(const QUuid &user) const;
    QStringList refusals() const;

private:
    friend GroupBackend installGroupBackend(BackendDouble &backend, const SocialBackend &social);
    struct State;
    GroupBackend(BackendDouble &backend, std::shared_ptr<State> state);

    BackendDouble *m_backend;
    std::shared_ptr<State> m_state;
};

// Adds the tables, policies and procedures above to backend.
GroupBackend installGroupBackend(BackendDouble &backend, const SocialBackend &social);

} // namespace tamlo::test
