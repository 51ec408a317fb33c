#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// The signed-in person as the auth service describes them.
struct BackendUser
{
    QUuid id;
    std::optional<QString> email; // absent when the record has none (or an empty one)

    // The canonical upper-case text, the user key of the whole program.
    QString idString() const;

    bool operator==(const BackendUser &) const = default;
};

// A sign-in session of the auth service: the bearer token for requests, the token
// that renews it, its expiry and the user.
struct BackendSession
{
    QString accessToken;
    QString refreshToken;
    std::optional<QDateTime> expiresAt; // absent when the service gave no expiry
    BackendUser user;

    // Whether less than `seconds` remain before the expiry (an expired session
    // included). A session without expiry never counts as expiring.
    bool expiresWithin(const QDateTime &now, double seconds) const;

    // The auth service's session reply: "access_token", "refresh_token", "user" with
    // "id" and optional "email", and "expires_at" (seconds since 1970) or else
    // "expires_in" (seconds from now). Throws json::DecodeError.
    static BackendSession fromReply(const QJsonObject &reply, const QDateTime &now);

    // The stored form, the reply's shape without "expires_in"; tokens included, so it
    // belongs in the secret store only.
    QJsonObject toJson() const;
    static BackendSession fromJson(const QJsonObject &json); // throws json::DecodeError
    QByteArray encode() const;
    static std::optional<BackendSession> decode(const QByteArray &bytes);

    bool operator==(const BackendSession &) const = default;
};

} // namespace tamlo
