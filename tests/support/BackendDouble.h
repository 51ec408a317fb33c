#pragma once

#include "HttpTestServer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace tamlo {
class Clock;
}

namespace tamlo::test {

// A local stand-in for the hosted backend on 127.0.0.1, speaking the same dialects
// as the real service, strictly, so that a client that speaks them wrong fails here:
//
//  - auth (/auth/v1): "authorize" (PKCE S256 required; redirects to redirect_to with
//    a code, or with an OAuth error when told to), "token" with the grants "pkce"
//    (verifier checked against the S256 challenge, code used once) and
//    "refresh_token" (rotating: a used refresh token is refused), "logout" (scopes
//    global, local, others);
//  - REST (/rest/v1): in-memory tables with eq/neq/gt/gte/lt/lte/in/is filters,
//    order, limit, offset, select with embedded rows through declared foreign keys,
//    insert/upsert (Prefer return= and resolution=, on_conflict), update (PATCH,
//    a filter required), single-row Accept; row-level security by owner column or
//    by policy callbacks; remote procedures (/rest/v1/rpc) registered by tests;
//  - edge functions (/functions/v1) registered by tests;
//  - realtime (/realtime/v1/websocket, Phoenix frames of vsn 1.0.0): joins with the
//    caller's access token and a "postgres_changes" configuration, heartbeats,
//    leaves, new access tokens; every change of a table (REST writes, putRows,
//    removeRows) goes as a "postgres_changes" event to the subscribers of that table
//    whose token may read the row under the table's policy.
//
// Every request needs the "apikey" header with the public key, the browser's
// authorize request and the edge functions aside (their gateway asks no key; a
// function checks the bearer token). Tokens are HS256 JWTs signed with a secret of
// this double, carrying "sub", "exp" and "role"; an expired, malformed or foreign
// token gets 401. Errors are the service's JSON: PostgREST's {"code","message","details",
// "hint"} and the auth service's {"code","error_code","msg"}.
//
// Time comes from the given clock (a FakeClock makes tokens expire on demand).
class BackendDouble : public QObject
{
    Q_OBJECT

public:
    struct User
    {
        QUuid id;
        QString email; // empty: the user has none
    };

    // What a procedure or function handler sees of the caller.
    struct Call
    {
        QString subject;    // "sub" of the bearer token (lower-case UUID); empty for anon
        QString role;       // "authenticated" or "anon"
        QJsonValue payload; // RPC parameters / function JSON body (undefined when not JSON)
        HttpRequest request;
        QString sessionId; // "session_id" of a function call's bearer token; empty for anon
    };
    using Handler = std::function<HttpResponse(const Call &)>;

    enum class Access { Read, Insert, Update };
    // Whether the caller (subject, empty for anon) may do `access` on row.
    using Policy = std::function<bool(Access access, const QJsonObject &row, const QString &subject)>;

    struct TableSpec
    {
        QStringList columns; // empty: any column is accepted
        QStringList primaryKey = {QStringLiteral("id")};
        QList<QStringList> uniqueKeys;
        // Fills columns the backend would default (ids, timestamps) on insert.
        std::function<void(QJsonObject &row)> defaults;
        // A trigger on every row written (inserted or updated), after its new values.
        std::function<void(QJsonObject &row)> onWrite;
    };

    // One frame a realtime client sent.
    struct RealtimeFrame
    {
        QString topic;
        QString event;
        QJsonObject payload;
        QString ref;
        QString joinRef;
    };

    explicit BackendDouble(const Clock &clock, QObject *parent = nullptr);
    ~BackendDouble() override;

    QUrl url() const { return m_http->baseUrl(); }
    // The clock of tokens and of timestamps that procedures write.
    const Clock &clock() const { return m_clock; }
    QString anonKey() const { return m_anonKey; }
    HttpTestServer &http() { return *m_http; }
    QList<HttpRequest> requests() const { return m_http->requests(); }

    // --- Auth
    void setSignInUser(const User &user) { m_signInUser = user; }
    // The next authorize request redirects with ?error=code&error_description=...
    void setAuthorizeError(const QString &code, const QString &description);
    void setAccessTokenLifetime(int seconds) { m_tokenLifetime = seconds; }
    int accessTokenLifetime() const { return m_tokenLifetime; }
    // A session as the token endpoint answers it, issued now for user.
    QJsonObject issueSession(const User &user);
    // A token signed with this double's secret (claims as given).
    QString signToken(const QJsonObject &claims) const;
    QString accessToken(const QUuid &user, const QDateTime &expiresAt) const;
    // Whether the refresh token can still be exchanged.
    bool isRefreshTokenActive(const QString &refreshToken) const;
    int activeSessionCount(const QUuid &user) const;
    // Whether the session a token names ("session_id") has not ended: a refresh token
    // of it is still good. The hosted functions that look the caller up refuse a
    // token whose session has ended.
    bool isSessionActive(const QString &sessionId) const;
    // The challenge sent with the last authorize request.
    QString lastCodeChallenge() const { return m_lastChallenge; }

