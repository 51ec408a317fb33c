/*
 * Converts group sessions and their participants to and from backend JSON objects. toJson writes
 * UUIDs through uuidString and times as UTC ISO timestamps with milliseconds. fromJson reads the
 * same keys back, with the end time, leave time and display name optional.
 */
#include "social/GroupSession.h"

#include "backend/BackendTimestamp.h"
#include "backend/RestQuery.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

namespace tamlo {

// Status text of a session that is still running.
const QString GroupSession::kActive = QStringLiteral("active");

QJsonObject GroupSession::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), uuidString(id)},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("created_by"), uuidString(createdBy)},
                  {QStringLiteral("created_at"), isoMillisecondsUtc(createdAt)}};
    // While the session has no end time, the "ended_at" key is left out entirely rather than
    // written as null.
    if (endedAt)
        o.insert(QStringLiteral("ended_at"), isoMillisecondsUtc(*endedAt));
    return o;
}

GroupSession GroupSession::fromJson(const QJsonObject &object)
{
    // The braced values are positional, so their order must follow GroupSession's member order.
    return {json::requiredUuid(object, QStringLiteral("id")), json::requiredString(object, QStringLiteral("status")),
            json::requiredUuid(object, QStringLiteral("created_by")),
            json::requiredTimestamp(object, QStringLiteral("created_at")),
            json::optionalTimestamp(object, QStringLiteral("ended_at"))};
}

QJsonObject GroupParticipant::toJson() const
{
    QJsonObject o{{QStringLiteral("session_id"), uuidString(sessionId)},
                  {QStringLiteral("user_id"), uuidString(userId)},
                  {QStringLiteral("joined_at"), isoMillisecondsUtc(joinedAt)}};
    // A participant who hasn't left gets no "left_at" key.
    if (leftAt)
        o.insert(QStringLiteral("left_at"), isoMillisecondsUtc(*leftAt));
    json::putOptional(o, QStringLiteral("display_name"), displayName);
    return o;
}

GroupParticipant GroupParticipant::fromJson(const QJsonObject &object)
{
    // Positional like GroupSession::fromJson: session, user, join time, leave time, display name.
    return {json::requiredUuid(object, QStringLiteral("session_id")),
            json::requiredUuid(object, QStringLiteral("user_id")),
            json::requiredTimestamp(object, QStringLiteral("joined_at")),
            json::optionalTimestamp(object, QStringLiteral("left_at")),
            json::optionalString(object, QStringLiteral("display_name"))};
}

} // namespace tamlo
