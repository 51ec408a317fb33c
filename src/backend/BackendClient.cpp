/*
 * Talks HTTP to the sign-in, data and functions endpoints of one service. Each call builds a
 * request with makeRequest, sends it through send, and gets back an Answer (a status or a network
 * error); answers below 500 raise serviceAnswered, which resends sign-outs that failed earlier.
 * The session lives in m_session. replaceSession bumps m_generation, so the answer to a refresh
 * started under an older session is dropped. m_signInEpoch does the same for code exchanges.
 * authorizeUrl must run before exchangeCodeForSession because it creates the PKCE verifier.
 * Completions run only while their context object still exists.
 */
#include "backend/BackendClient.h"

#include "backend/Pkce.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace tamlo {

namespace {

// Any JSON text, scalars included (QJsonDocument reads only objects and arrays).
std::optional<QJsonValue> parseJsonValue(const QByteArray &body)
{
    QJsonParseError error;
    // Wrapping the body in brackets lets scalars parse: "42" becomes "[42]" and yields 42; "1,2"
    // becomes a two-element array and is rejected; an empty body becomes "[]" and is rejected too.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

QByteArray compactJson(const QJsonValue &value)
{
    // Anything that is not an array is written as an object; callers check that a function body is
    // an object or array before it gets here.
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

bool isFunctionName(const QString &name)
{
    // Allows 1 to 128 ASCII letters, digits, '_' and '-', so the name stays a single segment when
    // appended to "/functions/v1/".
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

bool isSuccess(int status)
{
    // Only 2xx counts as success; with redirects not followed, a 3xx reply is a failure too.
    return status >= 200 && status < 300;
}

} // namespace

// One HTTP exchange as seen by the client: an answer with a status, or a network
// failure without one.
struct BackendClient::Answer
{
    // True only when an HTTP status arrived and the transfer limit did not cut the transfer off.
    bool answered = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // No status gives a network error, a non-2xx status gives an HTTP error carrying the body, and
    // 2xx gives nothing.
    std::optional<BackendError> failure() const
    {
        if (!answered)
            return BackendError::network(error);
        if (!isSuccess(status))
            return BackendError::http(status, body);
        return std::nullopt;
    }
};

QByteArray FunctionResponse::header(const QByteArray &name) const
{
    // Header names compare case-insensitively and the first match wins; a missing header and an
    // empty value both return an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

BackendClient::BackendClient(const QUrl &baseUrl, const QString &anonKey, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_clock(clock)
    , m_anonKey(anonKey)
{
    // Query and fragment are dropped, and the path is kept without trailing slashes: a base path
    // "/api/" becomes "/api", so endpoint("/auth/v1/token") gives "/api/auth/v1/token".
    m_baseUrl = baseUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    m_basePath = m_baseUrl.path();
    // Chops any slash that is still left, so joining with a path that starts with '/' never
    // doubles the slash.
    while (m_basePath.endsWith(u'/'))
        m_basePath.chop(1);
    // A sign-out the service missed goes again once it answers.
    connect(
        this, &BackendClient::serviceAnswered, this,
        [this] {
            // Answers to the resend itself do not count: a logout the service keeps
            // refusing would otherwise go again and again.
            if (hasPendingRevocation() && m_answers > m_answersWhenResendEnded)
                resendPendingSignOuts();
        },
        Qt::QueuedConnection);
}

BackendClient::~BackendClient() = default;

QUrl BackendClient::callbackUrl(const QString &scheme)
{
    return QUrl(scheme + QStringLiteral("://auth-callback"));
}

QUrl BackendClient::endpoint(const QString &path, const QByteArray &query) const
{
    QUrl url = m_baseUrl;
    url.setPath(m_basePath + path);
    // Callers pass a query that is already percent-encoded; StrictMode keeps Qt from re-encoding
    // it.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QNetworkRequest BackendClient::makeRequest(const QUrl &url, const QString &bearer, int timeoutMs,
                                           bool withPublicKey) const
{
    QNetworkRequest request(url);
    // The apikey header is left out only when withPublicKey is false, as for the functions
    // gateway.
    if (withPublicKey)
        request.setRawHeader("apikey", m_anonKey.toUtf8());
    // An empty bearer sends no Authorization header at all.
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    request.setTransferTimeout(timeoutMs);
    // The service never redirects an API call; following one could carry the token elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void BackendClient::send(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body,
                         std::function<void(const Answer &)> onAnswer, int transferLimitMs)
{
    QNetworkReply *reply =
        method == "GET" ? m_network->get(request) : m_network->sendCustomRequest(request, method, body);
    const QString path = request.url().path();
    // The request's own timeout only notices silence; a server that trickles bytes
    // is cut off here.
    auto overLimit = std::make_shared<bool>(false);
    if (transferLimitMs > 0) {
        // The timer's context is the reply, so it dies with the reply and cannot abort a deleted
        // one; overLimit is shared so the finished handler can tell this abort from any other
        // failure.
        QTimer::singleShot(transferLimitMs, reply, [reply, overLimit] {
            *overLimit = true;
            reply->abort();
        });
    }
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, method, path, overLimit, onAnswer = std::move(onAnswer)]() {
                // The reply is released after this handler returns, so reading its attributes and
                // body here is still valid.
                reply->deleteLater();
                Answer answer;
                // The attribute is invalid when no HTTP response arrived, e.g. on a DNS or TLS
                // failure.
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                // A transfer cut off at its limit has no answer, whatever had arrived of it.
                if (status.isValid() && !*overLimit) {
                    answer.answered = true;
                    answer.status = status.toInt();
                    answer.headers = reply->rawHeaderPairs();
                    answer.body = reply->readAll();
                    TAMLO_DEBUG(QStringLiteral("[Backend] %1 %2 -> %3")
                                    .arg(QString::fromLatin1(method), path, QString::number(answer.status)));
                } else {
                    // A transfer cut off here reports TimeoutError rather than the abort error
                    // that Qt gives it.
                    answer.error = *overLimit ? QNetworkReply::TimeoutError : reply->error();
                    TAMLO_DEBUG(
                        QStringLiteral("[Backend] %1 %2 -> %3")
                            .arg(QString::fromLatin1(method), path, BackendError::network(answer.error).description()));
                }
                // A 5xx status or a missing answer does not count as the service being reachable,
                // so it triggers no resend of pending sign-outs.
                if (answer.answered && answer.status < 500) {
                    ++m_answers;
                    emit serviceAnswered();
                }
                onAnswer(answer);
            });
}

template <typename T>
void BackendClient::later(QObject *context, BackendCompletion<T> completion, BackendResult<T> result)
{
    // Queued on the context, so the completion never runs inside the caller's own call; if the
    // context is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(
        context, [completion = std::move(completion), result = std::move(result)]() { completion(result); },
        Qt::QueuedConnection);
}

void BackendClient::postAuth(const QString &path, const QByteArray &query, const QJsonObject &body,
                             const QString &bearer, std::function<void(const Answer &)> onAnswer)
{
    QNetworkRequest request = makeRequest(endpoint(path, query), bearer);
    QByteArray bytes;
    // An empty object sends no body and no Content-Type, as the logout call does.
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    send(request, "POST", bytes, std::move(onAnswer));
}

// --- Auth

QUrl BackendClient::authorizeUrl(const QString &provider, const QUrl &redirectTo)
{
    // Each call replaces the verifier, so only a code issued for the most recently built URL can
    // be exchanged.
    m_codeVerifier = pkce::makeVerifier();
    const QByteArray query = "provider=" + encodeQueryValue(provider) +
                             "&redirect_to=" + encodeQueryValue(redirectTo.toString(QUrl::FullyEncoded)) +
                             "&code_challenge=" + pkce::challengeFor(m_codeVerifier) + "&code_challenge_method=s256";
    return endpoint(QStringLiteral("/auth/v1/authorize"), query);
}

QUrl BackendClient::googleSignInUrl(const QUrl &redirectTo)
{
    // Any prompt that the authorize URL carried is replaced by select_account.
    return withSelectAccountPrompt(authorizeUrl(QStringLiteral("google"), redirectTo));
}

namespace {

BackendResult<BackendSession> sessionFromAnswer(const std::optional<BackendError> &failure, const QByteArray &body,
                                                const QDateTime &now)
{
    // A transport or HTTP failure is passed through unchanged; only a 2xx body is parsed.
    if (failure)
        return *failure;
    const auto value = parseJsonValue(body);
    if (!value || !value->isObject())
        return BackendError::invalidReply(QStringLiteral("the session reply is not a JSON object"));
    try {
        // fromReply throws DecodeError on a bad field, and that is turned into an invalid-reply
        // error.
        return BackendSession::fromReply(value->toObject(), now);
    } catch (const json::DecodeError &error) {
        return BackendError::invalidReply(QStringLiteral("session: ") + error.message());
    }
}

} // namespace

void BackendClient::exchangeCodeForSession(const QUrl &callback, QObject *context,
                                           BackendCompletion<BackendSession> completion)
{
    const QUrlQuery query(callback);
    // Checked in order: an error parameter gives SignInRejected with the service's code and
    // description, then a missing code, then a missing verifier; each result is delivered queued.
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        BackendError rejected = BackendError::of(BackendError::Kind::SignInRejected);
        rejected.code = error;
        rejected.message = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        later<BackendSession>(context, std::move(completion), rejected);
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        later<BackendSession>(context, std::move(completion),
                              BackendError::invalidRequest(QStringLiteral("the callback carries no code")));
        return;
    }
    if (m_codeVerifier.isEmpty()) {
        later<BackendSession>(context, std::move(completion), BackendError::of(BackendError::Kind::NoPendingSignIn));
        return;
    }
    // A code is good for one exchange. The verifier stays until an exchange
    // succeeds: a late callback of an earlier attempt (whose code the service
    // refuses with this verifier) must not use up the current attempt's.
    const QByteArray verifier = m_codeVerifier;
    // Captured so that a sign-out or another successful exchange while this one runs makes its
    // session unusable.
    const quint64 epoch = m_signInEpoch;
    const QJsonObject body{{QStringLiteral("auth_code"), code},
                           {QStringLiteral("code_verifier"), QString::fromLatin1(verifier)}};
    postAuth(QStringLiteral("/auth/v1/token"), "grant_type=pkce", body, {},
             [this, verifier, epoch, context = QPointer<QObject>(context),
              completion = std::move(completion)](const Answer &answer) {
                 auto result = sessionFromAnswer(answer.failure(), answer.body, m_clock.now());
                 if (const auto *session = std::get_if<BackendSession>(&result)) {
                     // The session is not stored and the caller gets SessionChanged instead.
                     if (epoch != m_signInEpoch) {
                         // Signed out (or signed in by another callback) meanwhile.
                         result = BackendError::of(BackendError::Kind::SessionChanged);
                     } else {
                         // Moves the epoch on, so any other exchange still in flight loses.
                         ++m_signInEpoch;
                         // Cleared only if no newer authorizeUrl has replaced the verifier
                         // meanwhile; a newer one stays for its own callback.
                         if (m_codeVerifier == verifier)
                             m_codeVerifier.clear();
                         replaceSession(*session);
                     }
                 }
                 // The completion runs directly in the reply handler, and is skipped when the
                 // context is gone; the session is stored either way.
                 if (context)
                     completion(result);
             });
}

void BackendClient::refreshSession(QObject *context, BackendCompletion<BackendSession> completion)
{
    if (!m_session) {
        later<BackendSession>(context, std::move(completion), BackendError::of(BackendError::Kind::NotSignedIn));
        return;
    }
    // After a failed refresh, calls made before retryAt get the same error back without a network
    // call; a refresh already under way is still joined.
    if (m_refreshFailure && !m_refreshing && m_clock.now() < m_refreshFailure->retryAt) {
        later<BackendSession>(context, std::move(completion), m_refreshFailure->error);
        return;
    }
    // Every caller waits on the same request: a second call while one runs only adds a waiter.
    m_refreshWaiters.append({context, std::move(completion)});
    if (m_refreshing)
        return;
    m_refreshing = true;
    // A sign-in or sign-out before the answer arrives changes m_generation, and finishRefresh then
    // discards the answer.
    const quint64 generation = m_generation;
    const QJsonObject body{{QStringLiteral("refresh_token"), m_session->refreshToken}};
    postAuth(QStringLiteral("/auth/v1/token"), "grant_type=refresh_token", body, {},
             [this, generation](const Answer &answer) { finishRefresh(generation, answer); });
}

void BackendClient::finishRefresh(quint64 generation, const Answer &answer)
{
    m_refreshing = false;
    // The list is taken before the completions run, so a completion that calls refreshSession
    // again starts a new round instead of joining this finished one.
    const QList<Waiter> waiters = std::exchange(m_refreshWaiters, {});
    // Kept only when the generation moved on: stale waiters get SessionChanged.
    BackendResult<BackendSession> result = BackendError::of(BackendError::Kind::SessionChanged);
    bool expired = false;
    // A sign-out or a new sign-in while the renewal ran: its answer belongs to a
    // session that is gone and must not bring it back.
    if (generation == m_generation) {
        result = sessionFromAnswer(answer.failure(), answer.body, m_clock.now());
        if (const auto *session = std::get_if<BackendSession>(&result)) {
            // replaceSession also clears any stored refresh failure and bumps the generation.
            replaceSession(*session);
        } else if (const BackendError &error = std::get<BackendError>(result); error.isRefreshTokenRefused()) {
            // Asking again with the same token would be refused for ever.
            TAMLO_DEBUG(QStringLiteral("[Backend] The refresh token was refused; the session ends"));
            replaceSession(std::nullopt);
            expired = true;
        } else {
            // Other failures, such as network or 5xx, are remembered for kRefreshRetryInterval;
            // the session is kept.
            m_refreshFailure = RefreshFailure{addSeconds(m_clock.now(), kRefreshRetryInterval), error};
        }
    }
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.completion(result);
    }
    // Emitted after every waiter has had its result.
    if (expired)
        emit sessionExpired();
}

