/*
 * Gives each integration test its own desktop and reads back what the program stored. SetUp checks
 * that the program is built and the X11, D-Bus and keyring tools are installed, then starts a
 * private X11 desktop and a keyring session (a second time if the first fails) and registers two
 * desktop applications; any missing piece goes to desktopMissing and ends SetUp early.
 * environment() then points the program's home, XDG directories and both buses into the test's
 * home, and the helpers open and activate windows, move the pointer to look busy, and decrypt the
 * sessions file with the key fetched from the keyring.
 */
#include "IntegrationFixture.h"

#include "engine/FocusSession.h"
#include "store/SessionCrypto.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QWebSocket>

#include <csignal>

namespace tamlo::test {

// Opens a WebSocket to extensionUrl() with a browser-extension origin, sends a ping once
// connected, and returns true only if a message of type "pong" arrives within timeoutMs.
bool extensionIsServed(int timeoutMs)
{
    QWebSocket socket("chrome-extension://abcdefghijklmnop");
    bool answered = false;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &text) {
        // Each incoming message overwrites the flag, so only a pong counts as an answer.
        answered = QJsonDocument::fromJson(text.toUtf8()).object().value("type") == "pong";
    });
    QObject::connect(&socket, &QWebSocket::connected,
                     [&] { socket.sendTextMessage(R"({"type":"ping","browser":"Chrome"})"); });
    socket.open(extensionUrl());
    return spinUntil([&] { return answered; }, timeoutMs);
}

void IntegrationTest::SetUp()
{
    // SetUp stops at the first missing requirement, so nothing after it starts against an
    // incomplete desktop.
    if (!QFileInfo::exists(programPath()))
        return desktopMissing(QStringLiteral("the program is not built: ") + programPath());
    for (const char *tool :
         {"xdotool", "xmessage", "xprop", "dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return desktopMissing(QString::fromLatin1(tool) +
                                  QStringLiteral(" is not installed (scripts/setup installs it)"));
    }
    if (const std::optional<QString> problem = desktop.start())
        return desktopMissing(QStringLiteral("no private X11 desktop: ") + *problem);
    // A session that does not come up (a loaded machine) is started once more.
    if (const std::optional<QString> problem = startKeyring(keyring, &busAddress)) {
        // When both attempts fail, both reasons are reported together.
        if (const std::optional<QString> again = startKeyring(keyring, &busAddress))
            return desktopMissing(QStringLiteral("no private D-Bus session with a keyring: ") + *problem +
                                  QStringLiteral("; started again: ") + *again);
    }

    // This is the same config directory that environment() gives the program as XDG_CONFIG_HOME.
    giveExtensionPort(home.path() + "/config");
    // Two installed applications for the test's windows.
    addApplication("alpha", "Alpha Notes");
    addApplication("beta", "Beta Mail");
}

void IntegrationTest::TearDown()
{
    // Closing the keyring session's standard input ends it; if it is still running after ten
    // seconds it is killed.
    if (keyring.state() != QProcess::NotRunning) {
        keyring.closeWriteChannel();
        if (!keyring.waitForFinished(10000)) {
            keyring.kill();
            keyring.waitForFinished(5000);
        }
    }
}

// Reads the first line the session script prints: "DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/b"
// stores "unix:path=/tmp/b" in address and returns no problem; any other line, or none, ends the
// process and returns its exit code and error output.
std::optional<QString> IntegrationTest::startKeyring(QProcess &process, QString *address, const QStringList &arguments)
{
    // The session bus; it ends when its standard input closes.
    process.start(qEnvironmentVariable("TAMLO_SOURCE_DIR") + "/scripts/keyring-session", arguments);
    if (!process.waitForStarted(10000))
        return QStringLiteral("scripts/keyring-session did not start");
    QDeadlineTimer deadline(X11TestSession::kWindowManagerStartMs);
    // Waits in 200 ms slices and stops early once the script has exited.
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForReadyRead(200);
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    if (line.startsWith("DBUS_SESSION_BUS_ADDRESS=")) {
        *address = line.mid(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=").size());
        return std::nullopt;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
    return QStringLiteral("scripts/keyring-session ended with %1 before it printed an address: %2")
        .arg(process.exitCode())
        .arg(QString::fromLocal8Bit(process.readAllStandardError()));
}

void IntegrationTest::addApplication(const QString &id, const QString &name)
{
    // Exec starts xmessage with -name id and StartupWMClass is set to id, so the window's class
    // matches this entry; openWindow uses the same -name.
    const QString path = home.path() + "/data/applications/" + id + ".desktop";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE returns from this void method when the file cannot be written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=xmessage -name " + id +
                "\nStartupWMClass=" + id + "\n")
                   .toUtf8());
}

