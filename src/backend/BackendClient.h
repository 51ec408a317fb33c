#pragma once

#include "backend/BackendResult.h"
#include "backend/BackendSession.h"
#include "backend/RestQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace tamlo {

class Clock;

// What an edge function answered: any HTTP status (the caller reads it), the
// headers and the body as sent.
struct FunctionResponse
{
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

// A call of an edge function.
struct FunctionRequest
{
    QByteArray method = "POST";
    std::optional<QJsonValue> json; // sent with "Content-Type: application/json"
    // More headers ("Content-Type" of a call without body); never "apikey" or "Authorization".
    QList<std::pair<QByteArray, QByteArray>> headers;
    int timeoutMs = 60000;   // without a byte for this long the call ends (Network, timed out)
    int transferLimitMs = 0; // the whole transfer, answer included, ends by then (0: no limit)
};

// A call of an edge function by name.
struct FunctionCall
{
    QString name;
    FunctionRequest request;
};

// The client of the hosted backend: its auth service (under /auth/v1), its REST
// interface (/rest/v1) and its edge functions (/functions/v1), spoken over one
// QNetworkAccessManager on the main thread.
//
// The client holds the sign-in session. Auth, REST and RPC requests carry the header
// "apikey" with the public key; REST and RPC requests carry "Authorization: Bearer"
// with the session's access token, or with the public key while nobody is signed in.
// Edge functions need a session and get only "Authorization: Bearer" with its token
// (their gateway asks no key). Before a request the access token is renewed when it
// expires within kExpiryMargin. sessionChanged() tells the owner to store the
// session again (the refresh token changes on every renewal).
//
// A renewal that failed for a passing reason is not tried again for
// kRefreshRetryInterval (callers meanwhile get its error), so an unreachable
// service is not asked on every request. A refresh token the auth service refuses
// for good ends the session: it is dropped and sessionExpired() follows.
//
// Completions run on the main thread after the starting call has returned, and not
// at all once their context object is destroyed. Nothing here logs a token, a code,
// a key or a query string.
class BackendClient : public QObject
{
    Q_OBJECT

public:
    static constexpr double kExpiryMargin = 10.0;         // seconds
    static constexpr double kRefreshRetryInterval = 60.0; // seconds after a failed renewal
    static constexpr int kTimeoutMs = 60000;

    // baseUrl: the backend's address; a trailing "/" is dropped, so paths are joined
    // with exactly one slash.
    BackendClient(const QUrl &baseUrl, const QString &anonKey, const Clock &clock, QObject *parent = nullptr);
    ~BackendClient() override;

    QUrl baseUrl() const { return m_baseUrl; }
    QString anonKey() const { return m_anonKey; }

    // --- Auth

    // "<scheme>://auth-callback".
    static QUrl callbackUrl(const QString &scheme);

    // The authorization address of an OAuth provider with a fresh PKCE verifier
    // (S256), which the client keeps for the code exchange; a new address replaces
    // the verifier of an earlier one.
    QUrl authorizeUrl(const QString &provider, const QUrl &redirectTo);
    // The Google address, asking Google to show its account chooser.
    QUrl googleSignInUrl(const QUrl &redirectTo);
    bool hasPendingSignIn() const { return !m_codeVerifier.isEmpty(); }

    // Exchanges the "code" of a sign-in callback for a session (PKCE grant), which
    // becomes the client's session. A callback with an "error" item fails with
    // SignInRejected. The verifier serves one successful exchange; a code of an
    // earlier address is refused by the service and leaves it for the current one.
    // An answer that comes after a sign-out, or after another exchange installed its
    // session, installs nothing and fails with SessionChanged.
    void exchangeCodeForSession(const QUrl &callback, QObject *context, BackendCompletion<BackendSession> completion);

    // Renews the session with its refresh token. Calls made while a renewal runs
    // share it: one request, every completion gets its outcome. Within
    // kRefreshRetryInterval of a failed renewal nothing is sent and the completion
    // gets that failure again.
    void refreshSession(QObject *context, BackendCompletion<BackendSession> completion);
    // Lets the next renewal go out at once, before kRefreshRetryInterval has passed
    // (the network came back, the computer woke).
    void retryRefreshNow() { m_refreshFailure.reset(); }

    // The session, renewed first when it expires within kExpiryMargin.
    void currentSession(QObject *context, BackendCompletion<BackendSession> completion);

    // Ends every session of the person at the service (global scope) and drops the
    // client's session, which happens whatever the service answers. Answers 401,
    // 403 and 404 mean the session had already ended and count as success. Code
    // exchanges still under way install nothing. lastCall, when given, is made with
    // the ending session's token and answered before the logout goes (the service
    // refuses a token whose session has ended); its answer's body is not read. When
    // the service could not be told (no answer, a server error) the completion gets
    // that error and the ending stays pending, with the last call if that was not
    // taken either (no answer, or one that is not a success):
    // resendPendingSignOuts sends it again, for that session alone (a sign-in since
    // is left alone), as does the service's next answer to any request.
    void signOut(QObject *context, BackendCompletion<BackendDone> completion,
                 std::optional<FunctionCall> lastCall = std::nullopt);
    // A sign-out the service has not taken yet.
    bool hasPendingRevocation() const { return !m_pendingRevocations.isEmpty(); }
    // Sends the pending sign-outs again, oldest first, each one's last call before
    // its logout, with a token renewed through the ended session's refresh token once
    // its access token has expired; one the service takes, or whose refresh token it
    // refuses, is over. done(allTaken) when none is left or one failed again; a call
    // during a resend is answered with it.
    void resendPendingSignOuts(std::function<void(bool allTaken)> done = {});

