// The browser-extension server: its message handling as a table, the site
// bookkeeping, and the listener over real sockets on the loopback interface (the
// Host and Origin checks, the caps, the first-message deadline, the message budget,
// malformed input on a live connection).
#include "tracking/WebsiteTrackingServer.h"

#include "platform/UserDefaults.h"

#include "AsyncWait.h"
#include "FakeClock.h"
#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <vector>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class WebsiteTrackingServerTest : public ::testing::Test
{
protected:
    // One message on a connection; what the server answered is kept.
    void send(const QByteArray &payload, const QString &connection = QStringLiteral("c1"))
    {
        // handleMessage takes the raw payload, a connection id and a reply callback; every text
        // the server hands to that callback is appended to replies, so a test can count answers
        // and compare their exact text.
        server.handleMessage(payload, connection, [this](const QString &text) { replies << text; });
    }

    // The server stamps each site with this clock's now(), and the scheduler built on it decides
    // when deadlines fire, so tests move time only by hand.
    FakeClock clock;
    ManualScheduler scheduler{clock};
    // Constructed with port 0; handleMessage works without start(), so these table tests never
    // open a socket.
    WebsiteTrackingServer server{clock, scheduler, 0};
    QStringList replies;
};

} // namespace

// Each row runs against its own fresh server, so no row's bookkeeping leaks into the next. The
// shared clock is never advanced here, so every stored timestamp must equal clock.now().
TEST_F(WebsiteTrackingServerTest, MessagesAsTheyArrive)
{
    // browsers is the exact set connectedBrowsers() must equal afterwards; a domain of nullopt
    // means the server must hold no site at all; answered means exactly one reply is expected.
    struct Row
    {
        const char *label;
        QByteArray payload;
        QSet<QString> browsers;        // connected afterwards
        std::optional<QString> domain; // Chrome's site afterwards
        bool incognito = false;
        bool answered = false;
    };
    // 250 letters plus ".com" gives 254 characters, one past the 253 that the matching row's label
    // allows.
    const QString longHost = QString(250, u'a') + QStringLiteral(".com"); // 254 characters
    // Read together, the rows show three outcomes. A message with a text type always registers its
    // browser, even when the domain is refused or the type is unknown. A message without a usable
    // type, or input that is not a JSON object, registers nothing. Only the ping rows expect an
    // answer.
    const Row rows[] = {
        {"an active tab", R"({"type":"activeTab","browser":"Chrome","domain":"github.com"})", {"Chrome"}, "github.com"},
        {"incognito",
         R"({"type":"activeTab","browser":"Chrome","domain":"a.com","incognito":true})",
         {"Chrome"},
         "a.com",
         true},
        {"not incognito",
         R"({"type":"activeTab","browser":"Chrome","domain":"a.com","incognito":false})",
         {"Chrome"},
         "a.com",
         false},
        // Anything but a plain false is a private tab.
        {"incognito as a text",
         R"({"type":"activeTab","browser":"Chrome","domain":"a.com","incognito":"yes"})",
         {"Chrome"},
         "a.com",
         true},
        {"incognito as the text false",
         R"({"type":"activeTab","browser":"Chrome","domain":"a.com","incognito":"false"})",
         {"Chrome"},
         "a.com",
         true},
        {"incognito as a number",
         R"({"type":"activeTab","browser":"Chrome","domain":"a.com","incognito":1})",
         {"Chrome"},
         "a.com",
         true},
        {"incognito null",
         R"({"type":"activeTab","browser":"Chrome","domain":"a.com","incognito":null})",
         {"Chrome"},
         "a.com",
         true},
        {"an address normalised to its host",
         R"({"type":"activeTab","browser":"Chrome","domain":"https://WWW.Example.com:8443/path?q=1"})",
         {"Chrome"},
         "example.com"},
        {"an empty domain registers the browser only",
         R"({"type":"activeTab","browser":"Chrome","domain":""})",
         {"Chrome"},
         std::nullopt},
        {"a domain that is not text",
         R"({"type":"activeTab","browser":"Chrome","domain":42})",
         {"Chrome"},
         std::nullopt},
        {"a domain with a space",
         R"({"type":"activeTab","browser":"Chrome","domain":"exa mple.com"})",
         {"Chrome"},
         std::nullopt},
        {"a domain with markup",
         R"({"type":"activeTab","browser":"Chrome","domain":"<b>x</b>.com"})",
         {"Chrome"},
         std::nullopt},
        {"a host longer than 253 characters",
         QByteArray(R"({"type":"activeTab","browser":"Chrome","domain":")") + longHost.toUtf8() + "\"}",
         {"Chrome"},
         std::nullopt},
        {"an international host",
         R"({"type":"activeTab","browser":"Chrome","domain":"bücher.de"})",
         {"Chrome"},
         "bücher.de"},
        {"a ping without a browser", R"({"type":"ping"})", {"unknown"}, std::nullopt, false, true},
        {"a browser that is not text", R"({"type":"ping","browser":7})", {"unknown"}, std::nullopt, false, true},
        {"an unknown type", R"({"type":"hello","browser":"Chrome"})", {"Chrome"}, std::nullopt},
        {"no type", R"({"browser":"Chrome","domain":"a.com"})", {}, std::nullopt},
        {"a type that is not text", R"({"type":1,"browser":"Chrome"})", {}, std::nullopt},
        {"not an object", R"(["activeTab"])", {}, std::nullopt},
        {"not JSON", "activeTab github.com", {}, std::nullopt},
        {"binary garbage", QByteArray::fromHex("00ff10fe7b2274"), {}, std::nullopt},
        {"empty", "", {}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WebsiteTrackingServer fresh(clock, scheduler, 0);
        QStringList answers;
        fresh.handleMessage(row.payload, QStringLiteral("c1"), [&](const QString &text) { answers << text; });

        // "unknown" in the ping rows shows that a missing or non-text browser still registers the
        // connection under a fixed name.
        EXPECT_EQ(fresh.connectedBrowsers(), row.browsers);
        const auto sites = fresh.websitesByBrowser();
        // When a site is expected, it must sit under Chrome with the normalised domain, the
        // browser name, the incognito flag and the current fake time.
        if (row.domain) {
            ASSERT_TRUE(sites.contains("Chrome"));
            EXPECT_EQ(sites["Chrome"].domain, *row.domain);
            EXPECT_EQ(sites["Chrome"].browser, "Chrome");
            EXPECT_EQ(sites["Chrome"].incognito, row.incognito);
            EXPECT_EQ(sites["Chrome"].timestamp, clock.now());
        } else {
            // A refused domain still leaves the browser connected (see browsers), but no site
            // entry may exist for it.
            EXPECT_TRUE(sites.isEmpty());
        }
        // 0 or 1: only ping rows produce a reply, and never more than one per message.
        EXPECT_EQ(answers.size(), row.answered ? 1 : 0);
    }
}

TEST_F(WebsiteTrackingServerTest, APingIsAnsweredWithTheTimeInMilliseconds)
{
    // The pinned instant carries a nonzero millisecond part, so a reply rounded to whole seconds
    // would fail the exact text comparison below.
    clock.set(QDateTime::fromMSecsSinceEpoch(1767225600123, QTimeZone::utc()));
    send(R"({"type":"ping","browser":"Firefox"})");

    ASSERT_EQ(replies.size(), 1);
    // The whole reply text is compared, so the key order and the compact form are part of the
    // expected answer.
    EXPECT_EQ(replies[0], R"({"timestamp":1767225600123,"type":"pong"})");
}

// Both messages use the default connection "c1", so the second browser name arrives on a
// connection that already registered "Chrome".
TEST_F(WebsiteTrackingServerTest, AConnectionKeepsItsSitesUnderTheFirstBrowserItNamed)
{
    send(R"({"type":"activeTab","browser":"Chrome","domain":"a.com"})");
    send(R"({"type":"activeTab","browser":"Brave","domain":"b.com"})");

    // The second name neither renames the connection nor opens a second entry.
    EXPECT_EQ(server.connectedBrowsers(), QSet<QString>{"Chrome"});
    EXPECT_EQ(server.websitesByBrowser().keys(), QStringList{"Chrome"});
    // The newer report replaces the domain but keeps the entry under the first name.
    EXPECT_EQ(server.currentWebsite()->domain, "b.com");
    EXPECT_EQ(server.currentWebsite()->browser, "Chrome");

    // A blur under another name blurs the connection's browser.
    send(R"({"type":"browserBlurred","browser":"Brave"})");
    EXPECT_FALSE(server.currentWebsite());

    // Its disconnect leaves no site behind, whatever names it used.
    send(R"({"type":"activeTab","browser":"Brave","domain":"c.com"})");
    // Disconnect goes by connection id, so it removes the entry the connection registered
    // ("Chrome") even though its later messages said "Brave".
    server.handleDisconnect("c1");
    EXPECT_TRUE(server.connectedBrowsers().isEmpty());
    EXPECT_TRUE(server.websitesByBrowser().isEmpty());
    EXPECT_FALSE(server.currentWebsite());
}

// Two connections report two browsers; the current site is the one with the newest timestamp.
TEST_F(WebsiteTrackingServerTest, TheCurrentSiteIsTheLatestReport)
{
    EXPECT_FALSE(server.currentWebsite());
    send(R"({"type":"activeTab","browser":"Chrome","domain":"docs.google.com"})", "c1");
    // One second later, so Firefox's report is strictly newer than Chrome's.
    clock.advance(1);
    send(R"({"type":"activeTab","browser":"Firefox","domain":"youtube.com"})", "c2");
    EXPECT_EQ(server.currentWebsite()->domain, "youtube.com");

    // The blur stops Firefox's site from counting as current but keeps Firefox connected; the
    // current site falls back to Chrome's older report.
    send(R"({"type":"browserBlurred","browser":"Firefox"})", "c2");
    EXPECT_EQ(server.currentWebsite()->domain, "docs.google.com");
    EXPECT_EQ(server.connectedBrowsers(), (QSet<QString>{"Chrome", "Firefox"}));
}

// Entries are keyed by browser name, not by connection: c2 ending clears Chrome although c1, which
// reported the site, never disconnected.
TEST_F(WebsiteTrackingServerTest, TwoConnectionsOfOneBrowserShareItsEntry)
{
    send(R"({"type":"activeTab","browser":"Chrome","domain":"a.com"})", "c1");
    send(R"({"type":"ping","browser":"Chrome"})", "c2");
    server.handleDisconnect("c2");
    EXPECT_TRUE(server.connectedBrowsers().isEmpty());
    EXPECT_FALSE(server.currentWebsite());

    // A connection that never sent a typed message leaves no trace.
    send(R"({"type":"activeTab","browser":"Edge","domain":"e.com"})", "c3");
    // c4's message has no type, so it never registers, and its disconnect must not touch Edge,
    // which c3 registered.
    send(R"({"note":"untyped"})", "c4");
    server.handleDisconnect("c4");
    EXPECT_EQ(server.connectedBrowsers(), QSet<QString>{"Edge"});
}

// isAllowedOrigin takes an optional: nullopt (no header at all) is allowed, while any sent value
// must be an extension scheme followed by a non-empty id. The rows show that an empty id, a scheme
// that only starts like an extension scheme, and the text "null" are all refused.
TEST(WebsiteTrackingServerOrigin, OnlyExtensionsAndProgramsWithoutAnOriginMayConnect)
{
    EXPECT_TRUE(WebsiteTrackingServer::isAllowedOrigin(std::nullopt));
    const struct
    {
        const char *origin;
        bool allowed;
    } rows[] = {
        {"", false}, // sent, but empty: not a program without a browser
        {"chrome-extension://abcdefghijklmnop", true},
        {"moz-extension://1b2c3d4e-0000-4000-8000-000000000000", true},
        {"safari-web-extension://ABCD", true},
        {"https://example.com", false},
        {"http://localhost:3000", false},
        {"file://", false},
        {"null", false},
        {"chrome-extension://", false},
        {"chrome-extension-evil://x", false},
        {"ws://127.0.0.1", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(WebsiteTrackingServer::isAllowedOrigin(QString::fromUtf8(row.origin)), row.allowed) << row.origin;
}

TEST(WebsiteTrackingServerOrigin, OnlyTheLoopbackIsAcceptedAsHost)
{
    const struct
    {
        const char *host;
        bool allowed;
    } rows[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:21480", true},
        {"localhost", true},
        {"LocalHost:21480", true},
        {"[::1]", true},
        {"[::1]:21480", true},
        {"", false},
        {"evil.example", false},
        {"evil.example:21480", false},
        {"127.0.0.1.evil.example", false},
        {"localhost.evil.example", false},
        {"127.0.0.2", false},
        {"::1", false},
        {"127.0.0.1:", false},
        {"127.0.0.1:99999", false},
        {"127.0.0.1:+80", false},
        {"127.0.0.1:80:80", false},
        {"[::1]x", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(WebsiteTrackingServer::isAllowedHost(QString::fromUtf8(row.host)), row.allowed) << row.host;
}

// isAllowedRequest parses a raw request head: header names match in any case, exactly one Host is
// required, an Origin may appear at most once and must not be empty, and a folded continuation
// line refuses the whole request.
TEST(WebsiteTrackingServerOrigin, TheRequestHeadNeedsOneLoopbackHostAndAtMostOneOrigin)
{
    // Each row's headers are appended after this prefix and closed with the blank line that ends a
    // head.
    const QByteArray line = "GET / HTTP/1.1\r\nUpgrade: websocket\r\n";
    const struct
    {
        const char *label;
        QByteArray headers;
        bool allowed;
    } rows[] = {
        {"an extension", "Host: 127.0.0.1:21480\r\nOrigin: chrome-extension://id\r\n", true},
        {"a program without an Origin", "host: localhost\r\n", true},
        {"header names in any case", "HOST: [::1]:21480\r\nORIGIN: moz-extension://id\r\n", true},
        {"a rebound name", "Host: evil.example:21480\r\nOrigin: chrome-extension://id\r\n", false},
        {"no Host", "Origin: chrome-extension://id\r\n", false},
        {"two Hosts", "Host: 127.0.0.1\r\nHost: evil.example\r\n", false},
        {"an empty Origin", "Host: 127.0.0.1\r\nOrigin: \r\n", false},
        {"two Origins", "Host: 127.0.0.1\r\nOrigin: chrome-extension://id\r\nOrigin: https://evil.example\r\n", false},
        {"two extension Origins", "Host: 127.0.0.1\r\nOrigin: chrome-extension://a\r\nOrigin: chrome-extension://b\r\n",
         false},
        {"a page", "Host: 127.0.0.1\r\nOrigin: https://evil.example\r\n", false},
        {"a folded line", "Host: 127.0.0.1\r\n continued\r\n", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(WebsiteTrackingServer::isAllowedRequest(line + row.headers + "\r\n"), row.allowed) << row.label;
}

// --- Over real sockets ---------------------------------------------------------------

namespace {

// Unlike the table tests, this fixture starts the real listener, so messages travel through actual
// WebSocket and TCP connections on the loopback interface.
class WebsiteTrackingServerSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.start();
        ASSERT_TRUE(server.isRunning());
        // Tests read serverPort() rather than a fixed number, so the fixture first checks that a
        // nonzero port was reported.
        ASSERT_NE(server.serverPort(), 0);
    }

    // A client that has connected (or been refused, then state() is unconnected).
    std::unique_ptr<QWebSocket> connectClient(const QString &origin, const QString &host = QStringLiteral("127.0.0.1"))
    {
        auto socket = std::make_unique<QWebSocket>(origin);
        // This handler stays connected for the socket's life, so received collects replies from
        // every client a test opens, in arrival order.
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received << text; });
        // ended lives on this stack frame; the two handlers writing to it are detached at the end
        // of this function so that a later disconnect or error cannot write to it after it has
        // gone.
        bool ended = false;
        QObject::connect(socket.get(), &QWebSocket::disconnected, [&ended] { ended = true; });
        QObject::connect(socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         [&ended] { ended = true; });
        socket->open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(server.serverPort())));
        // Either outcome ends the wait: a completed handshake, or a refusal that shows up as a
        // disconnect or an error.
        spinUntil([&] { return ended || socket->state() == QAbstractSocket::ConnectedState; });
        QObject::disconnect(socket.get(), &QWebSocket::disconnected, nullptr, nullptr);
        QObject::disconnect(socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), nullptr,
                            nullptr);
        return socket;
    }

    // Returns true only if a new message arrived before the socket left the connected state; it
    // does not check that the message was a pong.
    bool ping(QWebSocket &socket)
    {
        const qsizetype before = received.size();
        socket.sendTextMessage(R"({"type":"ping","browser":"Chrome"})");
        return spinUntil(
                   [&] { return received.size() > before || socket.state() != QAbstractSocket::ConnectedState; }) &&
               received.size() > before;
    }

    // A hand-written upgrade request on a plain socket; the status line of the answer.
    QByteArray handshake(QTcpSocket &socket, const QByteArray &headers)
    {
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        // An empty status makes the caller's comparison fail instead of waiting on a socket that
        // never connected.
        if (!socket.waitForConnected(5000))
            return {};
        // A complete upgrade request except for Host and Origin, which each row supplies, so the
        // server's verdict depends only on those headers.
        socket.write("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                     headers + "\r\n");
        spinUntil([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; });
        // trimmed() drops the CRLF, leaving the bare status line to compare.
        return socket.readLine().trimmed();
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    WebsiteTrackingServer server{clock, scheduler, 0};
    QStringList received;
};

} // namespace

TEST_F(WebsiteTrackingServerSocketTest, AnExtensionReportsItsTabAndIsAnswered)
{
    const quint16 port = server.serverPort();
    // The server is already running from SetUp, so calling start() again must keep the same port.
    server.start(); // a second start changes nothing
    EXPECT_EQ(server.serverPort(), port);

    auto client = connectClient("chrome-extension://abcdefghijklmnop");
    ASSERT_EQ(client->state(), QAbstractSocket::ConnectedState);
    client->sendTextMessage(R"({"type":"activeTab","browser":"Chrome","domain":"github.com"})");
    ASSERT_TRUE(ping(*client));
    // The last received message is the ping's answer, and its type field must read "pong".
    EXPECT_EQ(QJsonDocument::fromJson(received.last().toUtf8()).object().value("type").toString(), "pong");
    EXPECT_EQ(server.currentWebsite()->domain, "github.com");
    EXPECT_EQ(server.connectedBrowsers(), QSet<QString>{"Chrome"});

    client->close();
    // Closing from the client side must, once the server sees it, clear both the browser and its
    // site.
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));
    EXPECT_TRUE(server.connectedBrowsers().isEmpty());
    EXPECT_FALSE(server.currentWebsite());
}

