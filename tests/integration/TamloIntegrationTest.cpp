// The program as a person and a browser extension meet it: windows brought to the
// front with xdotool, a WebSocket client on the extension port of 127.0.0.1, a second start with a
// sign-in address, and SIGHUP (the terminal closed) during a session of more than a
// minute.
#include "IntegrationFixture.h"

#include "engine/FocusSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <csignal>
#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// A WebSocket client of the extension server; nothing when it could not connect.
std::unique_ptr<QWebSocket> connectExtension(const QString &origin, QStringList &received)
{
    auto socket = std::make_unique<QWebSocket>(origin);
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                     [&received](const QString &text) { received << text; });
    bool ended = false;
    QObject::connect(socket.get(), &QWebSocket::disconnected, [&ended] { ended = true; });
    socket->open(extensionUrl());
    spinUntil([&] { return ended || socket->state() == QAbstractSocket::ConnectedState; }, 20000);
    QObject::disconnect(socket.get(), &QWebSocket::disconnected, nullptr, nullptr);
    return socket;
}

using TamloIntegrationTest = IntegrationTest;

} // namespace

TEST_F(TamloIntegrationTest, ServesTheExtensionAndTakesTheSignInCallback)
{
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    // Without a backend nobody can be signed in: the launch sync waits for no sign-in
    // and leaves the history local.
    ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();

    // The browser extension: its origin is let in and its ping answered.
    QStringList received;
    auto extension = connectExtension("chrome-extension://abcdefghijklmnopabcdefghijklmnop", received);
    ASSERT_EQ(extension->state(), QAbstractSocket::ConnectedState);
    extension->sendTextMessage(R"({"type":"activeTab","browser":"Chrome","domain":"github.com","incognito":false})");
    extension->sendTextMessage(R"({"type":"ping","browser":"Chrome"})");
    ASSERT_TRUE(spinUntil([&] { return !received.isEmpty(); }, 20000));
    const QJsonObject pong = QJsonDocument::fromJson(received[0].toUtf8()).object();
    EXPECT_EQ(pong.value("type").toString(), "pong");
    EXPECT_TRUE(pong.value("timestamp").isDouble());

    // A web page may not connect.
    QStringList ignored;
    auto page = connectExtension("https://evil.example", ignored);
    EXPECT_NE(page->state(), QAbstractSocket::ConnectedState);

    // A second start hands the sign-in callback to the running program and ends; the
    // code is never printed.
    RunningProgram second(environment(), {"tamlo://auth-callback?code=SECRETCODE&state=s"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(tamlo.isRunning());
    EXPECT_FALSE(tamlo.output().contains("SECRETCODE"));
    EXPECT_FALSE(second.output().contains("SECRETCODE"));

    // SIGINT ends it as quitting does, saving on the way out.
    EXPECT_EQ(tamlo.stop(SIGINT), 0) << tamlo.output().toStdString();
    EXPECT_TRUE(tamlo.output().contains("🛑 [TamloApp] saveCurrentSession() called"));
}

TEST_F(TamloIntegrationTest, SighupDuringASessionSealsItAndTheNextStartKeepsIt)
{
    openWindow("alpha");
    openWindow("beta");
    {
        RunningProgram tamlo(environment());
        ASSERT_TRUE(tamlo.started());
        ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
        // The tracker follows the window manager's active window: the session's
        // application is the one in front.
        ASSERT_TRUE(activate("beta"));
        ASSERT_TRUE(activate("alpha"));
        work(70000); // a real minute of work

        // The terminal it was started from closes: saved as at any other end.
        EXPECT_EQ(tamlo.stop(SIGHUP), 0) << tamlo.output().toStdString();
        const QString output = tamlo.output();
        EXPECT_TRUE(output.contains("✅ [FocusViewModel] Session qualifies for save, finalizing..."))
            << output.toStdString();
        EXPECT_TRUE(output.contains("✅ [Persistence] Saved 1 sessions locally")) << output.toStdString();
    }

    // The sessions file is sealed: not plain JSON, and the keyring's key opens it.
    QFile file(sessionFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sessionFile().toStdString();
    QJsonParseError error{};
    QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_NE(error.error, QJsonParseError::NoError);
    const auto sessions = readSessions(sessionFile());
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().primaryApp, "Alpha Notes");
    EXPECT_GT(sessions->front().activeDuration, 60);

    // The next start reads it back with the key from the keyring and keeps it when it
    // saves again.
    RunningProgram next(environment());
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitFor(kLaunched)) << next.output().toStdString();
    EXPECT_EQ(next.stop(SIGTERM), 0);
    const auto kept = readSessions(sessionFile());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
}
