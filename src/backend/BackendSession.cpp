/*
 * Turns the auth service's session replies and the stored session text into BackendSession values
 * and back. Both fromReply and fromJson use one reader; the only difference is whether a current
 * time is known. encode and decode wrap toJson and fromJson in compact JSON text.
 */
#include "backend/BackendSession.h"

#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QJsonDocument>

namespace tamlo {

namespace {

// now is given only for a service reply. Without it, "expires_in" is ignored, so a stored session
// that has only that field gets no expiry.
BackendSession read(const QJsonObject &o, const std::optional<QDateTime> &now)
{
    BackendSession s;
    s.accessToken = json::requiredString(o, QStringLiteral("access_token"));
    s.refreshToken = json::requiredString(o, QStringLiteral("refresh_token"));
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty())
        throw json::DecodeError(QStringLiteral("empty token"));
    const QJsonObject user = json::requiredObject(o, QStringLiteral("user"));
    s.user.id = json::requiredUuid(user, QStringLiteral("id"));
    const auto email = json::optionalString(user, QStringLiteral("email"));
    // An empty "email" counts as none, the same as a missing one.
    if (email && !email->isEmpty())
        s.user.email = email;
    // 0 is how the service says "no expiry"; a session then never counts as expiring.
    if (const auto at = json::optionalInteger(o, QStringLiteral("expires_at")); at && *at > 0)
        s.expiresAt = fromSecondsSince1970(double(*at));
    else if (now) {
        // Example: with now at 10:00:00 and "expires_in" 3600, the expiry is 11:00:00. A positive
        // "expires_at" takes precedence over it.
        if (const auto in = json::optionalInteger(o, QStringLiteral("expires_in")); in && *in > 0)
            s.expiresAt = addSeconds(*now, double(*in));
    }
    return s;
}

} // namespace

QString BackendUser::idString() const
{
    return uuidString(id);
}

bool BackendSession::expiresWithin(const QDateTime &now, double seconds) const
{
    // An expiry 30 s away checked with seconds 60 gives true; a session with no expiry gives
    // false.
    return expiresAt && secondsBetween(now, *expiresAt) < seconds;
}

BackendSession BackendSession::fromReply(const QJsonObject &reply, const QDateTime &now)
{
    return read(reply, now);
}

BackendSession BackendSession::fromJson(const QJsonObject &json)
{
    return read(json, std::nullopt);
}

QJsonObject BackendSession::toJson() const
{
    QJsonObject userObject{{QStringLiteral("id"), uuidStringLower(user.id)}};
    json::putOptional(userObject, QStringLiteral("email"), user.email);
    QJsonObject o{{QStringLiteral("access_token"), accessToken},
                  {QStringLiteral("refresh_token"), refreshToken},
                  {QStringLiteral("user"), userObject}};
    if (expiresAt)
        o.insert(QStringLiteral("expires_at"), expiresAt->toSecsSinceEpoch());
    return o;
}

QByteArray BackendSession::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<BackendSession> BackendSession::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A malformed text, a document that is not an object, and a shape the reader rejects all yield
    // nothing; only json::DecodeError is caught.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    try {
        return fromJson(doc.object());
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

} // namespace tamlo