TEST_F(WebsiteTrackingServerSocketTest, AWebPageIsRefused)
{
    // Three origins a page or a local file could send; none of them may finish the handshake.
    for (const char *origin : {"https://evil.example", "null", "file://"}) {
        SCOPED_TRACE(origin);
        auto client = connectClient(QString::fromUtf8(origin));
        EXPECT_NE(client->state(), QAbstractSocket::ConnectedState);
    }
    // Refused handshakes must not be counted as connections.
    EXPECT_EQ(server.connectionCount(), 0);

    // A local program sends no Origin and is served.
    auto program = connectClient(QString());
    EXPECT_EQ(program->state(), QAbstractSocket::ConnectedState);
}

TEST_F(WebsiteTrackingServerSocketTest, MalformedInputLeavesTheConnectionUp)
{
    auto client = connectClient("moz-extension://id");
    ASSERT_EQ(client->state(), QAbstractSocket::ConnectedState);
    // Garbage bytes, non-JSON text and a type given as an array each arrive on a live connection
    // before the ping.
    client->sendBinaryMessage(QByteArray::fromHex("00ff10fe7b2274"));
    client->sendTextMessage("not json");
    client->sendTextMessage(R"({"type":["activeTab"]})");
    // A binary frame holding JSON counts like a text one.
    client->sendBinaryMessage(R"({"type":"activeTab","browser":"Firefox","domain":"wikipedia.org"})");
    // An answered ping shows the connection survived all three and that the earlier frames were
    // handled before it.
    ASSERT_TRUE(ping(*client));
    EXPECT_EQ(server.websitesByBrowser().value("Firefox").domain, "wikipedia.org");
}

