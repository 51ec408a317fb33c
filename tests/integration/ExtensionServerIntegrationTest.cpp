// The extension server of the running program as a local attacker meets it: a page
// behind a rebound host name, forged Origin headers, sockets that hold places
// without speaking, and clients that flood it.
#include "IntegrationFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <vector>

using namespace tamlo::test;

namespace {

class ExtensionServerIntegrationTest : public IntegrationTest
{
protected:
    void SetUp() override
    {
        IntegrationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        tamlo = std::make_unique<RunningProgram>(environment());
        ASSERT_TRUE(tamlo->started());
        ASSERT_TRUE(tamlo->waitFor(kLaunched)) << tamlo->output().toStdString();
    }

    // The status line the server answers a hand-written upgrade request with.
    static QByteArray upgrade(QTcpSocket &socket, const QByteArray &headers)
    {
        socket.connectToHost(QHostAddress::LocalHost, extensionPort());
        if (!socket.waitForConnected(5000))
            return {};
        socket.write("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                     headers + "\r\n");
        spinUntil([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; });
        return socket.readLine().trimmed();
    }

    std::unique_ptr<RunningProgram> tamlo;
};

} // namespace

TEST_F(ExtensionServerIntegrationTest, OnlyLoopbackHostsAndOneExtensionOriginAreUpgraded)
{
    const struct
    {
        const char *label;
        QByteArray headers;
        QByteArray status;
    } rows[] = {
        {"an extension", "Host: 127.0.0.1:%1\r\nOrigin: chrome-extension://id\r\n", "HTTP/1.1 101 Switching Protocols"},
        {"a local program", "Host: localhost:%1\r\n", "HTTP/1.1 101 Switching Protocols"},
        {"a page behind a rebound name", "Host: evil.example:%1\r\nOrigin: chrome-extension://id\r\n",
         "HTTP/1.1 403 Forbidden"},
        {"an empty Origin", "Host: 127.0.0.1:%1\r\nOrigin: \r\n", "HTTP/1.1 403 Forbidden"},
        {"two Origins", "Host: 127.0.0.1:%1\r\nOrigin: chrome-extension://id\r\nOrigin: https://evil.example\r\n",
         "HTTP/1.1 403 Forbidden"},
    };
    // The Host a client sends names the port it connected to.
    const QByteArray port = QByteArray::number(extensionPort());
    for (const auto &row : rows) {
        QTcpSocket socket;
        EXPECT_EQ(upgrade(socket, QByteArray(row.headers).replace("%1", port)), row.status) << row.label;
    }
    EXPECT_TRUE(extensionIsServed());
}

TEST_F(ExtensionServerIntegrationTest, SilentSocketsLoseTheirPlacesAndFloodsAreCutOff)
{
    // A local process takes every place and says nothing.
    std::vector<std::unique_ptr<QTcpSocket>> squatters;
    for (int i = 0; i < 32; ++i) {
        squatters.push_back(std::make_unique<QTcpSocket>());
        squatters.back()->connectToHost(QHostAddress::LocalHost, extensionPort());
        ASSERT_TRUE(squatters.back()->waitForConnected(5000));
    }
    spinUntil([] { return false; }, 500);
    EXPECT_FALSE(extensionIsServed());
    // Their time runs out, and the extension comes in.
    EXPECT_TRUE(spinUntil(
        [&] {
            return std::all_of(squatters.begin(), squatters.end(),
                               [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
        },
        30000));
    EXPECT_TRUE(extensionIsServed());

    // Clients that push large messages as fast as they can, never reading.
    const qint64 before = tamlo->residentKiB();
    ASSERT_GT(before, 0);
    std::vector<std::unique_ptr<QWebSocket>> flooders;
    for (int i = 0; i < 8; ++i) {
        flooders.push_back(std::make_unique<QWebSocket>());
        flooders.back()->open(extensionUrl());
    }
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(flooders.begin(), flooders.end(),
                           [](const auto &socket) { return socket->state() == QAbstractSocket::ConnectedState; });
    }));
    const QString large = QString::fromUtf8(R"({"type":"ping","browser":"Flood","padding":")") +
                          QString(60 * 1024, u'x') + QStringLiteral("\"}");
    qint64 peak = before;
    for (int round = 0; round < 20; ++round) {
        for (auto &flooder : flooders) {
            for (int i = 0; i < 10 && flooder->state() == QAbstractSocket::ConnectedState; ++i)
                flooder->sendTextMessage(large);
        }
        spinUntil([] { return false; }, 50);
        peak = std::max(peak, tamlo->residentKiB());
    }
    // They keep on, as a flood does, however slowly the busy program reads them: each
    // is throttled and then closed, and memory stays near where it was.
    std::vector<int> sent(flooders.size(), 0);
    EXPECT_TRUE(spinUntil(
        [&] {
            for (size_t f = 0; f < flooders.size(); ++f) {
                for (int i = 0; i < 100 && sent[f] < 100000 && flooders[f]->state() == QAbstractSocket::ConnectedState;
                     ++i, ++sent[f])
                    flooders[f]->sendTextMessage(R"({"type":"ping","browser":"Flood"})");
            }
            peak = std::max(peak, tamlo->residentKiB());
            return std::all_of(flooders.begin(), flooders.end(),
                               [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
        },
        60000));
    EXPECT_LT(peak - before, 48 * 1024) << "before " << before << " KiB, peak " << peak << " KiB";
    EXPECT_TRUE(extensionIsServed());
}
