// The application in front on GNOME: a real GNOME Shell (headless, on Wayland) on
// private buses, with our extension installed by the program's own installer into a
// private home. Windows are a small Qt program's; a new window takes the focus.
#include "platform/linux/GnomeShellFrontmostAppSource.h"

#include "AsyncWait.h"
#include "PrivateBus.h"
#include "TrackerOverSource.h"
#include "X11TestSession.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QString kOwnId = QStringLiteral("com.quellhaven.tamlo");

QString testWindow()
{
    return qEnvironmentVariable("TAMLO_BUILD_DIR") + "/bin/tamlo_test_window";
}

// The installed GNOME Shell's major version, from its own word.
std::optional<int> installedShellVersion()
{
    QProcess shell;
    shell.start("gnome-shell", {"--version"});
    if (!shell.waitForFinished(15000))
        return std::nullopt;
    const QRegularExpressionMatch match =
        QRegularExpression("GNOME Shell (\\d+)").match(QString::fromUtf8(shell.readAllStandardOutput()));
    return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
}

class GnomeShellFrontmostAppSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("gnome-shell").isEmpty())
            GTEST_SKIP() << "gnome-shell is not installed (scripts/setup installs it)";
        if (!QFile::exists(testWindow()))
            GTEST_SKIP() << "the test window program is not built (" << testWindow().toStdString() << ")";
        const std::optional<int> version = installedShellVersion();
        ASSERT_TRUE(version);
        // The extension, installed as the program installs it, and switched on in the
        // settings the shell reads at its start.
        const QString dataHome = home.filePath(".local/share");
        GnomeShellExtension extension(dataHome);
        ASSERT_FALSE(extension.install(*version));
        ASSERT_TRUE(extension.isInstalled(*version));
        QDir().mkpath(home.filePath(".config/glib-2.0/settings"));
        QFile settings(home.filePath(".config/glib-2.0/settings/keyfile"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[org/gnome/shell]\nenabled-extensions=['tamlo@quellhaven.com', 'overview-off@tamlo.test']\n");
        settings.close();
        // A helper of the test's own leaves the overview the shell starts in (GNOME
        // Shell 43 and 44; later shells take modules).
        const QString helper = dataHome + "/gnome-shell/extensions/overview-off@tamlo.test";
        QDir().mkpath(helper);
        for (const char *name : {"metadata.json", "extension.js"}) {
            ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TAMLO_SOURCE_DIR") +
                                        "/tests/support/gnome-shell-overview-off/" + name,
                                    helper + "/" + name));
        }
        if (*version >= 45)
            GTEST_SKIP() << "the test's overview helper is written for GNOME Shell 43 and 44";
        QDir().mkpath(dataHome + "/applications");
        addEntry("test.alpha", "Alpha Notes");
        addEntry("test.beta", "Beta Mail");

        if (const std::optional<QString> problem = sessionBus.start())
            GTEST_SKIP() << problem->toStdString();
        // GNOME Shell needs a system bus; nothing answers on this one.
        if (const std::optional<QString> problem = systemBus.start())
            GTEST_SKIP() << problem->toStdString();
        QDir().mkpath(home.filePath("run"));
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        environment.insert("XDG_DATA_HOME", dataHome);
        environment.insert("GSETTINGS_BACKEND", "keyfile");
        environment.insert("XDG_SESSION_TYPE", "wayland");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus.address());
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
        environment.insert("WAYLAND_DISPLAY", "tamlo-gnome-test");
        environment.remove("DISPLAY");
        shell.setProcessEnvironment(environment);
        shell.setStandardOutputFile(home.filePath("shell.log"));
        shell.setStandardErrorFile(home.filePath("shell.log"));
        shell.start("gnome-shell", {"--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x800",
                                    "--wayland-display", "tamlo-gnome-test"});
        if (!shell.waitForStarted(10000))
            GTEST_SKIP() << "gnome-shell did not start";
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(sessionBus.address(), QStringLiteral("gnome-test-%1").arg(quintptr(this))));
        // Up once the extension answers.
        const bool up = spinUntil(
            [&] {
                const QDBusMessage reply =
                    bus->call(QDBusMessage::createMethodCall("org.gnome.Shell", GnomeShellExtension::kObjectPath,
                                                             GnomeShellExtension::kInterface, "GetFocusedApp"),
                              QDBus::Block, 500);
                return reply.type() == QDBusMessage::ReplyMessage || shell.state() != QProcess::Running;
            },
            60000);
        // Windows that map during the start-up animation get no focus: its end is
        // where the shell registers the session.
        const bool started = up && spinUntil(
                                       [&] {
                                           QFile log(home.filePath("shell.log"));
                                           return !log.open(QIODevice::ReadOnly) ||
                                                  log.readAll().contains("Registering session with GDM") ||
                                                  shell.state() != QProcess::Running;
                                       },
                                       60000);
        if (!up || !started || shell.state() != QProcess::Running) {
            QFile log(home.filePath("shell.log"));
            log.open(QIODevice::ReadOnly);
            GTEST_SKIP() << "GNOME Shell did not come up headless with the extension: "
                         << log.readAll().right(1500).toStdString();
        }
    }

    void TearDown() override
    {
        for (auto &client : clients)
            endProcess(*client);
        endProcess(shell);
        if (bus)
            QDBusConnection::disconnectFromBus(bus->name());
    }

    void addEntry(const QString &id, const QString &name)
    {
        QFile file(home.filePath(".local/share/applications/" + id + ".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=tamlo_test_window " + id + "\n").toUtf8());
    }

    void openWindow(const QString &appId)
    {
        auto client = std::make_unique<QProcess>();
        QProcessEnvironment clientEnvironment = environment;
        clientEnvironment.insert("QT_QPA_PLATFORM", "wayland");
        client->setProcessEnvironment(clientEnvironment);
        client->setStandardOutputFile(QProcess::nullDevice());
        client->setStandardErrorFile(QProcess::nullDevice());
        client->start(testWindow(), {appId});
        client->waitForStarted(10000);
        clients.push_back(std::move(client));
    }

    std::unique_ptr<GnomeShellFrontmostAppSource> makeSource()
    {
        return std::make_unique<GnomeShellFrontmostAppSource>(
            *bus, kOwnId, std::make_unique<DesktopAppIndex>(QStringList{home.filePath(".local/share")}));
    }

    QTemporaryDir home;
    PrivateBus sessionBus;
    PrivateBus systemBus;
    QProcessEnvironment environment;
    QProcess shell;
    std::vector<std::unique_ptr<QProcess>> clients;
    std::unique_ptr<QDBusConnection> bus;
};

