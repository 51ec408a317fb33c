#include "tracking/WebsiteTrackingServer.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Uuid.h"
#include "tracking/DomainCategories.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <utility>

namespace tamlo {

namespace {

WebsiteTrackingServer *&sharedSlot()
{
    static WebsiteTrackingServer *server = nullptr;
    return server;
}

const QString kUnknownBrowser = QStringLiteral("unknown");

} // namespace

WebsiteTrackingServer::WebsiteTrackingServer(const Clock &clock, quint16 port, QObject *parent)
    : WebsiteTrackingInterface(parent)
    , m_clock(clock)
    , m_port(port)
{}

WebsiteTrackingServer::~WebsiteTrackingServer()
{
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
    // Every connection is a child, also one whose deferred deletion has not run yet;
    // they go now, without disconnect bookkeeping.
    for (QWebSocket *socket : findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly)) {
        socket->disconnect(this);
        delete socket;
    }
}

WebsiteTrackingServer *WebsiteTrackingServer::shared()
{
    return sharedSlot();
}

void WebsiteTrackingServer::setShared(WebsiteTrackingServer *server)
{
    sharedSlot() = server;
}

quint16 WebsiteTrackingServer::serverPort() const
{
    return m_listener && m_isRunning ? m_listener->serverPort() : 0;
}

bool WebsiteTrackingServer::isAllowedOrigin(const QString &origin)
{
    // A program without a browser around it sends no Origin.
    if (origin.isEmpty())
        return true;
    for (const char *scheme : {"chrome-extension://", "moz-extension://", "safari-web-extension://"}) {
        const QLatin1StringView prefix(scheme);
        if (origin.startsWith(prefix, Qt::CaseInsensitive) && origin.size() > prefix.size())
            return true;
    }
    return false;
}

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
    if (m_listener)
        return;
    auto listener = std::make_unique<QWebSocketServer>(QStringLiteral("Tamlo"), QWebSocketServer::NonSecureMode);
    listener->setMaxPendingConnections(kMaxConnections);
    if (!listener->listen(QHostAddress::LocalHost, m_port)) {
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Failed to create listener: ") + listener->errorString());
        return;
    }
    m_listener = std::move(listener);
    connect(m_listener.get(), &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator *authenticator) {
                const bool allowed = isAllowedOrigin(authenticator->origin()) && m_connections.size() < kMaxConnections;
                if (!allowed)
                    TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Refused a connection"));
                authenticator->setAllowed(allowed);
            });
    connect(m_listener.get(), &QWebSocketServer::newConnection, this, &WebsiteTrackingServer::handleNewConnections);
    connect(m_listener.get(), &QWebSocketServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Server failed: ") + m_listener->errorString());
        setRunning(false);
        // Dropped later: this runs inside the listener's own signal.
        QWebSocketServer *failed = m_listener.release();
        failed->setParent(this);
        failed->close();
        failed->deleteLater();
    });
    setRunning(true);
    TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Server listening on ws://127.0.0.1:") +
                QString::number(m_listener->serverPort()));
}

void WebsiteTrackingServer::handleNewConnections()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QWebSocket *socket = m_listener->nextPendingConnection();
        if (!socket)
            break;
        // The listener does not own what it hands out.
        socket->setParent(this);
        if (m_connections.size() >= kMaxConnections) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many connections"));
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
        socket->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
        const QString id = uuidString(newUuid());
        m_connections.insert(id, socket);
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] New connection: ") + id);

        const QPointer<QWebSocket> guarded(socket);
        const Reply reply = [guarded](const QString &text) {
            if (guarded)
                guarded->sendTextMessage(text);
        };
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, id, reply](const QString &message) { handleMessage(message.toUtf8(), id, reply); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, id, reply](const QByteArray &message) { handleMessage(message, id, reply); });
        connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
            handleDisconnect(id);
            socket->deleteLater();
        });
    }
}

void WebsiteTrackingServer::handleMessage(const QByteArray &payload, const QString &connectionId, const Reply &reply)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject message = document.object();
    const QJsonValue type = message.value(QStringLiteral("type"));
    if (!type.isString())
        return;
    const QJsonValue browserValue = message.value(QStringLiteral("browser"));
    const QString browser = browserValue.isString() ? browserValue.toString() : kUnknownBrowser;

    // A connection keeps the first browser name it gave.
    if (!m_browserForConnection.contains(connectionId)) {
        m_browserForConnection.insert(connectionId, browser);
        QSet<QString> browsers = m_connectedBrowsers;
        browsers.insert(browser);
        setConnectedBrowsers(std::move(browsers));
        TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Browser connected: ") + browser);
    }

    const QString kind = type.toString();
    if (kind == u"activeTab") {
        const QJsonValue domain = message.value(QStringLiteral("domain"));
        if (!domain.isString())
            return;
        const std::optional<QString> host = hostName(domain.toString());
        if (!host)
            return;
        const QJsonValue incognito = message.value(QStringLiteral("incognito"));
        m_websitesByBrowser.insert(
            browser, WebsiteInfo{*host, browser, incognito.isBool() && incognito.toBool(), m_clock.now()});
    } else if (kind == u"browserBlurred") {
        m_websitesByBrowser.remove(browser);
    } else if (kind == u"ping") {
        const QJsonObject pong{{QStringLiteral("type"), QStringLiteral("pong")},
                               {QStringLiteral("timestamp"), double(m_clock.now().toMSecsSinceEpoch())}};
        if (reply)
            reply(QString::fromUtf8(QJsonDocument(pong).toJson(QJsonDocument::Compact)));
    }
}

void WebsiteTrackingServer::handleDisconnect(const QString &connectionId)
{
    m_connections.remove(connectionId);
    const auto it = m_browserForConnection.constFind(connectionId);
    if (it == m_browserForConnection.constEnd())
        return;
    const QString browser = *it;
    m_browserForConnection.erase(it);
    m_websitesByBrowser.remove(browser);
    QSet<QString> browsers = m_connectedBrowsers;
    browsers.remove(browser);
    setConnectedBrowsers(std::move(browsers));
    TAMLO_DEBUG(QStringLiteral("🌐 [WebsiteTracker] Disconnected: ") + browser);
}

std::optional<WebsiteInfo> WebsiteTrackingServer::currentWebsite() const
{
    std::optional<WebsiteInfo> latest;
    for (const WebsiteInfo &info : m_websitesByBrowser) {
        if (!latest || info.timestamp > latest->timestamp)
            latest = info;
    }
    return latest;
}

void WebsiteTrackingServer::setRunning(bool running)
{
    m_isRunning = running;
    emit isRunningChanged();
}

void WebsiteTrackingServer::setConnectedBrowsers(QSet<QString> browsers)
{
    m_connectedBrowsers = std::move(browsers);
    emit connectedBrowsersChanged();
}

} // namespace tamlo