    // The session as held, not renewed.
    const std::optional<BackendSession> &session() const { return m_session; }
    // Installs a stored session (or none) as the client's session.
    void setSession(const std::optional<BackendSession> &session);

    // --- Data

    // Runs a table query. Reads give an array of rows (an object for single());
    // writes give the returned rows, or null without select().
    void execute(const RestQuery &query, QObject *context, BackendCompletion<QJsonValue> completion);

    // POST /rest/v1/rpc/<name> with the parameters as a JSON object; the reply's JSON
    // (any type; null when empty).
    void rpc(const QString &name, const QJsonObject &params, QObject *context,
             BackendCompletion<QJsonValue> completion);

    // Calls /functions/v1/<name> with the session's access token. Every HTTP answer
    // is a FunctionResponse; only failures without one (network, no session) are errors.
    void invokeFunction(const QString &name, const FunctionRequest &request, QObject *context,
                        BackendCompletion<FunctionResponse> completion);

signals:
    // The session was set, renewed, replaced by a sign-in or dropped by a sign-out.
    void sessionChanged();
    // The auth service refused the refresh token for good and the session was
    // dropped (after sessionChanged and after the waiting completions).
    void sessionExpired();
    // The service answered a request with something other than a server error: it
    // is reachable, whatever the desktop's network report says.
    void serviceAnswered();

private:
    struct Answer;
    struct Waiter
    {
        QPointer<QObject> context;
        BackendCompletion<BackendSession> completion;
    };
    using TokenCallback = std::function<void(std::variant<QString, BackendError>)>;

    QUrl endpoint(const QString &path, const QByteArray &query = {}) const;
    QNetworkRequest makeRequest(const QUrl &url, const QString &bearer, int timeoutMs = kTimeoutMs,
                                bool withPublicKey = true) const;
    // transferLimitMs: the reply is cut off after this long however it trickles (0: never).
    void send(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body,
              std::function<void(const Answer &)> onAnswer, int transferLimitMs = 0);
    void postAuth(const QString &path, const QByteArray &query, const QJsonObject &body, const QString &bearer,
                  std::function<void(const Answer &)> onAnswer);
    void withToken(bool sessionRequired, TokenCallback callback);
    void sendRest(const RestRequest &request, bool single, QObject *context, BackendCompletion<QJsonValue> completion);
    void replaceSession(const std::optional<BackendSession> &session);
    void finishRefresh(quint64 generation, const Answer &answer);
    // A session signed out here that the service may still take for signed in.
    struct PendingSignOut
    {
        BackendSession session;
        std::optional<FunctionCall> lastCall; // not taken yet
    };
    using EndDone = std::function<void(const PendingSignOut &left, const std::optional<BackendError> &failure)>;
    // Calls /functions/v1/<name> with this token.
    void sendFunction(const FunctionCall &call, const QString &token, std::function<void(const Answer &)> onAnswer);
    // The session's last call, then its logout with this scope; done gets what is left
    // of it (the last call dropped once answered) and nothing once the service has
    // ended the session (or it had ended already), its failure otherwise.
    void endSession(const PendingSignOut &ending, const QByteArray &scope, const EndDone &done);
    // The pending sign-out of this refresh token is over when ended; otherwise it is
    // what is left of it. The next one follows while the service takes them.
    void settleRevocation(const QString &refreshToken, const PendingSignOut &left, bool ended);
    void finishResend();

    template <typename T> static void later(QObject *context, BackendCompletion<T> completion, BackendResult<T> result);

    QNetworkAccessManager *m_network;
    const Clock &m_clock;
    QUrl m_baseUrl;
    QString m_basePath;
    QString m_anonKey;
    std::optional<BackendSession> m_session;
    quint64 m_generation = 0;  // advances with every change of m_session
    quint64 m_signInEpoch = 0; // advances with every sign-out and installed exchange
    QByteArray m_codeVerifier;
    bool m_refreshing = false;
    QList<Waiter> m_refreshWaiters;
    struct RefreshFailure
    {
        QDateTime retryAt;
        BackendError error;
    };
    std::optional<RefreshFailure> m_refreshFailure; // the last renewal failed for a passing reason
    QList<PendingSignOut> m_pendingRevocations;     // signed out here, not yet at the service, oldest first
    bool m_revoking = false;
    QList<std::function<void(bool)>> m_resendWaiters;
    quint64 m_answers = 0;                // answers of the service so far
    quint64 m_answersWhenResendEnded = 0; // how many there were when the last resend ended
};

// url with every "prompt" query item removed and "prompt=select_account" appended
// last; the other items keep their order and encoding.
QUrl withSelectAccountPrompt(const QUrl &url);

} // namespace tamlo