bool frontIs(GnomeShellFrontmostAppSource &source, const QString &name)
{
    return spinUntil(
        [&] {
            const std::optional<FrontmostApp> app = source.frontmostApplication();
            return app && app->localizedName == name;
        },
        20000);
}

} // namespace

TEST_F(GnomeShellFrontmostAppSourceTest, FollowsTheFocusedWindowThroughTheExtension)
{
    // The window in front when the source starts is read at once; a newer window
    // takes the focus. (One after the other: two started together may map in either
    // order on a busy machine.)
    openWindow("test.alpha");
    auto source = makeSource();
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(frontIs(*source, "Alpha Notes"));
    QSignalSpy activations(source.get(), &FrontmostAppSource::applicationActivated);
    openWindow("test.beta");
    ASSERT_TRUE(frontIs(*source, "Beta Mail"));
    EXPECT_EQ(source->frontmostApplication()->bundleIdentifier, "test.beta");
    EXPECT_EQ(source->frontmostApplication()->processId, clients.back()->processId());

    // The program's own window takes the focus: the extension says so, and it is
    // reported as the program's own.
    addEntry(kOwnId, "Tamlo");
    openWindow(kOwnId);
    ASSERT_TRUE(frontIs(*source, "Tamlo"));
    EXPECT_EQ(source->frontmostApplication()->bundleIdentifier, kOwnId);
    EXPECT_EQ(source->frontmostApplication()->processId, QCoreApplication::applicationPid());
    EXPECT_GE(activations.count(), 1);
}

TEST_F(GnomeShellFrontmostAppSourceTest, NothingInFrontLeavesNoCurrentApplication)
{
    auto source = makeSource();
    ASSERT_TRUE(source->start());
    TrackerOverSource desktop(*source);
    // The only window closes: GNOME Shell has no focused window.
    EXPECT_TRUE(desktop.nothingInFrontLeavesNoCurrentApplication(
        "Alpha Notes",
        [&] {
            openWindow("test.alpha");
            return true;
        },
        [&] {
            endProcess(*clients.back());
            return true;
        }));
}

