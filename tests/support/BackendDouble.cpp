/*
 * Implements the backend double's HTTP entry point, its HS256 token signing and checking, the auth
 * endpoints and edge-function dispatch. Every request from HttpTestServer reaches handle, which
 * routes by path, checks the API key and bearer token, and hands REST calls on to rest with the
 * caller's claims. authorize stores a one-time code in m_codes that the "pkce" grant of token
 * consumes. sessionReply records each refresh token in m_refreshTokens, where the refresh grant
 * rotates it, logout deactivates it, and isSessionActive and activeSessionCount read it. Token
 * expiry is judged against m_clock, so a fake clock controls it.
 */
#include "BackendDouble.h"

#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace tamlo::test {

namespace {

// Base64url without "=" padding, the encoding of each JWT segment and of PKCE challenges.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    // HMAC writes the digest length into length, which is 32 for SHA-256, so only that part of the
    // buffer is copied.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
         size_t(data.size()), out, &length);
    return QByteArray(reinterpret_cast<const char *>(out), int(length));
}

// Each byte is drawn separately from the system generator in the range 0..255.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// Rejects both malformed JSON and valid JSON that is not an object, such as an array.
std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The auth service's error body.
HttpResponse authError(int status, const char *errorCode, const char *message)
{
    return HttpResponse::json(status, QJsonObject{{QStringLiteral("code"), status},
                                                  {QStringLiteral("error_code"), QLatin1String(errorCode)},
                                                  {QStringLiteral("msg"), QLatin1String(message)}});
}

// What a form encoder writes (spaces as "+"), as the auth service redirects.
QByteArray formEncode(const QString &text)
{
    // Spaces are first left unencoded and then turned into "+". For example, "access denied"
    // becomes "access+denied".
    return text.toUtf8().toPercentEncoding(" ").replace(' ', '+');
}

