/*
 * Converts a received FriendRequest to and from the JSON shape of the backend's rows.
 */
#include "social/FriendRequest.h"

#include "backend/BackendTimestamp.h"
#include "backend/RestQuery.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

namespace tamlo {

QJsonObject FriendRequest::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), uuidString(id)},
                  {QStringLiteral("sender_id"), uuidString(senderId)},
                  {QStringLiteral("receiver_id"), uuidString(receiverId)},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("created_at"), isoMillisecondsUtc(createdAt)}};
    json::putOptional(o, QStringLiteral("message"), message);
    // respondedAt is written only when set, with the same timestamp formatting as created_at.
    // Message and sender name are left out when absent.
    if (respondedAt)
        o.insert(QStringLiteral("responded_at"), isoMillisecondsUtc(*respondedAt));
    json::putOptional(o, QStringLiteral("sender_display_name"), senderDisplayName);
    return o;
}

FriendRequest FriendRequest::fromJson(const QJsonObject &object)
{
    // The braced list fills the struct in declaration order, so its eight values must stay in the
    // order id, senderId, receiverId, status, message, createdAt, respondedAt, senderDisplayName.
    // A missing or mistyped required key throws before the struct is built.
    return {json::requiredUuid(object, QStringLiteral("id")),
            json::requiredUuid(object, QStringLiteral("sender_id")),
            json::requiredUuid(object, QStringLiteral("receiver_id")),
            json::requiredString(object, QStringLiteral("status")),
            json::optionalString(object, QStringLiteral("message")),
            json::requiredTimestamp(object, QStringLiteral("created_at")),
            json::optionalTimestamp(object, QStringLiteral("responded_at")),
            json::optionalString(object, QStringLiteral("sender_display_name"))};
}

} // namespace tamlo