void BackendClient::currentSession(QObject *context, BackendCompletion<BackendSession> completion)
{
    if (!m_session) {
        later<BackendSession>(context, std::move(completion), BackendError::of(BackendError::Kind::NotSignedIn));
        return;
    }
    // A session expiring within kExpiryMargin is renewed first; otherwise a copy of the held one
    // is delivered queued.
    if (m_session->expiresWithin(m_clock.now(), kExpiryMargin)) {
        refreshSession(context, std::move(completion));
        return;
    }
    later<BackendSession>(context, std::move(completion), *m_session);
}

void BackendClient::signOut(QObject *context, BackendCompletion<BackendDone> completion,
                            std::optional<FunctionCall> lastCall)
{
    // Exchanges under way belong to the sign-in that is ending.
    ++m_signInEpoch;
    if (!m_session) {
        later<BackendDone>(context, std::move(completion), BackendDone{});
        return;
    }
    // Uses the same checks as invokeFunction: an invalid name or a scalar body drops the last call
    // rather than failing the sign-out.
    if (lastCall &&
        (!isFunctionName(lastCall->name) ||
         (lastCall->request.json && !lastCall->request.json->isObject() && !lastCall->request.json->isArray())))
        lastCall.reset();
    // A fresh token where one can be had, so that the service can end the other
    // sessions too; the held one otherwise.
    currentSession(this, [this, context = QPointer<QObject>(context), completion = std::move(completion),
                          lastCall = std::move(lastCall)](BackendResult<BackendSession> current) mutable {
        // If the refresh failed, the held session is ended; if its refresh token was refused,
        // finishRefresh already cleared m_session, so nothing is left to end.
        std::optional<BackendSession> ending = m_session;
        if (const auto *session = std::get_if<BackendSession>(&current))
            ending = *session;
        // Cleared before any network call, so the program is signed out locally whatever the
        // service answers.
        replaceSession(std::nullopt);
        if (!ending || ending->accessToken.isEmpty()) {
            if (context)
                completion(BackendDone{});
            return;
        }
        endSession(PendingSignOut{*ending, std::move(lastCall)}, "scope=global",
                   [this, context, completion = std::move(completion)](const PendingSignOut &left,
                                                                       const std::optional<BackendError> &failure) {
                       if (failure) {
                           // The refresh token still works at the service: it must not stay so.
                           TAMLO_DEBUG(
                               QStringLiteral("[Backend] The sign-out did not reach the service; kept pending"));
                           // Kept with whatever the last call's outcome left, and the answer
                           // baseline is set so that only later service answers trigger a resend.
                           m_pendingRevocations.append(left);
                           m_answersWhenResendEnded = m_answers;
                       }
                       if (!context)
                           return;
                       if (failure)
                           completion(*failure);
                       else
                           completion(BackendDone{});
                   });
    });
}

