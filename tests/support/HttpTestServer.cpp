/*
 * A local HTTP/1.1 server for tests that listens on the loopback address, gathers bytes per
 * connection, frames them into requests (head by parseHead, body by Content-Length), records each
 * request, and answers through scripted failures or the handler. Drop, hold and fail rules, each
 * matched by method and path prefix with a use count, let a test abort, defer or replace answers;
 * release() sends the deferred ones. A connection answers one request at a time: busy stays set
 * until write() sends the answer, which then re-runs process for bytes already buffered. With an
 * upgrade check set, the first request head on a connection is peeked, and a request with an
 * Upgrade header may hand the socket away whole.
 */
#include "HttpTestServer.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace tamlo::test {

namespace {

// A head still without its blank line past this size is refused with 431; a declared body above
// kMaxBodyBytes is refused with 413 before any of it is awaited.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 32 * 1024 * 1024;

// The reason phrase for the status line; statuses not listed here get the generic "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 300:
        return "Multiple Choices";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Letters, digits and the listed punctuation only; empty text is not a token. Used for methods and
// header names, so "Host :" with a space before the colon is refused.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        QByteArray("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// '+' becomes a space before percent decoding, so "a+b%2B" decodes to "a b+".
QString formDecode(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Reads the request line and headers (the block before the empty line); a status
// and reason when they are not acceptable.
std::optional<std::pair<int, QByteArray>> parseHead(const QByteArray &block, HttpRequest &request)
{
    // Every line ends with CRLF; a bare LF is refused.
    for (qsizetype i = 0; i < block.size(); ++i) {
        // The i == 0 test catches a block that starts with a line feed; "GET / HTTP/1.1\nHost: x"
        // is refused here.
        if (block.at(i) == '\n' && (i == 0 || block.at(i - 1) != '\r'))
            return std::pair{400, QByteArray("bare line feed")};
    }
    // After the check every '\n' follows '\r', so chopping one trailing '\r' per line leaves the
    // bare lines; the last line has none, as the block stops before the blank line.
    QList<QByteArray> lines = block.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Exactly three space-separated parts: a double space or a missing version gives another
    // count.
    const QList<QByteArray> first = lines.front().split(' ');
    if (first.size() != 3 || !isToken(first[0]) || first[2] != "HTTP/1.1" || !first[1].startsWith('/'))
        return std::pair{400, QByteArray("bad request line")};
    request.method = first[0];
    // Only the first '?' splits: "/a?b?c" gives path "/a" and query "b?c".
    const qsizetype q = first[1].indexOf('?');
    request.path = q < 0 ? first[1] : first[1].left(q);
    request.rawQuery = q < 0 ? QByteArray() : first[1].mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &text = lines[i];
        const qsizetype colon = text.indexOf(':');
        // colon <= 0 refuses both a line without a colon and one starting with it; values are
        // trimmed of surrounding whitespace.
        if (colon <= 0 || !isToken(text.left(colon)))
            return std::pair{400, QByteArray("bad header line")};
        request.headers.append({text.left(colon), text.mid(colon + 1).trimmed()});
    }
    // Host is counted case-insensitively, so both a missing and a repeated Host give 400.
    int hosts = 0;
    for (const auto &[name, value] : request.headers)
        hosts += name.compare("Host", Qt::CaseInsensitive) == 0 ? 1 : 0;
    if (hosts != 1)
        return std::pair{400, QByteArray("exactly one Host header is required")};
    // Any Transfer-Encoding is refused whatever its value, so bodies are only ever framed by
    // Content-Length.
    if (request.hasHeader("Transfer-Encoding"))
        return std::pair{501, QByteArray("chunked bodies are not supported")};
    return std::nullopt;
}

} // namespace

// Bytes received on one connection and whether an answer is still owed.
struct HttpTestServer::Connection
{
    // Bytes not yet consumed, which may include the start of the next pipelined request.
    QByteArray buffer;
    // While set, process parses no further request, which keeps answers in request order.
    bool busy = false;
    bool upgradeChecked = false; // the first request was looked at for an upgrade
};

// First match wins, case-insensitively; an absent header gives an empty array, the same as an
// empty value, which hasHeader tells apart.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Order and duplicates are kept: "a=1&b&a=2" gives (a,1), (b,""), (a,2).
QList<std::pair<QString, QString>> HttpRequest::queryItems() const
{
    QList<std::pair<QString, QString>> items;
    if (rawQuery.isEmpty())
        return items;
    for (const QByteArray &part : rawQuery.split('&')) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            items.append({formDecode(part), QString()});
        else
            items.append({formDecode(part.left(eq)), formDecode(part.mid(eq + 1))});
    }
    return items;
}

// The first item whose decoded name matches exactly, case included.
std::optional<QString> HttpRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : queryItems()) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Wrapping the body in brackets lets a bare scalar such as 42 parse; "1,2" gives two elements and
// an empty body none, and both answer Undefined.
QJsonValue HttpRequest::json() const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

