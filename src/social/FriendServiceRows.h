#pragma once

// The rows and parameters of the friend service's backend calls, and the rules by
// which rows become the published records. Used by FriendService only (and tests).

#include "social/FriendProfile.h"
#include "social/FriendRequest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// The sender's profile joined into a request row.
struct SenderJoin
{
    std::optional<QString> displayName; // "display_name"

    static SenderJoin fromJson(const QJsonObject &object);
};

// A row of "friend_requests" with the sender's profile under "profiles".
struct FriendRequestRow
{
    QUuid id;
    QUuid senderId;
    QUuid receiverId;
    QString status;
    std::optional<QString> message;
    QDateTime createdAt;
    std::optional<QDateTime> respondedAt;
    std::optional<SenderJoin> profiles;

    static FriendRequestRow fromJson(const QJsonObject &object);
    FriendRequest toFriendRequest() const;
};

// The friend's profile joined into a friendship row.
struct ProfileJoin
{
    QUuid id;                              // "id"
    std::optional<QString> displayName;    // "display_name"
    std::optional<QString> friendCode;     // "friend_code"
    std::optional<QString> buildingStatus; // "building_status"

    static ProfileJoin fromJson(const QJsonObject &object);
};

// A row of "friendships" with the friend's profile under "profiles".
struct FriendshipRow
{
    QUuid friendId; // "friend_id"; the profile's own "id" is what the friend list uses
    std::optional<ProfileJoin> profiles;

    static FriendshipRow fromJson(const QJsonObject &object);
    // Nothing without a joined profile.
    std::optional<FriendProfile> toFriendProfile() const;
};

// The person's "profiles" row as the location-sharing read selects it.
struct PrivacyRow
{
    bool shareLocation = false; // "share_location", required

    static PrivacyRow fromJson(const QJsonObject &object);
};

// The person's "profiles" row as the building-status read selects it.
struct StatusRow
{
    std::optional<QString> buildingStatus; // "building_status"

    static StatusRow fromJson(const QJsonObject &object);
};

// The parameters of "update_building_status": {"new_status": text}, or {} to clear.
struct BuildingStatusParams
{
    std::optional<QString> newStatus;

    QJsonObject toJson() const;
};

// Whole replies: an array of objects, every row readable, or json::DecodeError.
// One bad row fails the whole reply.
QList<FriendRequest> decodeFriendRequests(const QJsonValue &reply);
QList<FriendProfile> decodeFriendProfiles(const QJsonValue &reply);

} // namespace tamlo
