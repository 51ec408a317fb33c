// The application in front on KDE Plasma: a real KWin (kwin_wayland --virtual,
// headless) on a private session bus runs our script; native Wayland windows
// (a small Qt program's) are activated by a script of the test's own.
#include "platform/linux/KWinFrontmostAppSource.h"

#include "AsyncWait.h"
#include "PrivateBus.h"
#include "TrackerOverSource.h"
#include "X11TestSession.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The program's own id: ReportsTheProgramsOwnWindowsAsItsOwn installs a desktop entry under it and
// expects the source to report this test process's pid for a window of that class.
const QString kOwnId = QStringLiteral("com.quellhaven.tamlo");

// Builds a call on KWin's scripting object without sending it; each caller picks the blocking mode
// and timeout in connection->call.
QDBusMessage scripting(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method);
    call.setArguments(arguments);
    return call;
}

class KWinFrontmostAppSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each missing prerequisite (the compositor program, the built test window, the private
        // bus) skips the test instead of failing it.
        const QString kwin = QStandardPaths::findExecutable("kwin_wayland");
        if (kwin.isEmpty())
            GTEST_SKIP() << "kwin_wayland is not installed (scripts/setup installs it)";
        if (!QFile::exists(testWindow()))
            GTEST_SKIP() << "the test window program is not built (" << testWindow().toStdString() << ")";
        if (const std::optional<QString> problem = bus.start())
            GTEST_SKIP() << problem->toStdString();
        // KWin's program carries a file capability that a container may not grant:
        // a copy without it runs anywhere.
        const QString program = folder.filePath("kwin_wayland");
        ASSERT_TRUE(QFile::copy(kwin, program));
        // The XDG base directory rules require the runtime folder to be owner-only, so it gets
        // only owner read, write and execute.
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(folder.filePath("data/applications"));
        // KWin and every test window inherit this environment: the private bus, the private
        // runtime folder, and home, config and data under the temporary folder. DISPLAY is removed
        // so no X server is reached, and QT_QPA_PLATFORM is removed here because openWindow sets
        // it per client.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.insert("XDG_RUNTIME_DIR", runtime());
        environment.insert("HOME", folder.path());
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("XDG_DATA_HOME", folder.filePath("data"));
        environment.insert("WAYLAND_DISPLAY", "tamlo-kwin-test");
        environment.remove("DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        compositor.setProcessEnvironment(environment);
        // Both streams go to one log, which tail() quotes in skip and failure messages.
        compositor.setStandardOutputFile(folder.filePath("kwin.log"));
        compositor.setStandardErrorFile(folder.filePath("kwin.log"));
        compositor.start(program, {"--virtual", "--width", "1280", "--height", "800", "--socket", "tamlo-kwin-test",
                                   "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"});
        if (!compositor.waitForStarted(10000))
            GTEST_SKIP() << "kwin_wayland did not start";
        // The fixture's address makes the connection name unique per fixture; TearDown disconnects
        // by that name.
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("kwin-test-%1").arg(quintptr(this))));
        // Any reply to isScriptLoaded, whatever its value, shows the scripting object exists.
        // Polling stops early if KWin exits, and each probe waits at most 500 ms, for up to 30 s
        // in all.
        const bool up = spinUntil(
            [&] {
                const QDBusMessage reply = connection->call(scripting("isScriptLoaded", {"none"}), QDBus::Block, 500);
                return reply.type() == QDBusMessage::ReplyMessage || compositor.state() != QProcess::Running;
            },
            30000);
        if (!up || compositor.state() != QProcess::Running)
            GTEST_SKIP() << "KWin did not come up headless: " << tail(folder.filePath("kwin.log"));
        // These entries give the names that frontIs waits for, e.g. class "alpha" is shown as
        // "Alpha Notes".
        addEntry("alpha", "Alpha Notes");
        addEntry("beta", "Beta Mail");
    }

    void TearDown() override
    {
        // Clients are ended before the compositor they are connected to.
        for (auto &client : clients)
            endProcess(*client);
        endProcess(compositor);
        if (connection)
            QDBusConnection::disconnectFromBus(connection->name());
    }

    QString runtime() const { return folder.filePath("run"); }
    static QString testWindow() { return qEnvironmentVariable("TAMLO_BUILD_DIR") + "/bin/tamlo_test_window"; }

    void addEntry(const QString &id, const QString &name)
    {
        // The file is named <id>.desktop, and the tests expect a window whose class is that id to
        // be reported with this entry's Name and with the id as bundleIdentifier.
        QFile file(folder.filePath("data/applications/" + id + ".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=tamlo_test_window " + id + "\n").toUtf8());
    }

    // Says, when the window did not come, how its program and KWin ended up.
    ::testing::AssertionResult openWindow(const QString &appId)
    {
        // Ownership moves into clients before the window check, so TearDown ends the program even
        // when its window never maps; the reference taken below stays valid because the QProcess
        // itself does not move.
        auto client = std::make_unique<QProcess>();
        const QString clientLog = folder.filePath(appId + ".log");
        client->setStandardOutputFile(clientLog);
        client->setStandardErrorFile(clientLog);
        QProcessEnvironment clientEnvironment = environment;
        clientEnvironment.insert("QT_QPA_PLATFORM", "wayland");
        client->setProcessEnvironment(clientEnvironment);
        client->start(testWindow(), {appId});
        const bool started = client->waitForStarted(10000);
        QProcess &window = *client;
        clients.push_back(std::move(client));
        // Mapped once KWin lists a window of that class.
        // A Wayland client on a busy machine (the whole suite runs at once) can take
        // a while to map.
        if (started && spinUntil([&] { return runScript(activation(appId, false)); }, 60000))
            return ::testing::AssertionSuccess();
        // The failure message carries the client's state and the tails of both logs.
        const QString state = window.state() == QProcess::Running
                                  ? QStringLiteral("still running")
                                  : QStringLiteral("ended with %1").arg(window.exitCode());
        return ::testing::AssertionFailure()
               << "no window of " << appId.toStdString() << " within a minute; its program is " << state.toStdString()
               << ", said: " << tail(clientLog) << "\nKWin said: " << tail(folder.filePath("kwin.log"));
    }

    static std::string tail(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "(nothing)";
        // Only the last 1500 bytes; right() returns the whole content when the log is shorter.
        return file.readAll().right(1500).toStdString();
    }

    // A script of the test's own: activates the window of that class (or only
    // checks that there is one); true when there is.
    QString activation(const QString &appId, bool activate) const
    {
        // The script uses whichever of windowList/clientList and activeWindow/activeClient the
        // running KWin provides. It reports "yes" or "no" in every case, by D-Bus to this test
        // connection's unique name (%3), where runScript's ResultReceiver listens at /result.
        return QStringLiteral(R"(
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
let found = false;
for (const window of windows) {
    if (String(window.resourceClass) === "%1") {
        found = true;
        if (%2) {
            if (workspace.activeWindow !== undefined) workspace.activeWindow = window;
            else workspace.activeClient = window;
        }
    }
}
callDBus("%3", "/result", "test.Result", "result", found ? "yes" : "no");
)")
            .arg(appId, activate ? "true" : "false", connection->baseService());
    }

    bool runScript(const QString &text);

    bool activate(const QString &appId) { return runScript(activation(appId, true)); }

    PrivateBus bus;
    QTemporaryDir folder;
    QProcessEnvironment environment;
    QProcess compositor;
    std::vector<std::unique_ptr<QProcess>> clients;
    std::unique_ptr<QDBusConnection> connection;
    // Numbers each script so that its file and plugin name differ from those of earlier runs.
    int scripts = 0;
};