bool isVerifierText(const QString &text)
{
    // A verifier must be 43 to 128 characters, each a letter, digit, "-", ".", "_" or "~".
    if (text.size() < 43 || text.size() > 128)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' ||
                        u == u'.' || u == u'_' || u == u'~';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// m_http is listed before m_secret and initialised first, but its handler runs only on requests,
// and listen is called last, after the secret, anon key and realtime are ready.
BackendDouble::BackendDouble(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_http(new HttpTestServer([this](const HttpRequest &r) { return handle(r); }, this))
    , m_secret(randomBytes(32))
{
    m_signInUser = {QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14")),
                    QStringLiteral("jane.doe@example.com")};
    // The anon key carries no "exp", so verify never treats it as expired.
    m_anonKey = signToken(
        {{QStringLiteral("iss"), QStringLiteral("supabase")}, {QStringLiteral("role"), QStringLiteral("anon")}});
    setUpRealtime();
    m_http->listen();
}

BackendDouble::~BackendDouble() = default;

// --- Tokens

QString BackendDouble::signToken(const QJsonObject &claims) const
{
    const QByteArray header = QJsonDocument(QJsonObject{{QStringLiteral("alg"), QStringLiteral("HS256")},
                                                        {QStringLiteral("typ"), QStringLiteral("JWT")}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64(kBase64Url);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    const QByteArray input = header + '.' + payload;
    // The signature covers "header.payload" exactly as sent, so verify can recompute it from the
    // first two segments.
    return QString::fromLatin1(input + '.' + hmacSha256(m_secret, input).toBase64(kBase64Url));
}

QString BackendDouble::accessToken(const QUuid &user, const QDateTime &expiresAt) const
{
    return signToken({{QStringLiteral("sub"), uuidStringLower(user)},
                      {QStringLiteral("role"), QStringLiteral("authenticated")},
                      {QStringLiteral("aud"), QStringLiteral("authenticated")},
                      {QStringLiteral("exp"), expiresAt.toSecsSinceEpoch()}});
}

std::optional<QJsonObject> BackendDouble::verify(const QString &token, bool *expired) const
{
    // Reset up front, so callers only see true when the expiry check failed.
    if (expired)
        *expired = false;
    const QList<QByteArray> parts = token.toLatin1().split('.');
    // A JWT has exactly three dot-separated parts; any other count is refused.
    if (parts.size() != 3)
        return std::nullopt;
    const auto header = jsonObject(QByteArray::fromBase64(parts[0], kBase64Url));
    // A token naming any algorithm other than HS256 is refused before its signature is checked.
    if (!header || header->value(QStringLiteral("alg")).toString() != u"HS256")
        return std::nullopt;
    const QByteArray expected = hmacSha256(m_secret, parts[0] + '.' + parts[1]);
    const QByteArray given = QByteArray::fromBase64(parts[2], kBase64Url);
    // The size check must come first because CRYPTO_memcmp compares a fixed number of bytes. Its
    // running time does not depend on where the bytes differ.
    if (given.size() != expected.size() ||
        CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) != 0)
        return std::nullopt;
    auto claims = jsonObject(QByteArray::fromBase64(parts[1], kBase64Url));
    if (!claims)
        return std::nullopt;
    const QJsonValue exp = claims->value(QStringLiteral("exp"));
    // A missing "exp" means no expiry. A non-numeric one counts as expired, as does one at or
    // before now, e.g. exp 1000 with now 1000.
    if (!exp.isUndefined() && (!exp.isDouble() || exp.toDouble() <= double(m_clock.now().toSecsSinceEpoch()))) {
        if (expired)
            *expired = true;
        return std::nullopt;
    }
    return claims;
}

QJsonObject BackendDouble::sessionReply(const User &user, const QString &sessionId)
{
    const qint64 now = m_clock.now().toSecsSinceEpoch();
    // For example, now 1000 with the default lifetime of 3600 gives exp and expires_at 4600.
    const qint64 expiresAt = now + m_tokenLifetime;
    const QString access = signToken({{QStringLiteral("sub"), uuidStringLower(user.id)},
                                      {QStringLiteral("role"), QStringLiteral("authenticated")},
                                      {QStringLiteral("aud"), QStringLiteral("authenticated")},
                                      {QStringLiteral("email"), user.email},
                                      {QStringLiteral("session_id"), sessionId},
                                      {QStringLiteral("iat"), now},
                                      {QStringLiteral("exp"), expiresAt}});
    // 16 random bytes give a 22-character refresh token. It is stored active and tied to the
    // session id, which stays the same across refreshes.
    const QString refresh = QString::fromLatin1(randomBytes(16).toBase64(kBase64Url));
    m_refreshTokens.insert(refresh, {user, sessionId, true});
    return {
        {QStringLiteral("access_token"), access},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), m_tokenLifetime},
        {QStringLiteral("expires_at"), expiresAt},
        {QStringLiteral("refresh_token"), refresh},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), uuidStringLower(user.id)},
                                             {QStringLiteral("aud"), QStringLiteral("authenticated")},
                                             {QStringLiteral("role"), QStringLiteral("authenticated")},
                                             {QStringLiteral("email"), user.email},
                                             {QStringLiteral("app_metadata"),
                                              QJsonObject{{QStringLiteral("provider"), QStringLiteral("google")}}}}}};
}

QJsonObject BackendDouble::issueSession(const User &user)
{
    return sessionReply(user, uuidStringLower(newUuid()));
}

bool BackendDouble::isRefreshTokenActive(const QString &refreshToken) const
{
    const auto it = m_refreshTokens.constFind(refreshToken);
    return it != m_refreshTokens.constEnd() && it->active;
}

bool BackendDouble::isSessionActive(const QString &sessionId) const
{
    // A session counts as active while any of its refresh tokens is still active.
    return std::any_of(m_refreshTokens.cbegin(), m_refreshTokens.cend(),
                       [&sessionId](const Refresh &r) { return r.active && r.sessionId == sessionId; });
}

int BackendDouble::activeSessionCount(const QUuid &user) const
{
    // A set, so a session is counted once even if several of its refresh tokens are active.
    QSet<QString> sessions;
    for (const Refresh &r : m_refreshTokens) {
        if (r.active && r.user.id == user)
            sessions.insert(r.sessionId);
    }
    return int(sessions.size());
}

