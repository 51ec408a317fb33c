#include "tracking/WebsiteTrackingServer.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Uuid.h"
#include "tracking/DomainCategories.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <utility>

namespace tamlo {

namespace {

// The browser name a connection gets when its first typed message has no string "browser" field;
// all such connections file their sites under this one key.
const QString kUnknownBrowser = QStringLiteral("unknown");

// What a connection may have unread: two whole messages and their frame headers, so
// that one message always fits and a fast sender waits in TCP instead of in memory.
constexpr qint64 kReadBufferBytes = 2 * WebsiteTrackingServer::kMaxMessageBytes + 1024;

// Set on an accepted socket once its connection has sent a valid message.
const char *const kValidProperty = "tamloValidMessage";

// The whole reply to a request whose head fails isAllowedRequest: no body, and the connection is
// closed after it is sent.
const QByteArray kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

} // namespace

// Reads the setting as text and takes it only when it parses as a number from 1 to 65535: "8080"
// gives 8080, while "0", "70000" or "abc" fall back to kPort with a debug note; an absent key
// falls back silently.
quint16 WebsiteTrackingServer::configuredPort(const UserDefaults &defaults)
{
    const QString key = QString::fromLatin1(kPortKey);
    if (!defaults.contains(key))
        return kPort;
    bool ok = false;
    const uint port = defaults.object(key).toString().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        TAMLO_DEBUG(QStringLiteral("Extension server port setting ignored: not a port number"));
        return kPort;
    }
    return quint16(port);
}

// Nothing listens until start() is called.
WebsiteTrackingServer::WebsiteTrackingServer(const Clock &clock, Scheduler &scheduler, quint16 port, QObject *parent)
    : WebsiteTrackingInterface(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_port(port)
{}

WebsiteTrackingServer::~WebsiteTrackingServer()
{
    // Every connection is a child, also one whose deferred deletion has not run yet;
    // they go now, without disconnect bookkeeping.
    // A socket may own its transport, so each is deleted only while still alive.
    QList<QPointer<QObject>> sockets;
    // children() is copied into guarded pointers first, because deleting a socket changes the
    // child list being walked.
    for (QObject *child : children()) {
        if (qobject_cast<QWebSocket *>(child) || qobject_cast<QTcpSocket *>(child))
            sockets << child;
    }
    for (const QPointer<QObject> &socket : std::as_const(sockets)) {
        if (socket) {
            socket->disconnect(this);
            delete socket.data();
        }
    }
}

// Reports 0 before start, after a failed listen and after an accept error has dropped the
// listener; with a configured port of 0 the system picks one and this reports it.
quint16 WebsiteTrackingServer::serverPort() const
{
    return m_listener && m_isRunning ? m_listener->serverPort() : 0;
}

bool WebsiteTrackingServer::isAllowedOrigin(const std::optional<QString> &origin)
{
    // A program without a browser around it sends no Origin; an empty one is not that.
    if (!origin)
        return true;
    for (const char *scheme : {"chrome-extension://", "moz-extension://", "safari-web-extension://"}) {
        const QLatin1StringView prefix(scheme);
        if (origin->startsWith(prefix, Qt::CaseInsensitive) && origin->size() > prefix.size())
            return true;
    }
    return false;
}

bool WebsiteTrackingServer::isAllowedHost(const QString &host)
{
    QStringView name(host);
    // An optional port: digits after the last colon that follows the name ("[::1]:80").
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon >= 0 && (name.startsWith(u'[') ? name.lastIndexOf(u']') < colon : true)) {
        const QStringView port = name.mid(colon + 1);
        bool ok = false;
        const uint number = port.toUInt(&ok);
        if (port.isEmpty() || !ok || number > 65535)
            return false;
        // Requires plain digits, whatever other forms toUInt tolerates.
        for (const QChar c : port) {
            if (!c.isDigit())
                return false;
        }
        name = name.left(colon);
    }
    return name == u"127.0.0.1" || name.compare(u"localhost", Qt::CaseInsensitive) == 0 || name == u"[::1]";
}