void BackendClient::endSession(const PendingSignOut &ending, const QByteArray &scope, const EndDone &done)
{
    const auto logout = [this, scope, done](const PendingSignOut &left) {
        postAuth(QStringLiteral("/auth/v1/logout"), scope, {}, left.session.accessToken,
                 [left, done](const Answer &answer) {
                     // 401, 403 and 404 also count as ended: the service no longer accepts the
                     // token, so there is nothing left to log out.
                     const bool ended = answer.answered && (isSuccess(answer.status) || answer.status == 401 ||
                                                            answer.status == 403 || answer.status == 404);
                     done(left, ended ? std::nullopt : answer.failure());
                 });
    };
    if (!ending.lastCall) {
        logout(ending);
        return;
    }
    // The last call first, answered: after the logout the service refuses its token.
    sendFunction(*ending.lastCall, ending.session.accessToken, [ending, logout](const Answer &answer) {
        PendingSignOut left = ending;
        // Taken, it is over; unanswered or refused (a server error is no taking), it
        // goes again with a logout that has to go again too.
        if (!answer.failure())
            left.lastCall.reset();
        logout(left);
    });
}

void BackendClient::resendPendingSignOuts(std::function<void(bool allTaken)> done)
{
    if (done)
        m_resendWaiters.append(std::move(done));
    if (m_revoking)
        return; // the resend under way answers it
    if (m_pendingRevocations.isEmpty()) {
        // Queued, so done never runs inside this call, even when there is nothing to send.
        QMetaObject::invokeMethod(this, &BackendClient::finishResend, Qt::QueuedConnection);
        return;
    }
    m_revoking = true;
    // Only the first pending entry is handled; settleRevocation moves on to the next one after a
    // success.
    const PendingSignOut ending = m_pendingRevocations.first();
    const QString refreshToken = ending.session.refreshToken;
    // Only the session that was signed out: the person may have signed in again since,
    // here or elsewhere, and those sessions are theirs to keep.
    if (!ending.session.expiresWithin(m_clock.now(), kExpiryMargin)) {
        endSession(ending, "scope=local",
                   [this, refreshToken](const PendingSignOut &left, const std::optional<BackendError> &failure) {
                       settleRevocation(refreshToken, left, !failure);
                   });
        return;
    }
    // The access token has expired, and the service would take its logout as done
    // while the refresh token stays valid: renew first, then end what was renewed.
    const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
    postAuth(QStringLiteral("/auth/v1/token"), "grant_type=refresh_token", body, {},
             [this, ending, refreshToken](const Answer &answer) {
                 const BackendResult<BackendSession> renewed =
                     sessionFromAnswer(answer.failure(), answer.body, m_clock.now());
                 if (const auto *session = std::get_if<BackendSession>(&renewed)) {
                     // The renewal replaced the refresh token: the new one is what must end.
                     const PendingSignOut next{*session, ending.lastCall};
                     for (PendingSignOut &pending : m_pendingRevocations) {
                         if (pending.session.refreshToken == refreshToken)
                             pending = next;
                     }
                     endSession(next, "scope=local",
                                [this, token = session->refreshToken](const PendingSignOut &left,
                                                                      const std::optional<BackendError> &failure) {
                                    settleRevocation(token, left, !failure);
                                });
                     return;
                 }
                 // A refresh token the service refuses can no longer sign anybody in.
                 settleRevocation(refreshToken, ending, std::get<BackendError>(renewed).isRefreshTokenRefused());
             });
}