TEST_F(WebsiteTrackingServerSocketTest, AMessageOverTheCapEndsItsConnection)
{
    auto client = connectClient("chrome-extension://id");
    ASSERT_EQ(client->state(), QAbstractSocket::ConnectedState);

    // Just under the cap is fine.
    QJsonObject message{{"type", "activeTab"}, {"browser", "Chrome"}, {"domain", "a.com"}};
    // Leaving 200 units below the cap gives room for the other fields and the JSON punctuation, so
    // the whole message stays under kMaxMessageBytes.
    message["padding"] = QString(WebsiteTrackingServer::kMaxMessageBytes - 200, u'x');
    client->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(ping(*client));
    EXPECT_EQ(server.currentWebsite()->domain, "a.com");

    // The padding alone now equals the cap, so the full message with its other fields is over it.
    message["padding"] = QString(WebsiteTrackingServer::kMaxMessageBytes, u'x');
    client->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // The server must end the connection: the client sees it close, and the server's count drops
    // to zero.
    EXPECT_TRUE(spinUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(WebsiteTrackingServerSocketTest, TheHostAndOriginHeadersAreCheckedBeforeTheUpgrade)
{
    const struct
    {
        const char *label;
        QByteArray headers;
        QByteArray status;
    } rows[] = {
        {"an extension", "Host: 127.0.0.1\r\nOrigin: chrome-extension://id\r\n", "HTTP/1.1 101 Switching Protocols"},
        {"a rebound name", "Host: evil.example\r\nOrigin: chrome-extension://id\r\n", "HTTP/1.1 403 Forbidden"},
        {"an empty Origin", "Host: 127.0.0.1\r\nOrigin:\r\n", "HTTP/1.1 403 Forbidden"},
        {"two Origins", "Host: 127.0.0.1\r\nOrigin: chrome-extension://id\r\nOrigin: https://evil.example\r\n",
         "HTTP/1.1 403 Forbidden"},
    };
    // Sockets are kept until the test ends; otherwise each would be destroyed and closed at the
    // end of its loop pass, and the one upgraded connection could not be counted.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const auto &row : rows) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        EXPECT_EQ(handshake(*sockets.back(), row.headers), row.status) << row.label;
    }
    // The refused ones are closed by the server; the upgraded one stays.
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 1; }));
}