QProcessEnvironment IntegrationTest::environment() const
{
    QProcessEnvironment environment = desktop.environment();
    const QString root = home.path();
    QDir().mkpath(root + "/run");
    // The runtime directory is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("HOME", root);
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("XDG_CACHE_HOME", root + "/cache");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.insert("XDG_DATA_DIRS", "/usr/share");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    // No system services but the test's stand-in, when started.
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS",
                       systemBus.address().isEmpty() ? "unix:path=" + root + "/no-system-bus" : systemBus.address());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Removed so that a value from the test's own environment does not reach the program.
    environment.remove("TAMLO_BUNDLE_DIR");
    return environment;
}

void IntegrationTest::openWindow(const QString &name)
{
    ASSERT_TRUE(desktop.startClient("xmessage", {"-name", name, "Tamlo test window"}));
    ASSERT_FALSE(desktop.waitForWindow(name).isEmpty()) << name.toStdString();
}

bool IntegrationTest::activate(const QString &name)
{
    const QString window = desktop.waitForWindow(name);
    // The --sync flag makes xdotool wait until the window is really active before returning.
    return !window.isEmpty() && desktop.run("xdotool", {"windowactivate", "--sync", window});
}

void IntegrationTest::work(int milliseconds)
{
    // The predicate is never true, so each step lets the event loop run its full three seconds;
    // the pointer's x cycles through ten places, step 12 giving 100 + 2 × 20 = 140.
    QDeadlineTimer deadline(milliseconds);
    int step = 0;
    while (!deadline.hasExpired()) {
        desktop.run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "200"});
        ++step;
        spinUntil([] { return false; }, 3000);
    }
}

bool portIsFree(quint16 port)
{
    // The probe server closes on return, so a successful listen only shows that the port was free
    // at that moment.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

std::optional<QByteArray> readSessionKey(const QProcessEnvironment &environment)
{
    QProcess lookup;
    lookup.setProcessEnvironment(environment);
    // The service and account attributes are the ones SessionCrypto names for its key.
    lookup.start("secret-tool", {"lookup", "server", SessionCrypto::kKeyService, "user", SessionCrypto::kKeyAccount});
    // A keyring on a busy machine can take its time; it never takes a minute.
    const bool finished = lookup.waitForFinished(60000);
    if (!finished || lookup.exitStatus() != QProcess::NormalExit || lookup.exitCode() != 0) {
        // A failed lookup is a non-fatal test failure; the caller still gets nullopt.
        ADD_FAILURE() << "secret-tool could not read the sessions key: "
                      << (finished ? QStringLiteral("exit code %1").arg(lookup.exitCode())
                                   : QStringLiteral("no answer in a minute"))
                             .toStdString()
                      << ", " << QString::fromLocal8Bit(lookup.readAllStandardError()).trimmed().toStdString();
        if (!finished) {
            lookup.kill();
            lookup.waitForFinished(5000);
        }
        return std::nullopt;
    }
    // qtkeychain keeps binary secrets as base64 text.
    return QByteArray::fromBase64(lookup.readAllStandardOutput().trimmed());
}

// Returns nullopt when the file cannot be opened or when opening or parsing throws; text that is
// not a JSON array yields an empty array and so an empty list rather than nullopt.
std::optional<std::vector<FocusSession>> readSealedSessions(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        const QJsonArray array = QJsonDocument::fromJson(SessionCrypto::open(file.readAll(), key)).array();
        std::vector<FocusSession> sessions;
        for (const QJsonValue &value : array)
            sessions.push_back(FocusSession::fromJson(value.toObject()));
        return sessions;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<FocusSession>> IntegrationTest::readSessions(const QString &path) const
{
    // The test's own environment plus the private bus address, so secret-tool reaches the test's
    // keyring and not the machine's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    const std::optional<QByteArray> key = readSessionKey(environment);
    if (!key)
        return std::nullopt;
    return readSealedSessions(path, *key);
}

} // namespace tamlo::test
