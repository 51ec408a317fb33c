#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

namespace tamlo {

// A failed backend call. The description is built from the failure's kind, the HTTP
// status and the service's own code and message; it never holds a URL, a token or a
// request body, so callers may log it.
struct BackendError
{
    enum class Kind {
        Network,         // no HTTP answer: refused, unreachable, timed out, cancelled
        Http,            // the service answered with a status outside 200-299
        InvalidReply,    // a 2xx answer whose body is not what the call expects
        NotSignedIn,     // the call needs a session and the client holds none
        NoPendingSignIn, // a code exchange without the verifier of a sign-in started here
        SignInRejected,  // the sign-in callback carries an OAuth "error" item
        InvalidRequest,  // the call was refused before sending (bad name, unsafe shape)
        SessionChanged,  // the session was replaced or dropped while a refresh ran
        ChannelRefused,  // the realtime service refused to join a channel (its reason in message)
    };

    Kind kind = Kind::Network;
    int httpStatus = 0;
    // The service's error code and texts: PostgREST's "code", "message", "details",
    // "hint"; the auth service's "error_code"/"error" and "msg"/"error_description";
    // for SignInRejected the callback's "error" and "error_description".
    QString code;
    QString message;
    QString details;
    QString hint;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;

    static BackendError network(QNetworkReply::NetworkError error);
    // Reads the service's error JSON from body when there is one.
    static BackendError http(int status, const QByteArray &body);
    static BackendError invalidReply(const QString &message);
    static BackendError invalidRequest(const QString &message);
    static BackendError of(Kind kind, const QString &message = {});

    // "HTTP 406 PGRST116: JSON object requested, multiple (or no) rows returned",
    // "Network error: connection refused", ...
    QString description() const;

    bool isUnauthorized() const { return kind == Kind::Http && httpStatus == 401; }
    // The auth service refused a refresh token for good (revoked by a sign-out
    // elsewhere, rotated away, or unknown): renewing with it again cannot succeed.
    bool isRefreshTokenRefused() const;
    // A single-row request that matched no row (or more than one).
    bool isNotExactlyOneRow() const { return kind == Kind::Http && httpStatus == 406 && code == u"PGRST116"; }
};

} // namespace tamlo
