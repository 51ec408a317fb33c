#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// The reply of the procedure "send_friend_request". Every field is optional; a
// missing key or null reads as absent.
struct SendFriendRequestResponse
{
    static const QString kAutoAccepted;       // "auto_accepted": the two are now friends
    static const QString kRequestSent;        // "request_sent"
    static const QString kUserNotFound;       // "user_not_found"
    static const QString kAlreadyFriends;     // "already_friends"
    static const QString kRequestAlreadySent; // "request_already_sent"

    std::optional<QString> status;      // "auto_accepted" or "request_sent"
    std::optional<QString> error;       // why no request was made
    std::optional<QUuid> friendId;      // as the procedure reports it; not used
    std::optional<QString> displayName; // the other person's name, shown after "auto_accepted"
    std::optional<QUuid> receiverId;    // as the procedure reports it; not used

    friend bool operator==(const SendFriendRequestResponse &, const SendFriendRequestResponse &) = default;

    // Keys "status", "error", "friend_id", "display_name", "receiver_id"; absent
    // fields are left out. fromJson throws json::DecodeError for a mistyped value.
    QJsonObject toJson() const;
    static SendFriendRequestResponse fromJson(const QJsonObject &object);
};

} // namespace tamlo