void BackendClient::settleRevocation(const QString &refreshToken, const PendingSignOut &left, bool ended)
{
    m_revoking = false;
    // Entries are matched by refresh token; a failure stores left, so a last call that was taken
    // is not sent again.
    for (qsizetype i = 0; i < m_pendingRevocations.size(); ++i) {
        if (m_pendingRevocations[i].session.refreshToken != refreshToken)
            continue;
        if (ended)
            m_pendingRevocations.removeAt(i);
        else
            m_pendingRevocations[i] = left;
        break;
    }
    // A failure stops the loop, and the next service answer above the baseline starts it again.
    if (ended && !m_pendingRevocations.isEmpty()) {
        resendPendingSignOuts(); // the next one, while the service takes them
        return;
    }
    finishResend();
}

void BackendClient::finishResend()
{
    // Resets the baseline, so answers to this resend do not themselves start another one.
    m_answersWhenResendEnded = m_answers;
    const bool allTaken = m_pendingRevocations.isEmpty();
    // Each waiter hears whether any pending sign-out remains.
    for (const auto &done : std::exchange(m_resendWaiters, {}))
        done(allTaken);
}

void BackendClient::setSession(const std::optional<BackendSession> &session)
{
    replaceSession(session);
}

void BackendClient::replaceSession(const std::optional<BackendSession> &session)
{
    // Every change, sign-in, renewal or sign-out alike, clears the refresh backoff and invalidates
    // refreshes already in flight.
    m_session = session;
    m_refreshFailure.reset();
    ++m_generation;
    emit sessionChanged();
}

