#pragma once

#include "tracking/WebsiteInfo.h"
#include "tracking/WebsiteTrackingInterface.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

namespace tamlo {

class Clock;
class Scheduler;
class UserDefaults;

// The receiving end of the browser extension: a WebSocket server on 127.0.0.1 port
// 21480 (no TLS, no IPv6) that reads the extension's JSON messages ("activeTab",
// "browserBlurred", "ping"), keeps the latest reported site per browser, answers
// pings with "pong" and publishes whether it runs and which browsers are connected.
//
// Any web page can open a WebSocket to 127.0.0.1, and any local process can connect,
// so the server only talks to browser extensions and local programs, and none of them
// can take it over:
//  - a handshake whose Host is not the loopback (127.0.0.1, localhost or [::1], with
//    or without a port) is refused, against DNS rebinding;
//  - a handshake whose Origin is not a browser extension's (chrome-extension://,
//    moz-extension://, safari-web-extension://) is refused, as is an empty Origin or
//    more than one; one without an Origin (a local program) is accepted;
//  - at most kMaxConnections connections at a time, counted from the moment a socket
//    is accepted; a connection that has sent no valid message within
//    kFirstMessageTimeout of being accepted is closed;
//  - a message or frame larger than kMaxMessageBytes ends its connection; each
//    connection's unread input is bounded, and its messages beyond kMessageBurst plus
//    kMessagesPerSecond are dropped unread; each drop counts against the connection,
//    a count that drains at kMessagesPerSecond, and one whose count reaches
//    kMaxDroppedMessages (it keeps sending at more than twice the rate) is closed;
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
    static constexpr qint64 kMaxRequestHeadBytes = 8 * 1024;
    static constexpr std::chrono::seconds kFirstMessageTimeout{10};
    static constexpr double kMessageBurst = 64;
    static constexpr double kMessagesPerSecond = 16;
    // The count of dropped messages (drained at kMessagesPerSecond) at which a
    // flooding connection is closed.
    static constexpr int kMaxDroppedMessages = 1024;
    // The user default that moves the server to another port (a number from 1 to
    // 65535). The browser extension connects to kPort, so this is for a machine where
    // several copies run side by side, each with its own extension client (the
    // end-to-end tests).
    static constexpr const char *kPortKey = "ExtensionServerPort";

    // The port of the user default kPortKey when it holds one, otherwise kPort.
    static quint16 configuredPort(const UserDefaults &defaults);

    // port 0 picks a free port (tests).
    WebsiteTrackingServer(const Clock &clock, Scheduler &scheduler, quint16 port = kPort, QObject *parent = nullptr);
    ~WebsiteTrackingServer() override;

    // Starts listening, once: does nothing while a listener exists. A port that
    // cannot be had leaves the server stopped for good (logged).
    void start();

    // Published.
    bool isRunning() const { return m_isRunning; }
    QSet<QString> connectedBrowsers() const { return m_connectedBrowsers; }

    QHash<QString, WebsiteInfo> websitesByBrowser() const { return m_websitesByBrowser; }
    // Sockets accepted and not yet closed, upgraded or not.
    int connectionCount() const;
    // The port listened on; 0 while not running.
    quint16 serverPort() const;

    std::optional<WebsiteInfo> currentWebsite() const override;

    // One message of a connection, as received; reply sends a text message back on it.
    // A connection's sites are kept under the first browser name it gave. True when
    // the message was a JSON object with a text "type".
    using Reply = std::function<void(const QString &text)>;
    bool handleMessage(const QByteArray &payload, const QString &connectionId, const Reply &reply);
    // A connection ended: its browser leaves, with its site.
    void handleDisconnect(const QString &connectionId);

    // Whether a handshake with this Origin header (nothing when none was sent) is accepted.
    static bool isAllowedOrigin(const std::optional<QString> &origin);
    // Whether a handshake with this Host header names the loopback.
    static bool isAllowedHost(const QString &host);
    // Whether an upgrade request, its head up to the empty line, passes the Host and
    // Origin checks.
    static bool isAllowedRequest(const QByteArray &head);
    // The reported domain as a host name, normalised; nothing when it is not one.
    static std::optional<QString> hostName(const QString &domain);

signals:
    void isRunningChanged();
    void connectedBrowsersChanged();

private:
    struct Connection
    {
        QWebSocket *socket = nullptr;
        QPointer<QTcpSocket> transport; // the accepted socket it was upgraded from
        bool hasSentValidMessage = false;
        double tokens = kMessageBurst;
        QDateTime lastRefill;
        double dropped = 0; // drained like the tokens
    };

    void acceptSockets();
    void readRequestHead(QTcpSocket *socket);
    void handleNewConnections();
    bool admitMessage(Connection &connection);
    void receive(const QString &connectionId, const QByteArray &payload);
    void setRunning(bool running);
    void setConnectedBrowsers(QSet<QString> browsers);

    const Clock &m_clock;
    Scheduler &m_scheduler;
    const quint16 m_port;
    std::unique_ptr<QTcpServer> m_listener;
    // Upgrades the sockets whose request head passed; it listens on nothing itself.
    std::unique_ptr<QWebSocketServer> m_upgrader;
    bool m_isRunning = false;
    QSet<QString> m_connectedBrowsers;
    QHash<QString, WebsiteInfo> m_websitesByBrowser;
    QList<QPointer<QTcpSocket>> m_sockets; // every accepted socket
    // Sockets handed to the upgrader, by the client's port, until they come out of it.
    QHash<quint16, QPointer<QTcpSocket>> m_upgrading;
    QHash<QString, Connection> m_connections;
    QHash<QString, QString> m_browserForConnection; // the first name each gave
};

} // namespace tamlo
