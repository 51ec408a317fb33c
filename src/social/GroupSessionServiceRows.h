#pragma once

// The replies of the group service's backend calls that it keeps to itself. Used by
// GroupSessionService only (and tests).

#include "social/GroupSession.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// One participant inside the reply of "get_group_state".
struct GroupStateParticipant
{
    QUuid userId;
    QDateTime joinedAt;
    std::optional<QDateTime> leftAt; // present: the person has left
    std::optional<QString> displayName;

    friend bool operator==(const GroupStateParticipant &, const GroupStateParticipant &) = default;

    QJsonObject toJson() const;
    static GroupStateParticipant fromJson(const QJsonObject &object);
    // The published participant of the group that was asked for (groupId, whatever
    // the reply's group says).
    GroupParticipant toGroupParticipant(const QUuid &groupId) const;
};

// The reply of "get_group_state". An error means the backend refused the request.
struct GroupStateResponse
{
    std::optional<QString> error;
    std::optional<GroupSession> group;
    std::optional<QList<GroupStateParticipant>> participants;

    friend bool operator==(const GroupStateResponse &, const GroupStateResponse &) = default;

    QJsonObject toJson() const;
    static GroupStateResponse fromJson(const QJsonObject &object);
};

} // namespace tamlo
