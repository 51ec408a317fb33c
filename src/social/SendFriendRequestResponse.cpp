/*
 * Converts the friend-request reply to and from a JSON object, one optional field per key.
 */
#include "social/SendFriendRequestResponse.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

namespace tamlo {

// The first two are status values and the last three are error values, defined once so every
// comparison uses the same text.
const QString SendFriendRequestResponse::kAutoAccepted = QStringLiteral("auto_accepted");
const QString SendFriendRequestResponse::kRequestSent = QStringLiteral("request_sent");
const QString SendFriendRequestResponse::kUserNotFound = QStringLiteral("user_not_found");
const QString SendFriendRequestResponse::kAlreadyFriends = QStringLiteral("already_friends");
const QString SendFriendRequestResponse::kRequestAlreadySent = QStringLiteral("request_already_sent");

QJsonObject SendFriendRequestResponse::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("status"), status);
    json::putOptional(o, QStringLiteral("error"), error);
    // The two identifiers go out as uuidString text, and only when present.
    if (friendId)
        o.insert(QStringLiteral("friend_id"), uuidString(*friendId));
    json::putOptional(o, QStringLiteral("display_name"), displayName);
    if (receiverId)
        o.insert(QStringLiteral("receiver_id"), uuidString(*receiverId));
    return o;
}

SendFriendRequestResponse SendFriendRequestResponse::fromJson(const QJsonObject &object)
{
    // The braces fill fields in declaration order, so reordering the struct's members would swap
    // values silently: both identifiers are QUuid and three fields are QString.
    return {json::optionalString(object, QStringLiteral("status")),
            json::optionalString(object, QStringLiteral("error")),
            json::optionalUuid(object, QStringLiteral("friend_id")),
            json::optionalString(object, QStringLiteral("display_name")),
            json::optionalUuid(object, QStringLiteral("receiver_id"))};
}

} // namespace tamlo