// Walks the header lines up to the first blank one, skipping the request line. Any line without a
// name before its colon refuses the whole request. The request passes only with exactly one
// loopback Host and at most one acceptable Origin.
bool WebsiteTrackingServer::isAllowedRequest(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    lines.removeFirst(); // the request line; the upgrade itself checks it
    std::optional<QString> host;
    std::optional<QString> origin;
    int hosts = 0;
    int origins = 0;
    for (QByteArray line : std::as_const(lines)) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false; // folded or malformed header lines are not ours
        // Header names are matched trimmed and in lower case; values are read as Latin-1.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QString value = QString::fromLatin1(line.mid(colon + 1).trimmed());
        if (name == "host") {
            ++hosts;
            host = value;
        } else if (name == "origin") {
            ++origins;
            origin = value;
        }
    }
    // hosts == 1 is tested first, so host is only dereferenced once it has been set.
    return hosts == 1 && isAllowedHost(*host) && origins <= 1 && isAllowedOrigin(origin);
}

// Normalises first, then keeps the name only when it is non-empty, no longer than kMaxHostLength
// and made of letters, digits, dots and hyphens. isLetterOrNumber admits non-ASCII letters, so
// "bücher.de" passes, while a name with "_" or a space gives nothing.
std::optional<QString> WebsiteTrackingServer::hostName(const QString &domain)
{
    const QString host = normalizeDomain(domain);
    if (host.isEmpty() || host.size() > kMaxHostLength)
        return std::nullopt;
    for (const QChar c : host) {
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-'))
            return std::nullopt;
    }
    return host;
}

void WebsiteTrackingServer::start()
{
    // A second call while listening does nothing; after a failed listen or an accept error,
    // m_listener is empty, so calling start again retries.
    if (m_listener)
        return;
    auto listener = std::make_unique<QTcpServer>();
    listener->setMaxPendingConnections(kMaxConnections);
    if (!listener->listen(QHostAddress::LocalHost, m_port)) {
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Failed to create listener: ") + listener->errorString());
        return;
    }
    // The listener is kept only once listen has succeeded, so a failure leaves no state behind.
    m_listener = std::move(listener);
    m_upgrader = std::make_unique<QWebSocketServer>(QStringLiteral("Tamlo"), QWebSocketServer::NonSecureMode);
    // The handshake gets the same window as the first message, which the per-socket timer also
    // enforces.
    m_upgrader->setHandshakeTimeout(std::chrono::milliseconds(kFirstMessageTimeout));
    connect(m_upgrader.get(), &QWebSocketServer::newConnection, this, &WebsiteTrackingServer::handleNewConnections);
    connect(m_listener.get(), &QTcpServer::newConnection, this, &WebsiteTrackingServer::acceptSockets);
    connect(m_listener.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Server failed: ") + m_listener->errorString());
        setRunning(false);
        // Dropped later: this runs inside the listener's own signal.
        QTcpServer *failed = m_listener.release();
        // Parenting it to the server means it is still freed with the server if the server is
        // destroyed before the deferred deletion runs.
        failed->setParent(this);
        failed->close();
        failed->deleteLater();
    });
    setRunning(true);
    TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Server listening on ws://127.0.0.1:") +
                QString::number(m_listener->serverPort()));
}

// Counts every accepted TCP socket, before and after its upgrade, that is still connecting or
// connected; deleted sockets read as null through their guarded pointers.
int WebsiteTrackingServer::connectionCount() const
{
    // A closed socket may wait for its deferred deletion; it holds no place.
    return int(std::count_if(m_sockets.cbegin(), m_sockets.cend(), [](const QPointer<QTcpSocket> &socket) {
        return socket && socket->state() != QAbstractSocket::UnconnectedState;
    }));
}

void WebsiteTrackingServer::acceptSockets()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        if (!socket)
            break;
        // Parented before the limit check, so even a refused socket is freed with the server if
        // its deferred deletion has not run.
        socket->setParent(this);
        // The count is taken before the new socket is added, so at most kMaxConnections stay open:
        // with that many live, the next one is aborted.
        if (connectionCount() >= kMaxConnections) {
            TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Refused a connection: too many"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Both lists are pruned on each accepted socket, so they hold only live sockets plus those
        // freed since the last accept.
        m_sockets.removeIf([](const QPointer<QTcpSocket> &known) { return known.isNull(); });
        m_upgrading.removeIf([](const auto &entry) { return entry.value().isNull(); });
        m_sockets << socket;
        socket->setReadBufferSize(kReadBufferBytes);
        // Until it has sent a valid message (connection() marks it), the socket holds
        // a place only this long, whatever stage it is in.
        m_scheduler.singleShot(kFirstMessageTimeout, socket, [socket] {
            if (!socket->property(kValidProperty).toBool()) {
                TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Closed a connection that sent nothing valid"));
                socket->abort();
                socket->deleteLater();
            }
        });
        // Until the head is complete, each arrival of bytes reruns the check, and a client that
        // leaves mid-head is deleted.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequestHead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Called at once for bytes that arrived before the readyRead connection existed.
        readRequestHead(socket);
    }
}