// The same wrapping in reverse: a one-element array is written compactly and its brackets
// stripped, so a string value keeps its quotes.
QByteArray jsonText(const QJsonValue &value)
{
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

HttpResponse HttpResponse::json(int status, const QJsonValue &value)
{
    HttpResponse r;
    r.status = status;
    r.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")});
    r.body = jsonText(value);
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")});
    r.body = body;
    return r;
}

HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

// A plain TCP server until setTlsConfiguration replaces it.
HttpTestServer::HttpTestServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

// Each socket is disconnected from this object first, so its disconnected handler cannot free a
// Connection during the loop; the records are freed after.
HttpTestServer::~HttpTestServer()
{
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
    qDeleteAll(m_connections);
}

// The old server is closed and its sockets aborted; listen() must be called again, and it asks for
// the port used before.
void HttpTestServer::setTlsConfiguration(const QSslConfiguration &configuration)
{
    stopListening();
    delete m_server;
    auto *server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    m_server = server;
    m_tls = true;
    // A TLS connection is handed over once its handshake completed, after the
    // accepting turn, which is told by this signal rather than newConnection.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HttpTestServer::onNewConnection);
}

bool HttpTestServer::listen()
{
    if (m_server->isListening())
        return true;
    // m_port is passed back in, so a restart after stopListening reuses the earlier port.
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), m_port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

QUrl HttpTestServer::baseUrl() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

// Aborting emits disconnected, whose handler frees each Connection and schedules the socket's
// deletion.
void HttpTestServer::stopListening()
{
    m_server->close();
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

// Open sockets are aborted at once; while drop is set, new connections are aborted as they are
// accepted and incoming data aborts its socket.
void HttpTestServer::setDropConnections(bool drop)
{
    m_drop = drop;
    if (!drop)
        return;
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

// m_holding is cleared and the list taken first, so requests answered from now on are written at
// once; an entry whose socket tests false is skipped.
void HttpTestServer::release()
{
    m_holding = false;
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &h : held) {
        if (h.socket)
            write(h.socket, h.response, h.close);
    }
}

void HttpTestServer::holdNext(const QByteArray &method, const QByteArray &pathPrefix, int times)
{
    m_holdRules.append({method, pathPrefix, times});
}

void HttpTestServer::dropNext(const QByteArray &method, const QByteArray &pathPrefix, int times)
{
    m_dropRules.append({method, pathPrefix, times});
}

// Rules are tried in the order added; an empty method matches any method and an empty prefix any
// path. Each match counts down, and a rule added with times of zero or less still fires once.
bool HttpTestServer::takeRule(QList<Rule> &rules, const HttpRequest &request)
{
    for (qsizetype i = 0; i < rules.size(); ++i) {
        Rule &rule = rules[i];
        if ((rule.method.isEmpty() || rule.method == request.method) && request.path.startsWith(rule.pathPrefix)) {
            if (--rule.times <= 0)
                rules.removeAt(i);
            return true;
        }
    }
    return false;
}

void HttpTestServer::failNext(const QByteArray &method, const QByteArray &pathPrefix, HttpResponse response, int times)
{
    m_failures.append({method, pathPrefix, std::move(response), times});
}

QList<HttpRequest> HttpTestServer::requestsTo(const QByteArray &method, const QByteArray &path) const
{
    QList<HttpRequest> out;
    for (const HttpRequest &r : m_requests) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

// One signal may stand for several pending connections, so all are taken.
void HttpTestServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_drop) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { process(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete m_connections.take(socket);
            socket->deleteLater();
        });
    }
}

// Runs on readyRead and again when write finds buffered bytes after a keep-alive answer.
void HttpTestServer::process(QTcpSocket *socket)
{
    Connection *c = m_connections.value(socket);
    if (!c)
        return;
    if (m_drop) {
        socket->abort();
        return;
    }
    // Checked before readAll, so offerUpgrade can peek at bytes still in the socket.
    if (m_upgradeCheck && !c->upgradeChecked && offerUpgrade(socket, c))
        return;
    c->buffer += socket->readAll();
    while (!c->busy) {
        const qsizetype end = c->buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (c->buffer.size() > kMaxHeaderBytes)
                write(socket, HttpResponse::text(431, "header too large"), true);
            return;
        }
        // A refused head clears the buffer and closes, as the rest of the stream cannot be framed.
        const auto fail = [&](int status, const QByteArray &why) {
            c->buffer.clear();
            write(socket, HttpResponse::text(status, why), true);
        };
        HttpRequest request;
        if (const auto refusal = parseHead(c->buffer.left(end), request))
            return fail(refusal->first, refusal->second);
        qsizetype length = 0;
        if (request.hasHeader("Content-Length")) {
            bool ok = false;
            length = request.header("Content-Length").toLongLong(&ok);
            if (!ok || length < 0)
                return fail(400, "bad Content-Length");
            if (length > kMaxBodyBytes)
                return fail(413, "body too large");
        }
        // end + 4 skips the blank line: a head ending at 100 with Content-Length 10 needs 114
        // bytes buffered.
        if (c->buffer.size() < end + 4 + length)
            return; // the body is still arriving
        request.body = c->buffer.mid(end + 4, length);
        c->buffer.remove(0, end + 4 + length);
        const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;

        // Every framed request is recorded, dropped ones included, before any rule applies.
        m_requests.append(request);
        if (takeRule(m_dropRules, request)) {
            socket->abort();
            return;
        }
        // A synchronous keep-alive write clears busy again and the loop takes the next buffered
        // request; a held, delayed or closing answer leaves it set and ends the loop.
        c->busy = true;
        const bool held = takeRule(m_holdRules, request);
        answer(socket, respond(request), close, held);
    }
}