TEST_F(WebsiteTrackingServerSocketTest, AConnectionThatSendsNothingValidIsClosedInTime)
{
    // silent opens a bare TCP connection and never sends a handshake; chatter upgrades but sends
    // only invalid text; extension sends a valid ping.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(silent.waitForConnected(5000));
    auto chatter = connectClient("chrome-extension://id");
    ASSERT_EQ(chatter->state(), QAbstractSocket::ConnectedState);
    chatter->sendTextMessage("not json");
    auto extension = connectClient("chrome-extension://id");
    ASSERT_TRUE(ping(*extension));
    // The predicate is never true, so this only runs the event loop for the given time while
    // chatter's text reaches the server.
    spinUntil([] { return false; }, 100); // the chatter's message arrives
    ASSERT_EQ(server.connectionCount(), 3);

    // duration<double> with no period is in seconds, so the manual scheduler moves forward by
    // exactly the first-message timeout.
    scheduler.advance(std::chrono::duration<double>(WebsiteTrackingServer::kFirstMessageTimeout).count());
    EXPECT_TRUE(spinUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(spinUntil([&] { return chatter->state() == QAbstractSocket::UnconnectedState; }));
    // Only the connection that sent a valid message survives the deadline; invalid text does not
    // count as a first message.
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 1; }));
    EXPECT_TRUE(ping(*extension));
}

