#pragma once

#include "social/AnyCodableValue.h"
#include "social/ReactionType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// One event of the activity feed as the views show it, with its reaction counts and
// the kinds the signed-in person gave. The views change reactionCounts and
// myReactions in their own copies when the person toggles a reaction.
struct ActivityFeedItem
{
    QUuid id;
    QUuid actorUserId; // the person the event is about
    QString eventType; // "deep_focus_achieved", "session_completed", ...
    FeedPayload payload;
    QDateTime createdAt;
    std::optional<QString> actorDisplayName;
    QMap<ReactionType, int> reactionCounts; // not coded
    QSet<ReactionType> myReactions;         // not coded

    // "id", "actor_user_id", "event_type", "payload", "created_at" required,
    // "actor_display_name" optional; counts and kinds come out empty. Throws
    // json::DecodeError.
    static ActivityFeedItem fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    friend bool operator==(const ActivityFeedItem &, const ActivityFeedItem &) = default;
};

// The insert body of "activity_feed"; the backend fills "id" and "created_at".
struct FeedEventInsert
{
    QString actorUserId; // the identifier text as the account holds it
    QString eventType;
    FeedPayload payload;

    QJsonObject toJson() const;
};

// The actor's profile joined into a feed row.
struct FeedActorJoin
{
    std::optional<QString> displayName;

    static FeedActorJoin fromJson(const QJsonObject &object);
};

// A row of "activity_feed" read with the actor's profile
// ("*, profiles!activity_feed_actor_user_id_fkey(display_name)").
struct FeedItemWithProfile
{
    QUuid id;
    QUuid actorUserId;
    QString eventType;
    FeedPayload payload;
    QDateTime createdAt;
    std::optional<FeedActorJoin> profiles;

    // Throws json::DecodeError.
    static FeedItemWithProfile fromJson(const QJsonObject &object);
    // The item the views show: the same facts, the profile's name, no reactions yet.
    ActivityFeedItem toFeedItem() const;
};

} // namespace tamlo
