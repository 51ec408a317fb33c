/*
 * Converts FriendProfile to and from JSON, and hashes it in line with its equality.
 */
#include "social/FriendProfile.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

namespace tamlo {

QJsonObject FriendProfile::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), uuidString(id)},
                  {QStringLiteral("display_name"), displayName},
                  {QStringLiteral("friend_code"), friendCode}};
    json::putOptional(o, QStringLiteral("building_status"), buildingStatus);
    return o;
}

FriendProfile FriendProfile::fromJson(const QJsonObject &object)
{
    // The braced list fills the fields in declaration order: id, displayName, friendCode,
    // buildingStatus. Reordering the struct would change where each value lands.
    return {json::requiredUuid(object, QStringLiteral("id")),
            json::requiredString(object, QStringLiteral("display_name")),
            json::requiredString(object, QStringLiteral("friend_code")),
            json::optionalString(object, QStringLiteral("building_status"))};
}

size_t qHash(const FriendProfile &profile, size_t seed) noexcept
{
    // The presence of buildingStatus is hashed as well as its text, matching operator==, which
    // tells an absent status from an empty one. Both cases otherwise hash the same empty string.
    return qHashMulti(seed, profile.id, profile.displayName, profile.friendCode, profile.buildingStatus.has_value(),
                      profile.buildingStatus.value_or(QString()));
}

} // namespace tamlo