// Peeks one byte beyond kMaxRequestHeadBytes, so a head with no blank line within the limit shows
// more bytes than allowed and is aborted, while a shorter incomplete head just waits for the next
// readyRead.
void WebsiteTrackingServer::readRequestHead(QTcpSocket *socket)
{
    // Peeked, not read: the upgrader reads the same bytes again.
    const QByteArray available = socket->peek(kMaxRequestHeadBytes + 1);
    const qsizetype end = available.indexOf("\r\n\r\n");
    if (end < 0) {
        if (available.size() > kMaxRequestHeadBytes) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // Once the head is complete this check must not run again while the upgrader reads the same
    // bytes, and the refusal path below would otherwise link deleteLater a second time.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // left(end + 2) keeps the last header line's CRLF but drops the blank line.
    if (!isAllowedRequest(available.left(end + 2))) {
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Refused a connection"));
        socket->write(kForbidden);
        socket->disconnectFromHost();
        // If the socket is already unconnected it is deleted now; otherwise deletion waits for
        // disconnected, so the 403 is sent before the socket goes.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        else
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    // Keyed by peer port: every peer is on loopback, so the port is what handleNewConnections uses
    // to find this transport again for its upgraded socket.
    m_upgrading.insert(socket->peerPort(), socket);
    m_upgrader->handleConnection(socket);
}

void WebsiteTrackingServer::handleNewConnections()
{
    while (m_upgrader && m_upgrader->hasPendingConnections()) {
        QWebSocket *socket = m_upgrader->nextPendingConnection();
        if (!socket)
            break;
        // The upgrader does not own what it hands out.
        socket->setParent(this);
        // Frames and whole messages are both capped at kMaxMessageBytes.
        socket->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
        socket->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
        const QString id = uuidString(newUuid());
        const QPointer<QTcpSocket> transport = m_upgrading.take(socket->peerPort());
        if (transport)
            transport->setParent(socket); // goes with its connection
        // Each connection starts with a full burst of tokens refilled as of now, no dropped
        // messages and no valid message yet.
        m_connections.insert(id, Connection{socket, transport, false, kMessageBurst, m_clock.now(), 0.0});
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] New connection: ") + id);

        // Text is turned into UTF-8 bytes so both kinds of message take the same path.
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, id](const QString &message) { receive(id, message.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, id](const QByteArray &message) { receive(id, message); });
        connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
            // The id's state is dropped before the socket is queued for deletion.
            handleDisconnect(id);
            socket->deleteLater();
        });
    }
}

// A token bucket: the time since the last refill, multiplied by kMessagesPerSecond, is added up to
// kMessageBurst, so a connection idle for two seconds regains twice kMessagesPerSecond tokens. A
// clock that steps backwards adds nothing, through the max with zero. Each admitted message costs
// one token; each refused one adds one to dropped.
bool WebsiteTrackingServer::admitMessage(Connection &connection)
{
    const QDateTime now = m_clock.now();
    const double refill = std::max(0.0, connection.lastRefill.msecsTo(now) / 1000.0) * kMessagesPerSecond;
    connection.tokens = std::min(kMessageBurst, connection.tokens + refill);
    // Drained by time, not reset by an admitted message: a client that floods gets a
    // message through at every refill, however slowly its flood is read.
    connection.dropped = std::max(0.0, connection.dropped - refill);
    connection.lastRefill = now;
    if (connection.tokens >= 1) {
        connection.tokens -= 1;
        return true;
    }
    connection.dropped += 1;
    return false;
}

void WebsiteTrackingServer::receive(const QString &connectionId, const QByteArray &payload)
{
    // An id that is no longer known (already disconnected) is ignored.
    const auto it = m_connections.find(connectionId);
    if (it == m_connections.end())
        return;
    QWebSocket *socket = it->socket;
    if (!admitMessage(*it)) {
        // Closes once the dropped count reaches kMaxDroppedMessages, and only while still
        // connected, so the close is not sent again for messages already queued.
        if (it->dropped >= kMaxDroppedMessages && socket->state() == QAbstractSocket::ConnectedState) {
            TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Closed a flooding connection"));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many messages"));
        }
        return;
    }
    // Guarded so that both the reply and the marking below skip a socket that has gone in the
    // meantime.
    const QPointer<QWebSocket> guarded(socket);
    const bool valid = handleMessage(payload, connectionId, [guarded](const QString &text) {
        if (guarded)
            guarded->sendTextMessage(text);
    });
    if (valid && guarded) {
        // Looked up again rather than reusing it: handleMessage emits signals whose handlers may
        // change m_connections.
        const auto again = m_connections.find(connectionId);
        if (again != m_connections.end() && !again->hasSentValidMessage) {
            again->hasSentValidMessage = true;
            // Marking the transport stops the first-message timer from closing the connection.
            if (again->transport)
                again->transport->setProperty(kValidProperty, true);
        }
    }
}

