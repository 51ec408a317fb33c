#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// One friend of the signed-in person, as the friend list shows it. Two profiles of
// the same person with different building statuses are different values.
struct FriendProfile
{
    QUuid id;                              // the friend's user identifier
    QString displayName;                   // "User" when the backend has none
    QString friendCode;                    // empty when the backend has none
    std::optional<QString> buildingStatus; // what the friend is building; absent when not set

    friend bool operator==(const FriendProfile &, const FriendProfile &) = default;

    // Keys "id", "display_name", "friend_code" and "building_status" (left out when
    // absent). fromJson throws json::DecodeError for a missing or mistyped key.
    QJsonObject toJson() const;
    static FriendProfile fromJson(const QJsonObject &object);
};

size_t qHash(const FriendProfile &profile, size_t seed = 0) noexcept;

} // namespace tamlo