// --- Data

void BackendClient::withToken(bool sessionRequired, TokenCallback callback)
{
    // Without a session the callback runs synchronously: reads fall back to the public key as
    // bearer, while calls that need a session get NotSignedIn.
    if (!m_session) {
        if (sessionRequired)
            callback(BackendError::of(BackendError::Kind::NotSignedIn));
        else
            callback(m_anonKey);
        return;
    }
    // Through currentSession, so a token near expiry is renewed first and refresh errors reach the
    // callback.
    currentSession(this, [callback = std::move(callback)](BackendResult<BackendSession> result) {
        if (const auto *error = std::get_if<BackendError>(&result))
            callback(*error);
        else
            callback(std::get<BackendSession>(result).accessToken);
    });
}

void BackendClient::execute(const RestQuery &query, QObject *context, BackendCompletion<QJsonValue> completion)
{
    auto built = query.build();
    if (auto *error = std::get_if<BackendError>(&built)) {
        later<QJsonValue>(context, std::move(completion), *error);
        return;
    }
    const RestRequest &request = std::get<RestRequest>(built);
    // The Accept value for a single object makes the reply check demand an object instead of an
    // array.
    sendRest(request, request.header("Accept") == "application/vnd.pgrst.object+json", context, std::move(completion));
}

void BackendClient::rpc(const QString &name, const QJsonObject &params, QObject *context,
                        BackendCompletion<QJsonValue> completion)
{
    // The procedure name is appended to the path, so it is checked before anything is sent.
    if (!isRestIdentifier(name)) {
        later<QJsonValue>(context, std::move(completion),
                          BackendError::invalidRequest(QStringLiteral("not a procedure name")));
        return;
    }
    RestRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/rest/v1/rpc/") + name;
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    request.body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    sendRest(request, false, context, std::move(completion));
}