// Returns false only for text that is not a JSON object or has no string "type". Any other message
// counts as valid, including unknown kinds and an activeTab with an unusable domain, and so lifts
// the first-message deadline.
bool WebsiteTrackingServer::handleMessage(const QByteArray &payload, const QString &connectionId, const Reply &reply)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(QStringLiteral("type"));
    if (!type.isString())
        return false;
    const QJsonValue browserValue = message.value(QStringLiteral("browser"));

    // A connection keeps the first browser name it gave, and its sites live under it
    // alone, so that its disconnect removes every site it reported.
    auto named = m_browserForConnection.constFind(connectionId);
    if (named == m_browserForConnection.constEnd()) {
        // The first typed message fixes the name; later "browser" fields are ignored.
        const QString first = browserValue.isString() ? browserValue.toString() : kUnknownBrowser;
        named = m_browserForConnection.insert(connectionId, first);
        QSet<QString> browsers = m_connectedBrowsers;
        browsers.insert(first);
        setConnectedBrowsers(std::move(browsers));
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Browser connected: ") + first);
    }
    const QString browser = *named;

    const QString kind = type.toString();
    if (kind == u"activeTab") {
        const QJsonValue domain = message.value(QStringLiteral("domain"));
        if (!domain.isString())
            return true;
        const std::optional<QString> host = hostName(domain.toString());
        if (!host)
            return true;
        // A tab is private unless the flag says plainly that it is not: a flag that
        // cannot be read ("yes", 1, null) keeps the site out of the figures.
        const QJsonValue incognito = message.value(QStringLiteral("incognito"));
        // An absent flag counts as not private; true, "yes", 1 or null all count as private.
        const bool isPrivate = !incognito.isUndefined() && !(incognito.isBool() && !incognito.toBool());
        m_websitesByBrowser.insert(browser, WebsiteInfo{*host, browser, isPrivate, m_clock.now()});
    } else if (kind == u"browserBlurred") {
        // Drops the site but leaves the browser in the connected set.
        m_websitesByBrowser.remove(browser);
    } else if (kind == u"ping") {
        // The pong carries our clock's time in milliseconds since the epoch, as a JSON number.
        const QJsonObject pong{{QStringLiteral("type"), QStringLiteral("pong")},
                               {QStringLiteral("timestamp"), double(m_clock.now().toMSecsSinceEpoch())}};
        if (reply)
            reply(QString::fromUtf8(QJsonDocument(pong).toJson(QJsonDocument::Compact)));
    }
    return true;
}

// A connection that never sent a typed message has no browser name, so only its entry goes.
void WebsiteTrackingServer::handleDisconnect(const QString &connectionId)
{
    m_connections.remove(connectionId);
    if (!m_browserForConnection.contains(connectionId))
        return;
    const QString browser = m_browserForConnection.take(connectionId);
    m_websitesByBrowser.remove(browser);
    QSet<QString> browsers = m_connectedBrowsers;
    browsers.remove(browser);
    setConnectedBrowsers(std::move(browsers));
    TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Disconnected: ") + browser);
}

std::optional<WebsiteInfo> WebsiteTrackingServer::currentWebsite() const
{
    std::optional<WebsiteInfo> latest;
    // Private sites are returned too, with their incognito flag set; strict > keeps the first one
    // met when timestamps are equal.
    for (const WebsiteInfo &info : m_websitesByBrowser) {
        if (!latest || info.timestamp > latest->timestamp)
            latest = info;
    }
    return latest;
}

// Emits the change signal on every call, even when the value is unchanged.
void WebsiteTrackingServer::setRunning(bool running)
{
    m_isRunning = running;
    emit isRunningChanged();
}

// Like setRunning, emits on every call, whatever the new set is.
void WebsiteTrackingServer::setConnectedBrowsers(QSet<QString> browsers)
{
    m_connectedBrowsers = std::move(browsers);
    emit connectedBrowsersChanged();
}

} // namespace tamlo

#include "moc_WebsiteTrackingServer.cpp"
