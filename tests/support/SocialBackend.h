#pragma once

#include "BackendDouble.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace tamlo::test {

// The friend side of the hosted backend, installed on a BackendDouble:
//
//  - tables "profiles" (id, display_name, friend_code, building_status,
//    share_location), "friend_requests" (id, sender_id, receiver_id, status,
//    message, created_at, responded_at) and "friendships" (user_id, friend_id,
//    created_at; one row per direction), with the foreign keys
//    "friend_requests_sender_profile_fkey", "friend_requests_receiver_profile_fkey",
//    "friendships_friend_profile_fkey" and "friendships_user_profile_fkey" (two keys
//    per table into "profiles", so an embedding must name its key);
//  - row-level security: a person reads their own profile, their friends' profiles
//    and the profiles of people with an open request between them, and updates only
//    their own; requests are read by their sender and receiver, friendships by their
//    "user_id"; requests and friendships change only through the procedures;
//  - the procedures "generate_friend_code" (target_user_id), "send_friend_request"
//    (code), "accept_friend_request" and "reject_friend_request" (request_id),
//    "remove_friend" (target_friend_id), "block_user" (target_id) and
//    "update_building_status" (new_status, or none), for signed-in callers only,
//    with exactly these parameter names (others give PGRST202, as the service
//    answers an unknown signature) and UUID parameters that must be UUIDs (22P02).
//
// The caller is the token's subject: a "target_user_id" that is not the caller, or
// an answer to a request the caller did not receive, is refused with 403 (42501)
// and recorded in refusals(), so a test can insist that none happened. Identifiers
// are stored and answered in lower case, as the real service does; timestamps that
// procedures write come from the double's clock in Postgres' form.
//
// Further social tables (live activity, the feed, groups) are installed by their
// own installers on the same double; they may join "profiles".
class SocialBackend
{
public:
    static const QString kProfiles;       // "profiles"
    static const QString kFriendRequests; // "friend_requests"
    static const QString kFriendships;    // "friendships"

    // --- Seeding, past every policy
    void addProfile(const QUuid &id, const std::optional<QString> &displayName,
                    const std::optional<QString> &friendCode,
                    const std::optional<QString> &buildingStatus = std::nullopt, bool shareLocation = false);
    // Both directions.
    void makeFriends(const QUuid &a, const QUuid &b);
    // A request with a fresh identifier, which is returned.
    QUuid addFriendRequest(const QUuid &sender, const QUuid &receiver, const QDateTime &createdAt,
                           const QString &status = QStringLiteral("pending"),
                           const std::optional<QString> &message = std::nullopt);

    // --- Inspection
    bool areFriends(const QUuid &a, const QUuid &b) const; // both directions present
    std::optional<QJsonObject> profile(const QUuid &id) const;
    std::optional<QJsonObject> friendRequest(const QUuid &id) const;
    bool hasBlocked(const QUuid &blocker, const QUuid &blocked) const;
    // Every refused call, as "<procedure>: <why>".
    QStringList refusals() const;

    // Postgres' text of a timestamp with time zone: "2026-03-01T10:00:00.000000+00:00".
    static QString timestamp(const QDateTime &moment);

private:
    friend SocialBackend installSocialBackend(BackendDouble &backend);
    struct State;
    SocialBackend(BackendDouble &backend, std::shared_ptr<State> state);

    BackendDouble *m_backend;
    std::shared_ptr<State> m_state;
};

// Adds the tables, keys, policies and procedures above to backend.
SocialBackend installSocialBackend(BackendDouble &backend);

} // namespace tamlo::test