void BackendClient::sendRest(const RestRequest &request, bool single, QObject *context,
                             BackendCompletion<QJsonValue> completion)
{
    withToken(false, [this, request, single, context = QPointer<QObject>(context),
                      completion = std::move(completion)](std::variant<QString, BackendError> token) mutable {
        if (auto *error = std::get_if<BackendError>(&token)) {
            if (context)
                completion(*error);
            return;
        }
        // The token is either the access token or the public key; the request's own headers go on
        // after the defaults and replace any with the same name.
        QNetworkRequest network = makeRequest(endpoint(request.path, request.query), std::get<QString>(token));
        for (const auto &[name, value] : request.headers)
            network.setRawHeader(name, value);
        const bool read = request.method == "GET";
        send(network, request.method, request.body,
             [single, read, context, completion = std::move(completion)](const Answer &answer) {
                 if (!context)
                     return;
                 if (const auto failure = answer.failure()) {
                     completion(*failure);
                     return;
                 }
                 // An empty body fails a GET but gives Null for writes, which may answer with no
                 // content.
                 if (answer.body.trimmed().isEmpty()) {
                     if (read)
                         completion(BackendError::invalidReply(QStringLiteral("empty reply to a read")));
                     else
                         completion(QJsonValue(QJsonValue::Null));
                     return;
                 }
                 // Then shapes are checked: single needs an object, and a GET without single needs
                 // an array; other replies, scalars included, pass as they are.
                 const auto value = parseJsonValue(answer.body);
                 if (!value)
                     completion(BackendError::invalidReply(QStringLiteral("the reply is not JSON")));
                 else if (single && !value->isObject())
                     completion(BackendError::invalidReply(QStringLiteral("a single row was asked for")));
                 else if (read && !single && !value->isArray())
                     completion(BackendError::invalidReply(QStringLiteral("rows were asked for")));
                 else
                     completion(*value);
             });
    });
}

