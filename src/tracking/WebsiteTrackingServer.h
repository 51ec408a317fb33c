#pragma once

#include "tracking/WebsiteInfo.h"
#include "tracking/WebsiteTrackingInterface.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace tamlo {

class Clock;

// The receiving end of the browser extension: a WebSocket server on 127.0.0.1 port
// 21480 (no TLS, no IPv6) that reads the extension's JSON messages ("activeTab",
// "browserBlurred", "ping"), keeps the latest reported site per browser, answers
// pings with "pong" and publishes whether it runs and which browsers are connected.
//
// Any web page can open a WebSocket to 127.0.0.1, so the server only talks to browser
// extensions and local programs:
//  - a handshake whose Origin is not a browser extension's (chrome-extension://,
//    moz-extension://, safari-web-extension://) is refused; one without an Origin
//    (a local program) is accepted;
//  - at most kMaxConnections connections at a time; a message or frame larger than
//    kMaxMessageBytes ends its connection;
//  - a "domain" is used as its normalised host name, and only when that is a host
//    name (at most 253 letters, digits, dots and hyphens);
//  - anything malformed (not JSON, not an object, no string "type", fields of the
//    wrong type) is ignored and the connection stays open.
// Main thread only.
class WebsiteTrackingServer final : public WebsiteTrackingInterface
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 21480;
    static constexpr int kMaxConnections = 32;
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr int kMaxHostLength = 253;

    // port 0 picks a free port (tests).
    explicit WebsiteTrackingServer(const Clock &clock, quint16 port = kPort, QObject *parent = nullptr);
    ~WebsiteTrackingServer() override;

    // The program's server, installed by the application (tests install their own).
    static WebsiteTrackingServer *shared();
    static void setShared(WebsiteTrackingServer *server);

    // Starts listening, once: does nothing while a listener exists. A port that
    // cannot be had leaves the server stopped for good (logged).
    void start();

    // Published.
    bool isRunning() const { return m_isRunning; }
    QSet<QString> connectedBrowsers() const { return m_connectedBrowsers; }

    QHash<QString, WebsiteInfo> websitesByBrowser() const { return m_websitesByBrowser; }
    int connectionCount() const { return int(m_connections.size()); }
    // The port listened on; 0 while not running.
    quint16 serverPort() const;

    std::optional<WebsiteInfo> currentWebsite() const override;

    // One message of a connection, as received; reply sends a text message back on it.
    using Reply = std::function<void(const QString &text)>;
    void handleMessage(const QByteArray &payload, const QString &connectionId, const Reply &reply);
    // A connection ended: its browser leaves, with its site.
    void handleDisconnect(const QString &connectionId);

    // Whether a handshake with this Origin header (empty when none was sent) is accepted.
    static bool isAllowedOrigin(const QString &origin);
    // The reported domain as a host name, normalised; nothing when it is not one.
    static std::optional<QString> hostName(const QString &domain);

signals:
    void isRunningChanged();
    void connectedBrowsersChanged();

private:
    void handleNewConnections();
    void setRunning(bool running);
    void setConnectedBrowsers(QSet<QString> browsers);

    const Clock &m_clock;
    const quint16 m_port;
    std::unique_ptr<QWebSocketServer> m_listener;
    bool m_isRunning = false;
    QSet<QString> m_connectedBrowsers;
    QHash<QString, WebsiteInfo> m_websitesByBrowser;
    QHash<QString, QWebSocket *> m_connections;
    QHash<QString, QString> m_browserForConnection;
};

} // namespace tamlo