TEST(GnomeShellFrontmostAppSourceWithoutTheExtension, DoesNotStart)
{
    PrivateBus bus;
    if (const std::optional<QString> problem = bus.start())
        GTEST_SKIP() << problem->toStdString();
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "no-shell");
    GnomeShellFrontmostAppSource source(connection, kOwnId);
    EXPECT_FALSE(source.start());
    EXPECT_FALSE(source.frontmostApplication());
    EXPECT_FALSE(GnomeShellExtension::shellMajorVersion(connection));
    QDBusConnection::disconnectFromBus("no-shell");
}

TEST(GnomeShellExtensionTest, InstallsTheFilesOfTheRunningShellsKind)
{
    QTemporaryDir dataHome;
    GnomeShellExtension extension(dataHome.path());
    EXPECT_EQ(extension.folder(), dataHome.path() + "/gnome-shell/extensions/tamlo@quellhaven.com");
    ASSERT_FALSE(extension.install(43));
    EXPECT_TRUE(extension.isInstalled(43));
    // A shell of 45 or later loads modules: the files differ.
    EXPECT_FALSE(extension.isInstalled(46));

    QFile metadata(extension.folder() + "/metadata.json");
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
    const QByteArray text = metadata.readAll();
    EXPECT_TRUE(text.contains("\"43\", \"44\"")) << text.toStdString();
    QFile script(extension.folder() + "/extension.js");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_TRUE(script.readAll().contains("function init()"));

    ASSERT_FALSE(extension.install(46));
    EXPECT_TRUE(extension.isInstalled(46));
    QFile module(extension.folder() + "/extension.js");
    ASSERT_TRUE(module.open(QIODevice::ReadOnly));
    EXPECT_TRUE(module.readAll().contains("export default class"));
    // Only its owner can change what GNOME Shell runs.
    EXPECT_FALSE(QFile::permissions(extension.folder() + "/extension.js") & (QFile::WriteGroup | QFile::WriteOther));
}

