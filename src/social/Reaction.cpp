/*
 * Decodes the backend's reaction rows and the reply of the toggle call from JSON objects. Each
 * field goes through the required-key helpers of platform/Json, so a missing or mistyped key fails
 * the whole object.
 */
#include "social/Reaction.h"

#include "backend/BackendTimestamp.h"
#include "platform/Json.h"

namespace tamlo {

Reaction Reaction::fromJson(const QJsonObject &object)
{
    Reaction reaction;
    reaction.id = json::requiredUuid(object, QStringLiteral("id"));
    reaction.userId = json::requiredUuid(object, QStringLiteral("user_id"));
    reaction.feedItemId = json::requiredUuid(object, QStringLiteral("feed_item_id"));
    reaction.reactionType = json::requiredString(object, QStringLiteral("reaction_type"));
    reaction.createdAt = json::requiredTimestamp(object, QStringLiteral("created_at"));
    return reaction;
}

ToggleReactionResponse ToggleReactionResponse::fromJson(const QJsonObject &object)
{
    // Braced in declaration order: action first, then reaction_type.
    return {json::requiredString(object, QStringLiteral("action")),
            json::requiredString(object, QStringLiteral("reaction_type"))};
}

} // namespace tamlo