void BackendDouble::setAuthorizeError(const QString &code, const QString &description)
{
    m_authorizeError = std::pair{code, description};
}

// --- Dispatch

HttpResponse BackendDouble::handle(const HttpRequest &request)
{
    // Routes in order: authorize and "/functions/v1/" (14 characters, cut off to get the function
    // name) bypass the API key, while every other path needs it.
    const QByteArray path = request.path;
    // The browser opens the authorize address; it sends no API key.
    if (path == "/auth/v1/authorize") {
        if (request.method != "GET")
            return authError(405, "method_not_allowed", "method not allowed");
        return authorize(request);
    }
    // The functions' gateway asks no API key; a function checks the bearer token itself.
    if (path.startsWith("/functions/v1/"))
        return function(request, QString::fromUtf8(path.mid(14)));
    if (!request.hasHeader("apikey")) {
        return HttpResponse::json(
            401, QJsonObject{
                     {QStringLiteral("message"), QStringLiteral("No API key found in request")},
                     {QStringLiteral("hint"), QStringLiteral("No `apikey` request header or url param was found.")}});
    }
    // The key must equal the anon key byte for byte; no other token is accepted in apikey.
    if (request.header("apikey") != m_anonKey.toLatin1())
        return HttpResponse::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});

    // Wrong methods on known auth paths get 405, and unknown auth paths get 404, both in the auth
    // error shape.
    if (path == "/auth/v1/token")
        return request.method == "POST" ? token(request) : authError(405, "method_not_allowed", "method not allowed");
    if (path == "/auth/v1/logout")
        return request.method == "POST" ? logout(request) : authError(405, "method_not_allowed", "method not allowed");
    if (path.startsWith("/auth/v1/"))
        return authError(404, "not_found", "unknown auth endpoint");

    if (path.startsWith("/rest/v1/")) {
        // Without an Authorization header the caller is anon with an empty subject.
        Claims claims{QString(), QStringLiteral("anon")};
        if (request.hasHeader("Authorization")) {
            const QByteArray authorization = request.header("Authorization");
            bool expired = false;
            // "Bearer " is 7 characters. A header with any other scheme leaves verified empty and
            // gets the non-expired 401.
            const auto verified = authorization.startsWith("Bearer ")
                                      ? verify(QString::fromLatin1(authorization.mid(7)), &expired)
                                      : std::nullopt;
            // Expired tokens get their own code, message and WWW-Authenticate description so a
            // client can tell "refresh" from "bad token".
            if (!verified) {
                return HttpResponse::json(401,
                                          QJsonObject{{QStringLiteral("code"), expired ? QStringLiteral("PGRST303")
                                                                                       : QStringLiteral("PGRST301")},
                                                      {QStringLiteral("message"),
                                                       expired ? QStringLiteral("JWT expired")
                                                               : QStringLiteral("JWSError JWSInvalidSignature")},
                                                      {QStringLiteral("details"), QJsonValue::Null},
                                                      {QStringLiteral("hint"), QJsonValue::Null}})
                    .withHeader("WWW-Authenticate",
                                expired
                                    ? QByteArray("Bearer error=\"invalid_token\", error_description=\"JWT expired\"")
                                    : QByteArray("Bearer error=\"invalid_token\""));
            }
            claims.subject = verified->value(QStringLiteral("sub")).toString();
            claims.role = verified->value(QStringLiteral("role")).toString();
        }
        return rest(request, claims);
    }
    // Anything outside the auth, functions and REST prefixes gets a plain-text 404.
    return HttpResponse::text(404, "not found");
}

// --- Auth