TEST_F(WebsiteTrackingServerSocketTest, AFloodingClientIsThrottledThenClosed)
{
    auto flooder = connectClient("chrome-extension://id");
    ASSERT_EQ(flooder->state(), QAbstractSocket::ConnectedState);
    // The clock stands still: the burst is all it gets.
    const int sent = int(WebsiteTrackingServer::kMessageBurst) + 50;
    for (int i = 0; i < sent; ++i)
        flooder->sendTextMessage(R"({"type":"ping","browser":"Chrome"})");
    spinUntil([&] { return received.size() >= WebsiteTrackingServer::kMessageBurst; });
    // An extra spin makes sure no late answers arrive beyond the burst.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(received.size(), WebsiteTrackingServer::kMessageBurst);

    // Time refills the budget.
    clock.advance(1);
    EXPECT_TRUE(ping(*flooder));

    // One that keeps on is closed.
    for (int i = 0; i < WebsiteTrackingServer::kMaxDroppedMessages + int(WebsiteTrackingServer::kMessageBurst); ++i)
        flooder->sendTextMessage(R"({"type":"ping","browser":"Chrome"})");
    EXPECT_TRUE(spinUntil([&] { return flooder->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));

    // So is one whose flood is read slowly (a busy program): each refill lets one of
    // its messages through, and the rest still count against it.
    auto steady = connectClient("chrome-extension://id");
    ASSERT_EQ(steady->state(), QAbstractSocket::ConnectedState);
    for (int i = 0; i < int(WebsiteTrackingServer::kMessageBurst); ++i)
        ASSERT_TRUE(ping(*steady));
    const int perRefill = 60;
    for (int batch = 0; batch < 40 && steady->state() == QAbstractSocket::ConnectedState; ++batch) {
        // Advancing by 1 / kMessagesPerSecond seconds refills roughly one message's worth: of each
        // 60-message batch about one is answered and about 59 are dropped, and those drops pile up
        // across batches until the server closes the connection (at most 40 batches).
        clock.advance(1.0 / WebsiteTrackingServer::kMessagesPerSecond);
        const qsizetype before = received.size();
        for (int i = 0; i < perRefill; ++i)
            steady->sendTextMessage(R"({"type":"ping","browser":"Chrome"})");
        // One answer per refill, and the batch read before the clock moves on.
        spinUntil([&] { return received.size() > before || steady->state() != QAbstractSocket::ConnectedState; });
        // Gives the rest of the batch time to be read and dropped at the current time, before the
        // next refill could let it through.
        spinUntil([] { return false; }, 30);
    }
    EXPECT_TRUE(spinUntil([&] { return steady->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(WebsiteTrackingServerSocketTest, AtMost32ConnectionsAtATime)
{
    std::vector<std::unique_ptr<QWebSocket>> clients;
    // Fill every place with upgraded extension connections, checking each one as it is added.
    for (int i = 0; i < WebsiteTrackingServer::kMaxConnections; ++i) {
        clients.push_back(connectClient("chrome-extension://id"));
        ASSERT_EQ(clients.back()->state(), QAbstractSocket::ConnectedState) << i;
    }
    // The server may register the last connections slightly after the clients see them open, so
    // the test waits for its count to reach the cap.
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == WebsiteTrackingServer::kMaxConnections; }));

    auto refused = connectClient("chrome-extension://id");
    // One over the cap is refused and must not raise the count.
    EXPECT_NE(refused->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server.connectionCount(), WebsiteTrackingServer::kMaxConnections);

    // A place that frees up can be taken again.
    clients.front()->close();
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() < WebsiteTrackingServer::kMaxConnections; }));
    auto next = connectClient("chrome-extension://id");
    EXPECT_EQ(next->state(), QAbstractSocket::ConnectedState);
}