// Whether the socket was taken over or is still waiting for a whole request head.
bool HttpTestServer::offerUpgrade(QTcpSocket *socket, Connection *c)
{
    // Peeked, not read: whoever takes the socket reads the handshake itself.
    const QByteArray head = socket->peek(qMin(socket->bytesAvailable(), kMaxHeaderBytes + 4));
    const qsizetype end = head.indexOf("\r\n\r\n");
    // Waiting without reading while the head is incomplete and within the limit.
    if (end < 0 && head.size() <= kMaxHeaderBytes)
        return true;
    // Only the first request on a connection is looked at; later ones take the normal path.
    c->upgradeChecked = true;
    HttpRequest request;
    // A head that overflows, fails to parse or lacks Upgrade goes back to process, which reads it
    // and answers or refuses it there.
    if (end < 0 || parseHead(head.left(end), request) || !request.hasHeader("Upgrade"))
        return false;
    m_requests.append(request);
    if (const auto refusal = m_upgradeCheck(request)) {
        // The handshake bytes are discarded before the refusal is written and the connection
        // closed.
        socket->readAll();
        write(socket, *refusal, true);
        return true;
    }
    // The server stops reading and tracking the socket and unparents it, so deleting the server
    // leaves it to whoever m_upgradeTake passes it to.
    socket->disconnect(this);
    delete m_connections.take(socket);
    socket->setParent(nullptr);
    m_upgradeTake(socket);
    return true;
}

// Scripted failures come before the handler, matched and counted as in takeRule; the response is
// copied before the entry may be removed.
HttpResponse HttpTestServer::respond(const HttpRequest &request)
{
    for (qsizetype i = 0; i < m_failures.size(); ++i) {
        Failure &f = m_failures[i];
        if ((f.method.isEmpty() || f.method == request.method) && request.path.startsWith(f.pathPrefix)) {
            HttpResponse response = f.response;
            if (--f.times <= 0)
                m_failures.removeAt(i);
            return response;
        }
    }
    return m_handler(request);
}

// Holding, global or for this request, comes before a delay, and a delay before an immediate
// write; the delayed write has the socket as context, so it is dropped if the socket goes first.
void HttpTestServer::answer(QTcpSocket *socket, const HttpResponse &response, bool close, bool hold)
{
    if (m_holding || hold) {
        m_held.append({socket, response, close});
        return;
    }
    if (m_delayMs > 0) {
        QTimer::singleShot(m_delayMs, socket, [this, socket, response, close] { write(socket, response, close); });
        return;
    }
    write(socket, response, close);
}

void HttpTestServer::write(QTcpSocket *socket, const HttpResponse &response, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // 204 and 304 answers carry neither Content-Length nor body.
    if (response.status != 204 && response.status != 304)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Content-Length still announces the whole body; the connection is closed after, so a 3-byte
    // body at 50 ms ends about 150 ms later.
    const bool trickled = response.trickleMs > 0 && !response.body.isEmpty();
    if (close || trickled)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (trickled) {
        socket->write(out);
        trickle(socket, response.body, response.trickleMs);
        return;
    }
    if (response.status != 204 && response.status != 304)
        out += response.body;
    socket->write(out);
    if (close) {
        socket->disconnectFromHost();
        return;
    }
    if (Connection *c = m_connections.value(socket)) {
        c->busy = false;
        // The next request is parsed on a later turn, so answers written from release() or a timer
        // also reach pipelined requests already buffered, without re-entering a running process
        // loop.
        if (!c->buffer.isEmpty())
            QTimer::singleShot(0, socket, [this, socket] { process(socket); });
    }
}

void HttpTestServer::trickle(QTcpSocket *socket, const QByteArray &body, int intervalMs)
{
    // Timer and slot both belong to the socket and end with it; the shared buffer lives as long as
    // the slot.
    auto *timer = new QTimer(socket);
    auto remaining = std::make_shared<QByteArray>(body);
    connect(timer, &QTimer::timeout, socket, [socket, timer, remaining] {
        socket->write(remaining->left(1));
        remaining->remove(0, 1);
        if (remaining->isEmpty()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(intervalMs);
}

} // namespace tamlo::test

#include "moc_HttpTestServer.cpp"