void BackendClient::invokeFunction(const QString &name, const FunctionRequest &call, QObject *context,
                                   BackendCompletion<FunctionResponse> completion)
{
    if (!isFunctionName(name)) {
        later<FunctionResponse>(context, std::move(completion),
                                BackendError::invalidRequest(QStringLiteral("not a function name")));
        return;
    }
    if (call.json && !call.json->isObject() && !call.json->isArray()) {
        later<FunctionResponse>(context, std::move(completion),
                                BackendError::invalidRequest(QStringLiteral("the body must be an object or array")));
        return;
    }
    // Functions need a session: without one the caller gets NotSignedIn.
    withToken(true, [this, name, call, context = QPointer<QObject>(context),
                     completion = std::move(completion)](std::variant<QString, BackendError> token) mutable {
        if (auto *error = std::get_if<BackendError>(&token)) {
            if (context)
                completion(*error);
            return;
        }
        sendFunction(FunctionCall{name, call}, std::get<QString>(token),
                     [context, completion = std::move(completion)](const Answer &answer) {
                         if (!context)
                             return;
                         // Any HTTP status reaches the caller as a response; only a missing answer
                         // becomes an error.
                         if (!answer.answered) {
                             completion(BackendError::network(answer.error));
                             return;
                         }
                         completion(FunctionResponse{answer.status, answer.headers, answer.body});
                     });
    });
}

void BackendClient::sendFunction(const FunctionCall &call, const QString &token,
                                 std::function<void(const Answer &)> onAnswer)
{
    const FunctionRequest &request = call.request;
    // The functions' gateway asks only for the bearer token.
    QNetworkRequest network =
        makeRequest(endpoint(QStringLiteral("/functions/v1/") + call.name), token, request.timeoutMs, false);
    for (const auto &[header, value] : request.headers) {
        // Caller headers cannot replace apikey or Authorization, whatever their case.
        if (header.compare("apikey", Qt::CaseInsensitive) != 0 &&
            header.compare("Authorization", Qt::CaseInsensitive) != 0)
            network.setRawHeader(header, value);
    }
    QByteArray body;
    if (request.json) {
        network.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        body = compactJson(*request.json);
    }
    send(network, request.method, body, std::move(onAnswer), request.transferLimitMs);
}

QUrl withSelectAccountPrompt(const QUrl &url)
{
    QByteArrayList kept;
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &item : query.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        // The key is percent-decoded before comparing, so "%70rompt=x" is removed as well; empty
        // items from "&&" are skipped.
        const QByteArray key = QByteArray::fromPercentEncoding(eq < 0 ? item : item.left(eq));
        if (key != "prompt")
            kept.append(item);
    }
    // E.g. "a=1&prompt=consent&b=2" becomes "a=1&b=2&prompt=select_account".
    kept.append("prompt=select_account");
    QUrl out = url;
    out.setQuery(QString::fromLatin1(kept.join('&')), QUrl::StrictMode);
    return out;
}

} // namespace tamlo

#include "moc_BackendClient.cpp"
