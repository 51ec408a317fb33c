#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace tamlo::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as it arrived, for the handler and for assertions.
struct HttpRequest
{
    QByteArray method;
    QByteArray path;     // raw, before "?"
    QByteArray rawQuery; // raw, after "?", still percent-encoded
    HeaderList headers;
    QByteArray body;

    // The first value of a header (names compare without case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Query items decoded as a form-style server decodes them: "%XX" and "+" as space.
    QList<std::pair<QString, QString>> queryItems() const;
    std::optional<QString> queryValue(const QString &name) const;
    // The body as JSON of any type; undefined when it is not JSON.
    QJsonValue json() const;
};

struct HttpResponse
{
    int status = 200;
    HeaderList headers;
    QByteArray body;

    static HttpResponse json(int status, const QJsonValue &value);
    static HttpResponse empty(int status);
    static HttpResponse text(int status, const QByteArray &body);
    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);

    // The body goes out one byte per this many milliseconds after the head (0: at
    // once), and the connection closes after it: a server that trickles.
    int trickleMs = 0;
};

// JSON text of any value, scalars included.
QByteArray jsonText(const QJsonValue &value);

// A small, strict HTTP/1.1 server on 127.0.0.1 for tests: origin-form targets,
// a Host header, Content-Length bodies (no chunked transfer), persistent
// connections. It records every request before answering and can be told to fail,
// delay or hold answers, drop connections or stop listening.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // The first request of a connection that asks for an upgrade ("Upgrade" header),
    // seen while its bytes are still unread on the socket: the check refuses it with a
    // response (written, then the connection closes) or accepts it with nothing; an
    // accepted socket goes to take and belongs to it from then on (for
    // QWebSocketServer::handleConnection).
    using UpgradeCheck = std::function<std::optional<HttpResponse>(const HttpRequest &)>;
    using UpgradeTake = std::function<void(QTcpSocket *socket)>;

    explicit HttpTestServer(Handler handler, QObject *parent = nullptr);
    ~HttpTestServer() override;

    // Serves HTTPS with this certificate and key from the next listen() on; requests
    // arrive only over connections whose handshake completed.
    void setTlsConfiguration(const QSslConfiguration &configuration);

    // Listens on 127.0.0.1, on an ephemeral port the first time and on the same port
    // when listening again after stopListening().
    bool listen();
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    // Refuses connections from now on (the port is closed) and closes the open ones.
    void stopListening();
    // Closes connections, open or new, without an answer to any request.
    void setDropConnections(bool drop);

    // Every answer waits this long (on the event loop) before it is written.
    void setDelay(int milliseconds) { m_delayMs = milliseconds; }
    // Holds every answer until release(); deterministic "in flight" for tests.
    void hold() { m_holding = true; }
    // Holds the answers of the next `times` requests whose method matches (empty:
    // any) and whose path starts with pathPrefix until release(); the answer is made
    // when the request arrives, as the service decided it then. Others go out.
    void holdNext(const QByteArray &method, const QByteArray &pathPrefix, int times = 1);
    void release();
    int heldCount() const { return int(m_held.size()); }

    // The next `times` requests whose method matches (empty: any) and whose path
    // starts with pathPrefix get this response instead of the handler's.
    void failNext(const QByteArray &method, const QByteArray &pathPrefix, HttpResponse response, int times = 1);
    // The next `times` such requests are recorded and their connection is closed
    // without an answer; other requests are answered. (Qt sends a request again, a
    // few times, when its connection closes before any answer.)
    void dropNext(const QByteArray &method, const QByteArray &pathPrefix, int times = 1);
    // Forgets the failures and drops still to come.
    void clearFailures()
    {
        m_failures.clear();
        m_dropRules.clear();
    }

    void setUpgradeHandler(UpgradeCheck check, UpgradeTake take)
    {
        m_upgradeCheck = std::move(check);
        m_upgradeTake = std::move(take);
    }

    QList<HttpRequest> requests() const { return m_requests; }
    QList<HttpRequest> requestsTo(const QByteArray &method, const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

private:
    struct Connection;
    struct Failure
    {
        QByteArray method;
        QByteArray pathPrefix;
        HttpResponse response;
        int times = 1;
    };
    // Requests a rule applies to, `times` more times.
    struct Rule
    {
        QByteArray method;
        QByteArray pathPrefix;
        int times = 1;
    };
    struct Held
    {
        QPointer<QTcpSocket> socket;
        HttpResponse response;
        bool close = false;
    };

    void onNewConnection();
    void process(QTcpSocket *socket);
    bool offerUpgrade(QTcpSocket *socket, Connection *connection);
    void answer(QTcpSocket *socket, const HttpResponse &response, bool close, bool hold);
    static bool takeRule(QList<Rule> &rules, const HttpRequest &request);
    void trickle(QTcpSocket *socket, const QByteArray &body, int intervalMs);
    void write(QTcpSocket *socket, const HttpResponse &response, bool close);
    HttpResponse respond(const HttpRequest &request);

    Handler m_handler;
    UpgradeCheck m_upgradeCheck;
    UpgradeTake m_upgradeTake;
    QTcpServer *m_server;
    bool m_tls = false;
    quint16 m_port = 0;
    bool m_drop = false;
    int m_delayMs = 0;
    bool m_holding = false;
    QList<Held> m_held;
    QList<Failure> m_failures;
    QList<Rule> m_holdRules;
    QList<Rule> m_dropRules;
    QList<HttpRequest> m_requests;
    QHash<QTcpSocket *, Connection *> m_connections;
};

} // namespace tamlo::test
