// The real program on a private desktop: an Xvfb display with openbox, a private
// D-Bus session with an unlocked keyring, and temporary HOME and XDG folders. The
// test drives it as a person and a browser extension would: windows brought to the
// front with xdotool, a WebSocket client on 127.0.0.1:21480, a second start with a
// sign-in address, and SIGTERM during a session of more than a minute.
#include "AsyncWait.h"
#include "ProgramDesktop.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

#include <csignal>
#include <memory>

using namespace tamlo::test;

namespace {

class TamloIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(programPath()))
            GTEST_SKIP() << "the program is not built: " << programPath().toStdString();
        // No tray and no screen reader: these tests follow the program's work, not its views.
        if (const std::optional<QString> problem = desktop.start({.tray = false, .accessibility = false}))
            GTEST_SKIP() << problem->toStdString();
        // Two installed applications for the test's windows.
        desktop.addApplication("alpha", "Alpha Notes");
        desktop.addApplication("beta", "Beta Mail");
    }

    QProcessEnvironment environment() const { return desktop.programEnvironment(); }
    void openWindow(const QString &name) { ASSERT_TRUE(desktop.openWindow(name)) << name.toStdString(); }
    bool activate(const QString &name) { return desktop.activate(name); }

    static bool portIsFree(quint16 port)
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }

    QString sessionFile() const { return desktop.home() + "/data/Tamlo/Users/local/sessions.json"; }

    ProgramDesktop desktop;
};

// A WebSocket client of the extension server; nothing when it could not connect.
std::unique_ptr<QWebSocket> connectExtension(const QString &origin, QStringList &received)
{
    auto socket = std::make_unique<QWebSocket>(origin);
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                     [&received](const QString &text) { received << text; });
    bool ended = false;
    QObject::connect(socket.get(), &QWebSocket::disconnected, [&ended] { ended = true; });
    socket->open(QUrl("ws://127.0.0.1:21480"));
    spinUntil([&] { return ended || socket->state() == QAbstractSocket::ConnectedState; }, 20000);
    QObject::disconnect(socket.get(), &QWebSocket::disconnected, nullptr, nullptr);
    return socket;
}

} // namespace

TEST_F(TamloIntegrationTest, FollowsTheWindowsServesTheExtensionAndTakesTheSignInCallback)
{
    openWindow("alpha");
    openWindow("beta");
    const bool serverPortFree = portIsFree(21480);

    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(tamlo.waitFor("[FocusViewModel] Loaded 0 sessions kept on this computer"))
        << tamlo.output().toStdString();

    // The tracker follows the window manager's active window.
    ASSERT_TRUE(activate("alpha"));
    EXPECT_TRUE(tamlo.waitFor("[AppTracker] Frontmost application: Alpha Notes (alpha, Writing)"))
        << tamlo.output().toStdString();
    ASSERT_TRUE(activate("beta"));
    EXPECT_TRUE(tamlo.waitFor("[AppTracker] Frontmost application: Beta Mail (beta, Communication)"))
        << tamlo.output().toStdString();

    // Without a backend nobody can be signed in: the launch sync waits its 3 seconds
    // for a restored sign-in and leaves the history local.
    EXPECT_TRUE(tamlo.waitFor("⚠️ [Sync] User not authenticated after waiting, skipping cloud sync"))
        << tamlo.output().toStdString();

    // The browser extension: its origin is let in, its tab taken and its ping answered.
    if (serverPortFree) {
        ASSERT_TRUE(tamlo.waitFor("Server listening on ws://127.0.0.1:21480"));
        QStringList received;
        auto extension = connectExtension("chrome-extension://abcdefghijklmnopabcdefghijklmnop", received);
        ASSERT_EQ(extension->state(), QAbstractSocket::ConnectedState);
        extension->sendTextMessage(
            R"({"type":"activeTab","browser":"Chrome","domain":"github.com","incognito":false})");
        extension->sendTextMessage(R"({"type":"ping","browser":"Chrome"})");
        ASSERT_TRUE(spinUntil([&] { return !received.isEmpty(); }, 20000));
        const QJsonObject pong = QJsonDocument::fromJson(received[0].toUtf8()).object();
        EXPECT_EQ(pong.value("type").toString(), "pong");
        EXPECT_TRUE(pong.value("timestamp").isDouble());
        EXPECT_TRUE(tamlo.waitFor("🌐 [WebsiteTracker] Browser connected: Chrome"));

        // A web page may not connect.
        QStringList ignored;
        auto page = connectExtension("https://evil.example", ignored);
        EXPECT_NE(page->state(), QAbstractSocket::ConnectedState);
        EXPECT_TRUE(tamlo.waitFor("🌐 [WebsiteTracker] Refused a connection"));
    } else {
        std::cout << "[ NOTE ] port 21480 is in use on this machine; the extension part was not run\n";
    }

    // A second start hands the sign-in callback to the running program and ends; the
    // address reaches the sign-in without its code.
    RunningProgram second(environment(), {"tamlo://auth-callback?code=SECRETCODE&state=s"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(tamlo.waitFor("🔗 ===== AuthManager.handleOpenURL called ===== tamlo://auth-callback"))
        << tamlo.output().toStdString();
    EXPECT_FALSE(tamlo.output().contains("SECRETCODE"));

    // SIGINT ends it as quitting does, saving on the way out.
    EXPECT_EQ(tamlo.stop(SIGINT), 0) << tamlo.output().toStdString();
    EXPECT_TRUE(tamlo.output().contains("✅ [TamloApp] Sessions saved before system event"));
}

TEST_F(TamloIntegrationTest, SigtermDuringASessionSealsItAndTheNextStartLoadsIt)
{
    openWindow("alpha");
    {
        RunningProgram tamlo(environment());
        ASSERT_TRUE(tamlo.started());
        ASSERT_TRUE(tamlo.waitFor("[FocusViewModel] Loaded 0 sessions kept on this computer"))
            << tamlo.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        ASSERT_TRUE(tamlo.waitFor("Frontmost application: Alpha Notes")) << tamlo.output().toStdString();

        // A real minute of work: the pointer moves every few seconds.
        QDeadlineTimer minute(70000);
        int step = 0;
        while (!minute.hasExpired()) {
            desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "200"});
            ++step;
            spinUntil([] { return false; }, 3000);
        }

        EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
        const QString output = tamlo.output();
        EXPECT_TRUE(output.contains("✅ [FocusViewModel] Session qualifies for save, finalizing..."))
            << output.toStdString();
        EXPECT_TRUE(output.contains("✅ [TamloApp] Sessions saved before system event"));
    }

    // The sessions file is sealed: present, not plain JSON.
    QFile file(sessionFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sessionFile().toStdString();
    const QByteArray sealed = file.readAll();
    EXPECT_GT(sealed.size(), 28);
    QJsonParseError error{};
    QJsonDocument::fromJson(sealed, &error);
    EXPECT_NE(error.error, QJsonParseError::NoError);

    // The next start reads it back with the key from the keyring.
    RunningProgram next(environment());
    ASSERT_TRUE(next.started());
    EXPECT_TRUE(next.waitFor("[FocusViewModel] Loaded 1 sessions kept on this computer"))
        << next.output().toStdString();
    EXPECT_EQ(next.stop(SIGTERM), 0);
}