TEST_F(WebsiteTrackingServerSocketTest, IdleSocketsCannotHoldEveryPlace)
{
    // Bare TCP connections that never upgrade take places under the cap just like WebSocket
    // clients.
    std::vector<std::unique_ptr<QTcpSocket>> squatters;
    for (int i = 0; i < WebsiteTrackingServer::kMaxConnections; ++i) {
        squatters.push_back(std::make_unique<QTcpSocket>());
        squatters.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(squatters.back()->waitForConnected(5000));
    }
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == WebsiteTrackingServer::kMaxConnections; }));
    auto refused = connectClient("chrome-extension://id");
    EXPECT_NE(refused->state(), QAbstractSocket::ConnectedState);

    // The first-message deadline closes every idle socket, after which a real extension can
    // connect and be answered.
    scheduler.advance(std::chrono::duration<double>(WebsiteTrackingServer::kFirstMessageTimeout).count());
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));
    auto extension = connectClient("chrome-extension://id");
    EXPECT_TRUE(ping(*extension));
}

// The listener is reached only over IPv4 loopback; a TCP connect to ::1 must fail, even though
// isAllowedHost accepts "[::1]" as a Host header.
TEST_F(WebsiteTrackingServerSocketTest, TheIpv6LoopbackIsNotServed)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHostIPv6, server.serverPort());
    EXPECT_FALSE(socket.waitForConnected(3000));
}