// The shells that load scripts (44 and earlier) get the script form, declaring those
// shells; 45 and later the module form, declaring the module shells up to the
// running one (and at least to 49).
TEST(GnomeShellExtensionTest, TheFormFollowsTheRunningShellsVersion)
{
    struct Row
    {
        int shell;
        bool modules;
        QStringList declared;
    };
    const QStringList modulesTo49 = {"45", "46", "47", "48", "49"};
    const Row rows[] = {
        {43, false, {"43", "44"}}, {44, false, {"43", "44"}}, {45, true, modulesTo49},
        {47, true, modulesTo49},   {49, true, modulesTo49},   {50, true, modulesTo49 + QStringList{"50"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shell);
        QMap<QString, QByteArray> files;
        for (const auto &[name, contents] : GnomeShellExtension::files(row.shell))
            files.insert(name, contents);
        ASSERT_EQ(files.keys(), (QStringList{"extension.js", "metadata.json"}));

        const QJsonObject metadata = QJsonDocument::fromJson(files["metadata.json"]).object();
        EXPECT_EQ(metadata["uuid"].toString(), GnomeShellExtension::kUuid);
        QStringList declared;
        for (const QJsonValue &version : metadata["shell-version"].toArray())
            declared << version.toString();
        EXPECT_EQ(declared, row.declared);

        const QByteArray &script = files["extension.js"];
        EXPECT_EQ(script.contains("export default class FocusedAppPublisher extends Extension"), row.modules);
        EXPECT_EQ(script.contains("import Gio from 'gi://Gio';"), row.modules);
        EXPECT_EQ(script.contains("function init()"), !row.modules);
        EXPECT_EQ(script.contains("imports.gi"), !row.modules);
    }
}

// What the program finds at start: nothing, its files for the running shell, or
// files that differ (another version of the program, another kind of shell).
TEST(GnomeShellExtensionTest, TellsAnOutOfDateInstallationFromACurrentOne)
{
    QTemporaryDir dataHome;
    GnomeShellExtension extension(dataHome.path());
    EXPECT_FALSE(extension.isPresent());
    EXPECT_FALSE(extension.isInstalled(43));

    ASSERT_FALSE(extension.install(43));
    EXPECT_TRUE(extension.isPresent());
    EXPECT_TRUE(extension.isInstalled(43));
    EXPECT_TRUE(extension.isInstalled(44));
    EXPECT_FALSE(extension.isInstalled(45)); // the shell was updated

    // An earlier version of the program wrote other files: updated in place.
    QFile script(extension.folder() + "/extension.js");
    ASSERT_TRUE(script.open(QIODevice::Append));
    script.write("// an earlier version\n");
    script.close();
    EXPECT_TRUE(extension.isPresent());
    EXPECT_FALSE(extension.isInstalled(43));
    ASSERT_FALSE(extension.install(45));
    EXPECT_TRUE(extension.isInstalled(45));
    EXPECT_FALSE(extension.isInstalled(43));
}

// The form for GNOME Shell 45 and later, as far as it runs without such a shell: in
// GNOME's JavaScript interpreter (gjs), with stand-ins for the shell's Extension
// class, window tracker and display, on a private bus under GNOME Shell's name. The
// program's source reads it as it reads the extension in a real shell.
TEST(GnomeShellExtensionModuleTest, TheModuleFormPublishesTheFocusedApplication)
{
    if (QStandardPaths::findExecutable("gjs").isEmpty())
        GTEST_SKIP() << "gjs is not installed (scripts/setup installs it)";
    PrivateBus bus;
    if (const std::optional<QString> problem = bus.start())
        GTEST_SKIP() << problem->toStdString();

    // The files the program installs for GNOME Shell 46, beside the host; the
    // extension's imports of the shell point at the stand-ins.
    QTemporaryDir folder;
    for (auto [name, contents] : GnomeShellExtension::files(46)) {
        if (name == "extension.js") {
            for (const auto &[shellModule, standIn] :
                 {std::pair<QByteArray, QByteArray>{"'resource:///org/gnome/shell/extensions/extension.js'",
                                                    "'./shell-extension-stand-in.js'"},
                  {"'gi://Shell'", "'./shell-stand-in.js'"}}) {
                ASSERT_TRUE(contents.contains(shellModule)) << shellModule.toStdString();
                contents.replace(shellModule, standIn);
            }
        }
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const QString hostFolder = qEnvironmentVariable("TAMLO_SOURCE_DIR") + "/tests/support/gnome-shell-module-host/";
    for (const char *name : {"host.js", "shell-stand-in.js", "shell-extension-stand-in.js"})
        ASSERT_TRUE(QFile::copy(hostFolder + name, folder.filePath(name)));
    QDir().mkpath(folder.filePath("data/applications"));
    QFile entry(folder.filePath("data/applications/test.alpha.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Alpha Notes\nExec=alpha\n");
    entry.close();

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    host.setProcessEnvironment(environment);
    host.start("gjs", {"-m", folder.filePath("host.js")});
    ASSERT_TRUE(spinUntil([&] { return host.canReadLine() || host.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(host.readLine().trimmed(), "ready") << host.readAllStandardError().toStdString();
    const auto endHost = qScopeGuard([&] { endProcess(host); });

    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "module-host");
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus("module-host"); });
    const auto control = [&](const QString &method, const QVariantList &arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/test/Control", "test.Control", method);
        call.setArguments(arguments);
        return connection.call(call, QDBus::Block, 10000);
    };

    // The window in front when the source starts is read at once.
    ASSERT_EQ(control("Focus", {"test.alpha.desktop", "alpha", uint(host.processId())}).type(),
              QDBusMessage::ReplyMessage);
    GnomeShellFrontmostAppSource source(connection, kOwnId,
                                        std::make_unique<DesktopAppIndex>(QStringList{folder.filePath("data")}));
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(source.frontmostApplication());
    EXPECT_EQ(source.frontmostApplication()->localizedName, "Alpha Notes");
    EXPECT_EQ(source.frontmostApplication()->bundleIdentifier, "test.alpha");
    EXPECT_EQ(source.frontmostApplication()->processId, host.processId());

    // A change of the focus is signalled; a window of no installed application is
    // named by its class; no focused window is nothing in front.
    TrackerOverSource desktop(source);
    EXPECT_TRUE(desktop.nothingInFrontLeavesNoCurrentApplication(
        "beta",
        [&] {
            return control("Focus", {"", "beta", uint(0)}).type() == QDBusMessage::ReplyMessage;
        },
        [&] {
            return control("Focus", {"", "", uint(0)}).type() == QDBusMessage::ReplyMessage;
        }));

    // Switched off, it leaves nothing behind on the display or the bus.
    ASSERT_EQ(control("Disable").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(control("Handlers").arguments().value(0).toUInt(), 0u);
    const QDBusMessage gone =
        connection.call(QDBusMessage::createMethodCall("org.gnome.Shell", GnomeShellExtension::kObjectPath,
                                                       GnomeShellExtension::kInterface, "GetFocusedApp"),
                        QDBus::Block, 10000);
    EXPECT_EQ(gone.type(), QDBusMessage::ErrorMessage);
}