    // --- REST
    void addTable(const QString &name);
    void addTable(const QString &name, TableSpec spec);
    // A foreign key `name`: table.column references referencedTable.referencedColumn.
    void addForeignKey(const QString &name, const QString &table, const QString &column, const QString &referencedTable,
                       const QString &referencedColumn);
    // Rows are readable and writable only by the user whose id is in ownerColumn.
    void setOwnerScoped(const QString &table, const QString &ownerColumn = QStringLiteral("user_id"));
    void setPolicy(const QString &table, Policy policy);
    bool hasTable(const QString &name) const { return m_tables.contains(name); }
    // Direct access, past every policy (changes still reach realtime subscribers).
    QJsonArray rows(const QString &table) const;
    void putRows(const QString &table, const QJsonArray &rows);
    // Replaces every row of table (what a procedure's writes do), past every policy.
    void setRows(const QString &table, const QJsonArray &rows);
    // Removes the rows that match; gives how many.
    int removeRows(const QString &table, const std::function<bool(const QJsonObject &row)> &match);

    // --- Procedures and functions
    void addRpc(const QString &name, const Handler &handler);
    // verifyJwt: the function needs a valid bearer token (as the service's default).
    void addFunction(const QString &name, Handler handler, bool verifyJwt = true);

    // --- Realtime
    // Every frame the clients sent, in order.
    QList<RealtimeFrame> realtimeFrames() const { return m_realtimeFrames; }
    QList<RealtimeFrame> realtimeFrames(const QString &event) const;
    void clearRealtimeFrames() { m_realtimeFrames.clear(); }
    int realtimeConnectionCount() const;
    // The topics joined, one entry per join on each connection.
    QStringList realtimeJoinedTopics() const;
    // Whether heartbeats are answered (an unanswered one is a dead connection to the client).
    void setRealtimeAnswersHeartbeats(bool answer) { m_realtimeAnswersHeartbeats = answer; }
    // Joins are refused with this reason (empty: accepted), or not answered at all.
    void setRealtimeJoinError(const QString &reason) { m_realtimeJoinError = reason; }
    void setRealtimeIgnoresJoins(bool ignore) { m_realtimeIgnoresJoins = ignore; }
    // Closes every realtime connection from the service's side.
    void dropRealtimeConnections();
    // Sends a frame to every realtime connection.
    void sendRealtimeFrame(const QJsonObject &frame);

signals:
    // A realtime frame arrived (after it was recorded and answered).
    void realtimeFrameReceived();

private:
    struct Claims
    {
        QString subject;
        QString role;
    };
    struct Code
    {
        QString challenge;
        User user;
        QDateTime expiresAt;
    };
    struct Refresh
    {
        User user;
        QString sessionId;
        bool active = true;
    };
    struct ForeignKey
    {
        QString name, table, column, referencedTable, referencedColumn;
    };
    struct Table
    {
        TableSpec spec;
        QList<QJsonObject> rows;
        Policy policy;
    };
    struct Function
    {
        Handler handler;
        bool verifyJwt = true;
    };
    struct SelectItem;
    struct RealtimeConnection;
    enum class Change { Insert, Update, Delete };

    HttpResponse handle(const HttpRequest &request);
    HttpResponse authorize(const HttpRequest &request);
    HttpResponse token(const HttpRequest &request);
    HttpResponse logout(const HttpRequest &request);
    HttpResponse rest(const HttpRequest &request, const Claims &claims);
    HttpResponse rpc(const HttpRequest &request, const Claims &claims, const QString &name);
    HttpResponse function(const HttpRequest &request, const QString &name);

    std::optional<QJsonObject> verify(const QString &token, bool *expired = nullptr) const;
    QJsonObject sessionReply(const User &user, const QString &sessionId);

    // REST engine (BackendDoubleRest.cpp).
    HttpResponse restRead(const HttpRequest &request, const QString &table, const Claims &claims);
    HttpResponse restInsert(const HttpRequest &request, const QString &table, const Claims &claims);
    HttpResponse restUpdate(const HttpRequest &request, const QString &table, const Claims &claims);
    bool allowed(const Table &table, Access access, const QJsonObject &row, const Claims &claims) const;
    QList<int> matching(const HttpRequest &request, const QString &table, Access access, const Claims &claims) const;
    QList<SelectItem> parseSelect(const QString &text) const;
    QJsonObject render(const QString &table, const QJsonObject &row, const QList<SelectItem> &items,
                       const Claims &claims) const;
    HttpResponse rowsResponse(const HttpRequest &request, int status, const QJsonArray &rows) const;
    void checkColumn(const QString &table, const QString &column) const;

    // Realtime (BackendDoubleRealtime.cpp).
    void setUpRealtime();
    std::optional<HttpResponse> checkRealtimeUpgrade(const HttpRequest &request) const;
    void onRealtimeConnection();
    void onRealtimeText(QWebSocket *socket, const QString &text);
    void publishChange(const QString &table, Change change, const QJsonObject &record, const QJsonObject &oldRecord);

    const Clock &m_clock;
    HttpTestServer *m_http;
    QByteArray m_secret;
    QString m_anonKey;
    User m_signInUser;
    std::optional<std::pair<QString, QString>> m_authorizeError;
    int m_tokenLifetime = 3600;
    QString m_lastChallenge;
    QHash<QString, Code> m_codes;
    QHash<QString, Refresh> m_refreshTokens;
    QMap<QString, Table> m_tables;
    QList<ForeignKey> m_foreignKeys;
    QHash<QString, Handler> m_rpcs;
    QHash<QString, Function> m_functions;

    QWebSocketServer *m_realtimeServer = nullptr;
    QHash<QWebSocket *, std::shared_ptr<RealtimeConnection>> m_realtime;
    QList<RealtimeFrame> m_realtimeFrames;
    bool m_realtimeAnswersHeartbeats = true;
    QString m_realtimeJoinError;
    bool m_realtimeIgnoresJoins = false;
    int m_nextSubscriptionId = 1;
};

} // namespace tamlo::test