TEST(WebsiteTrackingServerListener, APortInUseLeavesTheServerStopped)
{
    FakeClock clock;
    ManualScheduler scheduler(clock);
    // The first server binds a port; the second is built with that same port, so its start()
    // cannot bind.
    WebsiteTrackingServer first(clock, scheduler, 0);
    first.start();
    ASSERT_TRUE(first.isRunning());

    WebsiteTrackingServer second(clock, scheduler, first.serverPort());
    // The spy shows that a failed start never emits isRunningChanged, in addition to leaving the
    // server stopped.
    QSignalSpy running(&second, &WebsiteTrackingServer::isRunningChanged);
    second.start();
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(running.count(), 0);
    EXPECT_FALSE(second.currentWebsite());
}

// configuredPort reads kPortKey from the defaults. An integer from 1 to 65535, or text made only
// of digits, is used as the port; zero, out-of-range, negative, fractional, wordy and boolean
// values all fall back to kPort, as does a missing setting.
TEST(WebsiteTrackingServerListener, ThePortSettingMovesTheServerOnlyToAPort)
{
    using Set = std::function<void(UserDefaults &, const QString &key)>;
    const struct
    {
        const char *label;
        Set set;
        quint16 port;
    } rows[] = {
        {"no setting", [](UserDefaults &, const QString &) {}, WebsiteTrackingServer::kPort},
        {"a number", [](UserDefaults &d, const QString &key) { d.setInteger(key, 30123); }, 30123},
        {"a number as text", [](UserDefaults &d, const QString &key) { d.setString(key, "30124"); }, 30124},
        {"the highest port", [](UserDefaults &d, const QString &key) { d.setInteger(key, 65535); }, 65535},
        {"zero", [](UserDefaults &d, const QString &key) { d.setInteger(key, 0); }, WebsiteTrackingServer::kPort},
        {"beyond the ports", [](UserDefaults &d, const QString &key) { d.setInteger(key, 65536); },
         WebsiteTrackingServer::kPort},
        {"negative", [](UserDefaults &d, const QString &key) { d.setInteger(key, -1); }, WebsiteTrackingServer::kPort},
        {"a fraction", [](UserDefaults &d, const QString &key) { d.setDouble(key, 30123.5); },
         WebsiteTrackingServer::kPort},
        {"words", [](UserDefaults &d, const QString &key) { d.setString(key, "port 30123"); },
         WebsiteTrackingServer::kPort},
        {"a flag", [](UserDefaults &d, const QString &key) { d.setBool(key, true); }, WebsiteTrackingServer::kPort},
    };
    for (const auto &row : rows) {
        // A fresh in-memory store for each row, so one row's value never reaches the next.
        UserDefaults defaults(makeMemoryDefaultsStorage());
        row.set(defaults, QString::fromLatin1(WebsiteTrackingServer::kPortKey));
        EXPECT_EQ(WebsiteTrackingServer::configuredPort(defaults), row.port) << row.label;
    }
}