// Receives what the test's scripts report: the text of their call.
class ResultReceiver final : public QDBusVirtualObject
{
public:
    // First argument of the latest "result" call; it stays empty until a script reports.
    QString last;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        // Any other member, or a call with no arguments, is returned as unhandled.
        if (message.member() != "result" || message.arguments().isEmpty())
            return false;
        last = message.arguments().constFirst().toString();
        return true;
    }
};

bool KWinFrontmostAppSourceTest::runScript(const QString &text)
{
    // The receiver lives only for this run. The scope guard unregisters /result on every return
    // path, including the early return after a failed file open, before the receiver is destroyed.
    ResultReceiver receiver;
    connection->registerVirtualObject("/result", &receiver);
    const auto unregister = qScopeGuard([&] { connection->unregisterObject("/result"); });
    const QString path = folder.filePath(QStringLiteral("test-%1.js").arg(++scripts));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    file.close();
    const QString plugin = QStringLiteral("tamlo-test-%1").arg(scripts);
    // A script that KWin refuses to load counts as "no". Otherwise it is started, given 5 s to
    // report and then unloaded whatever the outcome.
    const QDBusMessage loaded = connection->call(scripting("loadScript", {path, plugin}), QDBus::Block, 5000);
    if (loaded.type() != QDBusMessage::ReplyMessage)
        return false;
    connection->call(scripting("start", {}), QDBus::Block, 5000);
    const bool answered = spinUntil([&] { return !receiver.last.isEmpty(); }, 5000);
    connection->call(scripting("unloadScript", {plugin}), QDBus::Block, 5000);
    // A missing report (timeout) is false, like "no"; openWindow's spinUntil simply runs the
    // script again.
    return answered && receiver.last == "yes";
}

// Polls, because the source learns of activations asynchronously from KWin's script over D-Bus.
bool frontIs(KWinFrontmostAppSource &source, const QString &name)
{
    return spinUntil([&] {
        const std::optional<FrontmostApp> app = source.frontmostApplication();
        return app && app->localizedName == name;
    });
}

} // namespace

