#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace tamlo::test {

class BackendDouble;

// The backend objects of live activity and the feed, as the hosted service has them:
//  - "user_activity": one row per person keyed by "user_id"; "updated_at" set on
//    every write; written by its owner, read by the owner and their friends;
//  - "activity_feed": events with a backend "id" and "created_at", the actor's
//    profile joined through "activity_feed_actor_user_id_fkey"; inserted by the
//    actor, read by the actor and their friends;
//  - "reactions": one row per person, item and kind; read with the item;
//  - "toggle_reaction" ("p_feed_item_id", "p_reaction_type"): adds the caller's
//    reaction, or removes it when there is one; {"action", "reaction_type"};
//  - "profiles" and "friendships" (both directions of a friendship are rows), only
//    when the double does not have them yet.
// Row-level security goes by the caller's token, also for realtime subscribers.
void installActivityBackend(BackendDouble &backend);

// A profile row for id.
void addProfile(BackendDouble &backend, const QUuid &id, const QString &displayName);
// Makes a and b friends (a row in each direction).
void addFriendship(BackendDouble &backend, const QUuid &a, const QUuid &b);
// Whether the friendship rows make b a friend of a.
bool areFriends(const BackendDouble &backend, const QUuid &a, const QUuid &b);

// A moment as the backend writes timestamptz columns: "2026-03-10T09:00:00.000000+00:00".
QString backendTimestampText(const QDateTime &moment);

} // namespace tamlo::test
