/*
 * Turns the friend service's backend rows into the records it publishes. Each fromJson reads one
 * row object by its backend field names, and a nested "profiles" join is read only when the object
 * has one. The two decode functions walk a whole reply through json::decodeRows and map every row
 * to a FriendRequest or a FriendProfile. BuildingStatusParams goes the other way and builds the
 * parameters of the building-status update.
 */
#include "social/FriendServiceRows.h"

#include "backend/BackendTimestamp.h"
#include "platform/Json.h"

namespace tamlo {

namespace {

// Display name given to a friend whose joined profile has no "display_name".
const QString kDefaultDisplayName = QStringLiteral("User");

} // namespace

SenderJoin SenderJoin::fromJson(const QJsonObject &object)
{
    return {json::optionalString(object, QStringLiteral("display_name"))};
}

FriendRequestRow FriendRequestRow::fromJson(const QJsonObject &object)
{
    FriendRequestRow row;
    row.id = json::requiredUuid(object, QStringLiteral("id"));
    row.senderId = json::requiredUuid(object, QStringLiteral("sender_id"));
    row.receiverId = json::requiredUuid(object, QStringLiteral("receiver_id"));
    row.status = json::requiredString(object, QStringLiteral("status"));
    row.message = json::optionalString(object, QStringLiteral("message"));
    row.createdAt = json::requiredTimestamp(object, QStringLiteral("created_at"));
    row.respondedAt = json::optionalTimestamp(object, QStringLiteral("responded_at"));
    // Without a "profiles" object the row keeps an empty join, so the request carries no sender
    // name.
    if (const auto joined = json::optionalObject(object, QStringLiteral("profiles")))
        row.profiles = SenderJoin::fromJson(*joined);
    return row;
}

FriendRequest FriendRequestRow::toFriendRequest() const
{
    // The sender's name comes from the join; it is nullopt when no profile was joined or the
    // profile had no name.
    return {id,      senderId,  receiverId,  status,
            message, createdAt, respondedAt, profiles ? profiles->displayName : std::nullopt};
}

ProfileJoin ProfileJoin::fromJson(const QJsonObject &object)
{
    return {json::requiredUuid(object, QStringLiteral("id")),
            json::optionalString(object, QStringLiteral("display_name")),
            json::optionalString(object, QStringLiteral("friend_code")),
            json::optionalString(object, QStringLiteral("building_status"))};
}

FriendshipRow FriendshipRow::fromJson(const QJsonObject &object)
{
    FriendshipRow row;
    row.friendId = json::requiredUuid(object, QStringLiteral("friend_id"));
    if (const auto joined = json::optionalObject(object, QStringLiteral("profiles")))
        row.profiles = ProfileJoin::fromJson(*joined);
    return row;
}

std::optional<FriendProfile> FriendshipRow::toFriendProfile() const
{
    // A friendship row without a joined profile yields nothing, and decodeFriendProfiles skips it.
    if (!profiles)
        return std::nullopt;
    // The friend's id is the profile's own "id", not friendId. A missing friend code becomes an
    // empty string, while a missing building status stays absent.
    return FriendProfile{profiles->id, profiles->displayName.value_or(kDefaultDisplayName),
                         profiles->friendCode.value_or(QString()), profiles->buildingStatus};
}

PrivacyRow PrivacyRow::fromJson(const QJsonObject &object)
{
    return {json::requiredBool(object, QStringLiteral("share_location"))};
}

StatusRow StatusRow::fromJson(const QJsonObject &object)
{
    return {json::optionalString(object, QStringLiteral("building_status"))};
}

QJsonObject BuildingStatusParams::toJson() const
{
    QJsonObject o;
    // An absent newStatus leaves the object as {}, which clears the status on the backend.
    json::putOptional(o, QStringLiteral("new_status"), newStatus);
    return o;
}

QList<FriendRequest> decodeFriendRequests(const QJsonValue &reply)
{
    QList<FriendRequest> requests;
    // Every row is decoded before any is mapped, so one row that can't be read fails the whole
    // reply.
    for (const FriendRequestRow &row : json::decodeRows<FriendRequestRow>(reply, QStringLiteral("reply")))
        requests.append(row.toFriendRequest());
    return requests;
}

QList<FriendProfile> decodeFriendProfiles(const QJsonValue &reply)
{
    QList<FriendProfile> profiles;
    for (const FriendshipRow &row : json::decodeRows<FriendshipRow>(reply, QStringLiteral("reply"))) {
        // Skipped rows make the list shorter than the reply. For example, three rows with one
        // lacking "profiles" give two friends.
        if (auto profile = row.toFriendProfile())
            profiles.append(std::move(*profile));
    }
    return profiles;
}

} // namespace tamlo