HttpResponse BackendDouble::authorize(const HttpRequest &request)
{
    // A missing provider reads as an empty string and is refused like any provider other than
    // google.
    if (request.queryValue(QStringLiteral("provider")).value_or(QString()) != u"google")
        return authError(400, "validation_failed", "Unsupported provider: provider is not enabled");
    const QString redirect = request.queryValue(QStringLiteral("redirect_to")).value_or(QString());
    const QUrl redirectUrl(redirect, QUrl::StrictMode);
    // StrictMode parsing plus the scheme check refuses relative or garbled redirect_to values.
    if (redirect.isEmpty() || !redirectUrl.isValid() || redirectUrl.scheme().isEmpty())
        return authError(400, "validation_failed", "redirect_to must be a URL");
    // This double only speaks the PKCE flow: no challenge would mean the implicit flow.
    const QString challenge = request.queryValue(QStringLiteral("code_challenge")).value_or(QString());
    const QString method = request.queryValue(QStringLiteral("code_challenge_method")).value_or(QString());
    if (challenge.isEmpty())
        return authError(400, "validation_failed", "PKCE flow requires code_challenge");
    if (method.compare(QLatin1String("s256"), Qt::CaseInsensitive) != 0)
        return authError(400, "validation_failed", "code_challenge_method must be s256");
    // 32 digest bytes in base64url without padding take exactly 43 characters, so both the length
    // and the decoded size must match.
    if (challenge.size() != 43 || QByteArray::fromBase64(challenge.toLatin1(), kBase64Url).size() != 32)
        return authError(400, "validation_failed", "code_challenge is not a SHA-256 digest");
    // Recorded before the error branch, so it is kept even when the redirect carries an error.
    m_lastChallenge = challenge;

    QByteArray location = redirect.toUtf8() + (redirect.contains(u'?') ? '&' : '?');
    if (m_authorizeError) {
        location += "error=" + formEncode(m_authorizeError->first) +
                    "&error_description=" + formEncode(m_authorizeError->second);
        // The error applies to one authorize request only; the next one issues a code again.
        m_authorizeError.reset();
    } else {
        const QString code = uuidStringLower(newUuid());
        // The code is bound to the challenge and the current sign-in user, and expires 300 seconds
        // after the clock's now.
        m_codes.insert(code, {challenge, m_signInUser, addSeconds(m_clock.now(), 300)});
        location += "code=" + code.toLatin1();
    }
    return HttpResponse::empty(302).withHeader("Location", location);
}

