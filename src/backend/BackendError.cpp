/*
 * Builds a BackendError for each failure kind and turns it into a description that is safe to log.
 * http() reads the service's JSON error body and takes the code and texts from PostgREST or
 * auth-service field names, in a fixed order of preference. networkText maps Qt network errors to
 * short texts of its own instead of the reply's error string. isRefreshTokenRefused decides from
 * the status and the code whether another renewal could ever succeed.
 */
#include "backend/BackendError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace tamlo {

namespace {

// A string value is returned as it is and a number as its integer text (400 gives "400"); anything
// else, including a missing key, gives an empty string.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

QString firstText(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    // The first key with non-empty text wins, so an empty "message" falls through to "msg" and
    // then to "error_description".
    for (const char *key : keys) {
        QString value = text(o, key);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Short texts of our own: QNetworkReply::errorString() names the URL, and a URL
// may carry identifiers in its query.
QString networkText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("timed out");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("cancelled or timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS handshake failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("the network is unavailable");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("proxy failure");
    default:
        // Any error not listed shows only "failure " and the enum's integer value.
        return QStringLiteral("failure %1").arg(int(error));
    }
}

} // namespace

BackendError BackendError::network(QNetworkReply::NetworkError error)
{
    BackendError e;
    e.kind = Kind::Network;
    e.networkError = error;
    return e;
}

BackendError BackendError::http(int status, const QByteArray &body)
{
    BackendError e;
    e.kind = Kind::Http;
    e.httpStatus = status;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // A body that is not a JSON object (empty, HTML, an array) leaves the code and texts empty, so
    // the description is just "HTTP <status>".
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject o = doc.object();
        // PostgREST: code (text), message, details, hint. Auth service: error_code
        // and msg, older forms error and error_description; "code" is then the status.
        const QJsonValue code = o.value(QLatin1String("code"));
        // A string "code" is PostgREST's. A numeric one is the auth service repeating the status,
        // so error_code or error is used instead:
        // {"code":400,"error_code":"refresh_token_not_found"} gives the code
        // "refresh_token_not_found".
        e.code = code.isString() ? code.toString() : firstText(o, {"error_code", "error"});
        e.message = firstText(o, {"message", "msg", "error_description"});
        e.details = text(o, "details");
        e.hint = text(o, "hint");
    }
    return e;
}

BackendError BackendError::invalidReply(const QString &message)
{
    return of(Kind::InvalidReply, message);
}

BackendError BackendError::invalidRequest(const QString &message)
{
    return of(Kind::InvalidRequest, message);
}

BackendError BackendError::of(Kind kind, const QString &message)
{
    BackendError e;
    e.kind = kind;
    e.message = message;
    return e;
}

bool BackendError::isRefreshTokenRefused() const
{
    // The auth service's invalid-grant answers, older ("invalid_grant") and newer
    // (the specific codes) forms alike; other 4xx answers may be passing.
    static const QStringList refusals{
        QStringLiteral("invalid_grant"),
        QStringLiteral("refresh_token_not_found"),
        QStringLiteral("refresh_token_already_used"),
        QStringLiteral("session_not_found"),
        QStringLiteral("session_expired"),
        QStringLiteral("user_not_found"),
    };
    // Only a 400 or 401 carrying one of these codes counts. A 500, or a 400 with another code,
    // stays a passing failure that a later renewal may get past.
    return kind == Kind::Http && (httpStatus == 400 || httpStatus == 401) && refusals.contains(code);
}

QString BackendError::description() const
{
    // The code and the message are appended only when present: status 406 with code PGRST116 and
    // message "x" gives "HTTP 406 PGRST116: x"; with neither it gives "HTTP 406".
    const auto withMessage = [this](QString head) {
        if (!code.isEmpty())
            head += u' ' + code;
        if (!message.isEmpty())
            head += QStringLiteral(": ") + message;
        return head;
    };
    switch (kind) {
    case Kind::Network:
        // Only networkText's fixed text is used, so no URL or query string reaches the
        // description.
        return QStringLiteral("Network error: ") + networkText(networkError);
    case Kind::Http:
        return withMessage(QStringLiteral("HTTP %1").arg(httpStatus));
    case Kind::InvalidReply:
        return QStringLiteral("Invalid reply from the backend: ") + message;
    case Kind::NotSignedIn:
        return QStringLiteral("Not signed in");
    case Kind::NoPendingSignIn:
        return QStringLiteral("No sign-in was started here");
    case Kind::SignInRejected:
        return withMessage(QStringLiteral("Sign-in rejected"));
    case Kind::InvalidRequest:
        return QStringLiteral("Invalid request: ") + message;
    case Kind::SessionChanged:
        return QStringLiteral("The session changed while it was being refreshed");
    case Kind::ChannelRefused:
        return QStringLiteral("Realtime channel refused: ") + message;
    }
    // Reached only for a kind value outside the listed enumerators, since each case returns.
    return QStringLiteral("Backend error");
}

} // namespace tamlo