TEST_F(KWinFrontmostAppSourceTest, FollowsTheActiveWindowThroughItsScript)
{
    ASSERT_TRUE(openWindow("alpha"));
    ASSERT_TRUE(openWindow("beta"));

    // The source writes its script into the run folder; the end of this test checks that folder
    // after stop. The index reads the desktop entries written by addEntry.
    KWinFrontmostAppSource source(*connection, kOwnId, folder.filePath("run"),
                                  std::make_unique<DesktopAppIndex>(QStringList{folder.filePath("data")}));
    ASSERT_TRUE(source.start());
    // The spy is attached after start, and two activations are the minimum expected, one per
    // activate; more may arrive.
    QSignalSpy activations(&source, &FrontmostAppSource::applicationActivated);

    ASSERT_TRUE(activate("alpha"));
    ASSERT_TRUE(frontIs(source, "Alpha Notes"));
    EXPECT_EQ(source.frontmostApplication()->bundleIdentifier, "alpha");
    EXPECT_GT(source.frontmostApplication()->processId, 0);

    ASSERT_TRUE(activate("beta"));
    ASSERT_TRUE(frontIs(source, "Beta Mail"));
    EXPECT_EQ(source.frontmostApplication()->bundleIdentifier, "beta");
    EXPECT_GE(activations.count(), 2);

    // Stopping unloads the script and removes its file.
    source.stop();
    // After stop, KWin must report the source's plugin as not loaded.
    const QDBusMessage loaded = connection->call(
        scripting("isScriptLoaded", {QString::fromLatin1(KWinFrontmostAppSource::kPluginName)}), QDBus::Block, 5000);
    EXPECT_FALSE(loaded.arguments().value(0).toBool());
    EXPECT_TRUE(QDir(folder.filePath("run")).entryList({"*.js"}).isEmpty());
}

TEST_F(KWinFrontmostAppSourceTest, NothingInFrontLeavesNoCurrentApplication)
{
    ASSERT_TRUE(openWindow("alpha"));
    KWinFrontmostAppSource source(*connection, kOwnId, folder.filePath("run"),
                                  std::make_unique<DesktopAppIndex>(QStringList{folder.filePath("data")}));
    ASSERT_TRUE(source.start());
    // The shared check first brings "Alpha Notes" to the front with the first callback, then
    // removes it with the second.
    TrackerOverSource desktop(source);
    // The only window closes: KWin has no active window.
    EXPECT_TRUE(desktop.nothingInFrontLeavesNoCurrentApplication(
        "Alpha Notes", [&] { return activate("alpha"); },
        [&] {
            // Ending the only client leaves KWin with no active window; the callback reports
            // success unconditionally.
            endProcess(*clients.back());
            return true;
        }));
}

TEST_F(KWinFrontmostAppSourceTest, TakesCallsFromKWinAlone)
{
    ASSERT_TRUE(openWindow("alpha"));
    KWinFrontmostAppSource source(*connection, kOwnId, folder.filePath("run"),
                                  std::make_unique<DesktopAppIndex>(QStringList{folder.filePath("data")}));
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(activate("alpha"));
    ASSERT_TRUE(frontIs(source, "Alpha Notes"));

    // Another program on the bus claims that another window is active: ignored.
    QDBusConnection other =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("intruder-%1").arg(quintptr(this)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        connection->baseService(), QString::fromLatin1(KWinFrontmostAppSource::kObjectPath),
        QString::fromLatin1(KWinFrontmostAppSource::kInterface), "windowActivated");
    call.setArguments({"beta", "beta", "beta", "1"});
    other.call(call, QDBus::Block, 5000);
    // The pause and processEvents let any delivered call be dispatched before the front
    // application is checked.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(source.frontmostApplication()->localizedName, "Alpha Notes");
    QDBusConnection::disconnectFromBus(other.name());
}

TEST_F(KWinFrontmostAppSourceTest, ReportsTheProgramsOwnWindowsAsItsOwn)
{
    // The entry and the window share the program's own id. The expected pid is this test
    // process's, not that of the window program.
    addEntry(kOwnId, "Tamlo");
    ASSERT_TRUE(openWindow(kOwnId));
    KWinFrontmostAppSource source(*connection, kOwnId, folder.filePath("run"),
                                  std::make_unique<DesktopAppIndex>(QStringList{folder.filePath("data")}));
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(activate(kOwnId));
    ASSERT_TRUE(frontIs(source, "Tamlo"));
    EXPECT_EQ(source.frontmostApplication()->bundleIdentifier, kOwnId);
    EXPECT_EQ(source.frontmostApplication()->processId, QCoreApplication::applicationPid());
}

TEST(KWinFrontmostAppSourceWithoutKWin, DoesNotStart)
{
    PrivateBus bus;
    if (const std::optional<QString> problem = bus.start())
        GTEST_SKIP() << problem->toStdString();
    QTemporaryDir folder;
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "no-kwin");
    // Built without an app index: with no KWin on the bus, start fails and no application is
    // reported.
    KWinFrontmostAppSource source(connection, kOwnId, folder.path());
    EXPECT_FALSE(source.start());
    EXPECT_FALSE(source.frontmostApplication());
    QDBusConnection::disconnectFromBus("no-kwin");
}
