/*
 * Converts activity feed rows between JSON and the structs the views use. ActivityFeedItem reads
 * and writes its own keys, while FeedEventInsert only writes the body of a new event.
 * FeedItemWithProfile reads a row carrying the joined actor profile, and toFeedItem then flattens
 * it into an ActivityFeedItem. Payloads pass through feedPayloadFromJson and the FeedPayload
 * toJson, and reaction data is neither read nor written here.
 */
#include "social/ActivityFeedItem.h"

#include "backend/BackendTimestamp.h"
#include "backend/RestQuery.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

namespace tamlo {

ActivityFeedItem ActivityFeedItem::fromJson(const QJsonObject &object)
{
    ActivityFeedItem item;
    // Required keys are read in this order, so a row missing several of them throws for the first.
    // reactionCounts and myReactions stay empty.
    item.id = json::requiredUuid(object, QStringLiteral("id"));
    item.actorUserId = json::requiredUuid(object, QStringLiteral("actor_user_id"));
    item.eventType = json::requiredString(object, QStringLiteral("event_type"));
    item.payload = feedPayloadFromJson(json::requiredObject(object, QStringLiteral("payload")));
    item.createdAt = json::requiredTimestamp(object, QStringLiteral("created_at"));
    item.actorDisplayName = json::optionalString(object, QStringLiteral("actor_display_name"));
    return item;
}

QJsonObject ActivityFeedItem::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), uuidString(id)},
                       {QStringLiteral("actor_user_id"), uuidString(actorUserId)},
                       {QStringLiteral("event_type"), eventType},
                       {QStringLiteral("payload"), tamlo::toJson(payload)},
                       {QStringLiteral("created_at"), isoMillisecondsUtc(createdAt)}};
    // An absent display name leaves the key out instead of writing null.
    json::putOptional(object, QStringLiteral("actor_display_name"), actorDisplayName);
    return object;
}

QJsonObject FeedEventInsert::toJson() const
{
    // actorUserId is already text and is written as is, with no UUID parsing. The id and creation
    // time are not sent.
    return {{QStringLiteral("actor_user_id"), actorUserId},
            {QStringLiteral("event_type"), eventType},
            {QStringLiteral("payload"), tamlo::toJson(payload)}};
}

FeedActorJoin FeedActorJoin::fromJson(const QJsonObject &object)
{
    return {json::optionalString(object, QStringLiteral("display_name"))};
}

FeedItemWithProfile FeedItemWithProfile::fromJson(const QJsonObject &object)
{
    FeedItemWithProfile row;
    row.id = json::requiredUuid(object, QStringLiteral("id"));
    row.actorUserId = json::requiredUuid(object, QStringLiteral("actor_user_id"));
    row.eventType = json::requiredString(object, QStringLiteral("event_type"));
    row.payload = feedPayloadFromJson(json::requiredObject(object, QStringLiteral("payload")));
    row.createdAt = json::requiredTimestamp(object, QStringLiteral("created_at"));
    // Without a usable "profiles" object, profiles stays empty, and toFeedItem then gives no
    // display name.
    if (const auto profile = json::optionalObject(object, QStringLiteral("profiles")))
        row.profiles = FeedActorJoin::fromJson(*profile);
    return row;
}

ActivityFeedItem FeedItemWithProfile::toFeedItem() const
{
    ActivityFeedItem item;
    item.id = id;
    item.actorUserId = actorUserId;
    item.eventType = eventType;
    item.payload = payload;
    item.createdAt = createdAt;
    // Only the joined name is carried over; the reaction fields start empty.
    item.actorDisplayName = profiles ? profiles->displayName : std::nullopt;
    return item;
}

} // namespace tamlo
