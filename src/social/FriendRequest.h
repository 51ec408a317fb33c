#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// A friend request the signed-in person has received. Identified by id; all fields
// but the sender's display name are fixed at creation.
struct FriendRequest
{
    QUuid id;         // the argument of accepting and rejecting
    QUuid senderId;   // who sent it
    QUuid receiverId; // who received it (in the published list, the signed-in person)
    QString status;   // "pending" while open; the published list holds only those
    std::optional<QString> message;
    QDateTime createdAt;
    std::optional<QDateTime> respondedAt;
    std::optional<QString> senderDisplayName; // absent when the sender's profile has none

    // Keys "id", "sender_id", "receiver_id", "status", "message", "created_at",
    // "responded_at", "sender_display_name"; absent optionals are left out, dates are
    // the backend's timestamps. fromJson throws json::DecodeError.
    QJsonObject toJson() const;
    static FriendRequest fromJson(const QJsonObject &object);
};

} // namespace tamlo