HttpResponse BackendDouble::token(const HttpRequest &request)
{
    // The body must be JSON, while grant_type travels in the query string.
    if (!request.header("Content-Type").startsWith("application/json"))
        return authError(400, "validation_failed", "Content-Type must be application/json");
    const auto body = jsonObject(request.body);
    if (!body)
        return authError(400, "bad_json", "Could not parse request body as JSON");
    const QString grant = request.queryValue(QStringLiteral("grant_type")).value_or(QString());

    if (grant == u"pkce") {
        const QString code = body->value(QStringLiteral("auth_code")).toString();
        const QString verifier = body->value(QStringLiteral("code_verifier")).toString();
        if (code.isEmpty() || verifier.isEmpty())
            return authError(400, "validation_failed",
                             "invalid request: both auth code and code verifier should be non-empty");
        // An unknown code and an expired one (expiresAt at or before now) get the same 404.
        const auto it = m_codes.constFind(code);
        if (it == m_codes.constEnd() || it->expiresAt <= m_clock.now())
            return authError(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
        // The verifier's form is checked only after the code is found, so an unknown code reports
        // the flow-state error first.
        if (!isVerifierText(verifier))
            return authError(400, "validation_failed", "code verifier should be 43 to 128 unreserved characters");
        // SHA-256 of the verifier in base64url must equal the stored challenge byte for byte.
        const QByteArray computed =
            QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(kBase64Url);
        if (computed != it->challenge.toLatin1())
            return authError(400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
        // The user is copied before remove, which invalidates it. Removing the code makes a second
        // exchange of it fail with 404.
        const User user = it->user;
        m_codes.remove(code);
        return HttpResponse::json(200, issueSession(user));
    }
    if (grant == u"refresh_token") {
        const QString refresh = body->value(QStringLiteral("refresh_token")).toString();
        if (refresh.isEmpty())
            return authError(400, "validation_failed", "refresh_token is required");
        // A non-const find, so the matching record can be marked used in place.
        const auto it = m_refreshTokens.find(refresh);
        if (it == m_refreshTokens.end())
            return authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        if (!it->active)
            return authError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
        // Rotation: the old token is deactivated, and a later use gets "already used".
        it->active = false;
        // Copied because sessionReply inserts into m_refreshTokens, which can invalidate it.
        const Refresh used = *it;
        return HttpResponse::json(200, sessionReply(used.user, used.sessionId));
    }
    return authError(400, "unsupported_grant_type", "unsupported grant type");
}

HttpResponse BackendDouble::logout(const HttpRequest &request)
{
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer "))
        return authError(401, "no_authorization", "This endpoint requires a Bearer token");
    const auto claims = verify(QString::fromLatin1(authorization.mid(7)));
    if (!claims || claims->value(QStringLiteral("role")).toString() != u"authenticated")
        return authError(403, "bad_jwt", "invalid JWT: unable to parse or verify signature");
    // With no scope parameter, logout defaults to "global".
    const QString scope = request.queryValue(QStringLiteral("scope")).value_or(QStringLiteral("global"));
    if (scope != u"global" && scope != u"local" && scope != u"others")
        return authError(400, "validation_failed", "scope must be global, local or others");
    // A "sub" that is not a UUID matches no refresh token, yet the reply is still 204.
    const auto user = parseUuid(claims->value(QStringLiteral("sub")).toString());
    const QString sessionId = claims->value(QStringLiteral("session_id")).toString();
    for (Refresh &r : m_refreshTokens) {
        if (!user || r.user.id != *user)
            continue;
        const bool same = r.sessionId == sessionId;
        // global ends every session of the user, local only the token's own session_id, and others
        // every session but that one.
        if (scope == u"global" || (scope == u"local" && same) || (scope == u"others" && !same))
            r.active = false;
    }
    return HttpResponse::empty(204);
}

// --- Functions

void BackendDouble::addFunction(const QString &name, Handler handler, bool verifyJwt)
{
    // Registering the same name again replaces the earlier handler.
    m_functions.insert(name, {std::move(handler), verifyJwt});
}

HttpResponse BackendDouble::function(const HttpRequest &request, const QString &name)
{
    const auto it = m_functions.constFind(name);
    if (it == m_functions.constEnd()) {
        return HttpResponse::json(
            404, QJsonObject{{QStringLiteral("code"), QStringLiteral("NOT_FOUND")},
                             {QStringLiteral("message"), QStringLiteral("Requested function was not found")}});
    }
    Call call;
    call.role = QStringLiteral("anon");
    const QByteArray authorization = request.header("Authorization");
    std::optional<QJsonObject> claims;
    // The token is verified even when the function does not require one, so an optional valid
    // token still identifies the caller.
    if (authorization.startsWith("Bearer "))
        claims = verify(QString::fromLatin1(authorization.mid(7)));
    // A missing header and an invalid token get different messages. A header without "Bearer "
    // counts as invalid, not missing.
    if (it->verifyJwt && !request.hasHeader("Authorization"))
        return HttpResponse::json(
            401, QJsonObject{{QStringLiteral("code"), 401},
                             {QStringLiteral("message"), QStringLiteral("Missing authorization header")}});
    if (it->verifyJwt && !claims)
        return HttpResponse::json(401, QJsonObject{{QStringLiteral("code"), 401},
                                                   {QStringLiteral("message"), QStringLiteral("Invalid JWT")}});
    // With verifyJwt off, an invalid or absent token leaves the call as anon with an empty subject
    // and session id.
    if (claims) {
        call.subject = claims->value(QStringLiteral("sub")).toString();
        call.role = claims->value(QStringLiteral("role")).toString();
        call.sessionId = claims->value(QStringLiteral("session_id")).toString();
    }
    call.payload = request.json();
    call.request = request;
    return it->handler(call);
}

} // namespace tamlo::test

#include "moc_BackendDouble.cpp"
