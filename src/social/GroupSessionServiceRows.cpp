/*
 * Converts the private replies of the group-state call between JSON and structs for
 * GroupSessionService. fromJson builds on the json helpers and GroupSession::fromJson, so a
 * missing or mistyped required key throws json::DecodeError. toJson omits left_at and any absent
 * group or participant list. loadGroup decodes a reply here and turns each present participant
 * into a published GroupParticipant.
 */
#include "social/GroupSessionServiceRows.h"

#include "backend/BackendTimestamp.h"
#include "backend/RestQuery.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QJsonArray>

namespace tamlo {

QJsonObject GroupStateParticipant::toJson() const
{
    QJsonObject o{{QStringLiteral("user_id"), uuidString(userId)},
                  {QStringLiteral("joined_at"), isoMillisecondsUtc(joinedAt)}};
    if (leftAt)
        o.insert(QStringLiteral("left_at"), isoMillisecondsUtc(*leftAt));
    json::putOptional(o, QStringLiteral("display_name"), displayName);
    return o;
}

GroupStateParticipant GroupStateParticipant::fromJson(const QJsonObject &object)
{
    return {json::requiredUuid(object, QStringLiteral("user_id")),
            json::requiredTimestamp(object, QStringLiteral("joined_at")),
            json::optionalTimestamp(object, QStringLiteral("left_at")),
            json::optionalString(object, QStringLiteral("display_name"))};
}

GroupParticipant GroupStateParticipant::toGroupParticipant(const QUuid &groupId) const
{
    // The group id comes from the caller, so a reply naming another group still yields
    // participants of the requested one.
    return {groupId, userId, joinedAt, leftAt, displayName};
}

QJsonObject GroupStateResponse::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("error"), error);
    if (group)
        o.insert(QStringLiteral("group"), group->toJson());
    if (participants) {
        QJsonArray list;
        for (const GroupStateParticipant &p : *participants)
            list.append(p.toJson());
        o.insert(QStringLiteral("participants"), list);
    }
    return o;
}

GroupStateResponse GroupStateResponse::fromJson(const QJsonObject &object)
{
    GroupStateResponse response;
    response.error = json::optionalString(object, QStringLiteral("error"));
    // A present group must decode fully as a GroupSession, or the whole reply throws.
    if (const auto group = json::optionalObject(object, QStringLiteral("group")))
        response.group = GroupSession::fromJson(*group);
    if (const auto list = json::optionalArray(object, QStringLiteral("participants"))) {
        QList<GroupStateParticipant> participants;
        for (const QJsonValue &value : *list) {
            // One entry that is not an object fails the whole reply; in loadGroup that clears the
            // published group.
            if (!value.isObject())
                throw json::DecodeError(QStringLiteral("participants: an entry is not an object"));
            participants.append(GroupStateParticipant::fromJson(value.toObject()));
        }
        response.participants = std::move(participants);
    }
    return response;
}

} // namespace tamlo
