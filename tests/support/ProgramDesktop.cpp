/*
 * Builds and drives an isolated desktop for end-to-end tests. Free functions pick a per-process
 * extension port and choose between failing and skipping; ProgramDesktop starts the X11 session,
 * an optional tray and the keyring session script and composes environments from them;
 * ProgramDesktopTest wires these into a gtest fixture; RunningProgram runs the built program and
 * collects its output. start must succeed before the environments or accessibility have a display
 * and bus to point at, and startLogind must come before startNetworkManager and before building
 * the program's environment.
 */
#include "ProgramDesktop.h"

#include "AsyncWait.h"
#include "TestBundle.h"

#include "tracking/WebsiteTrackingServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <functional>

namespace tamlo::test {

QString programPath()
{
    return qEnvironmentVariable("TAMLO_BUILD_DIR") + QStringLiteral("/bin/tamlo");
}

quint16 extensionPort()
{
    // Worked out once per process by a lambda that initialises a static.
    static const quint16 port = [] {
        // From 22000 to 31999, starting at a place of the process's own.
        constexpr int kFirst = 22000;
        constexpr int kCount = 10000;
        // For example, pid 123456 gives start 3456, so the first probe is port 25456; the search
        // wraps from 31999 to 22000, and 0 comes back when all 10000 ports are taken.
        const int start = int(QCoreApplication::applicationPid() % kCount);
        for (int i = 0; i < kCount; ++i) {
            const auto candidate = quint16(kFirst + (start + i) % kCount);
            // The probe closes when it goes out of scope; it only shows that the port could be
            // bound on localhost at that moment.
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, candidate))
                return candidate;
        }
        return quint16(0);
    }();
    return port;
}

QUrl extensionUrl()
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(extensionPort()));
}

void giveExtensionPort(const QString &configHome)
{
    // The INI file the program finds as Tamlo/Tamlo.conf under its XDG_CONFIG_HOME; start passes
    // home()/config, the folder programEnvironment gives the program.
    QSettings settings(configHome + QStringLiteral("/Tamlo/Tamlo.conf"), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(WebsiteTrackingServer::kPortKey), extensionPort());
}

bool desktopRequired()
{
    return qEnvironmentVariable("TAMLO_REQUIRE_DESKTOP") == QStringLiteral("1");
}

void desktopMissing(const QString &why)
{
    // FAIL and GTEST_SKIP return only from this function, which is why callers write return
    // desktopMissing(...).
    if (desktopRequired())
        FAIL() << "the desktop did not start, which scripts/setup provides for: " << why.toStdString();
    else
        GTEST_SKIP() << why.toStdString();
}

ProgramDesktop::ProgramDesktop() = default;

namespace {

// Waits for a line of a helper's output; empty when none came.
QString readLine(QProcess &process, int timeoutMs = 15000)
{
    if (!process.waitForStarted(10000))
        return {};
    // Empty when the process never started, when no complete line came within timeoutMs, or when
    // it exited first.
    QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

ProgramDesktop::~ProgramDesktop()
{
    // The AT-SPI client goes first, while the session bus it talks over still runs, and the
    // session goes last.
    m_accessibility.reset();
    endProcess(m_networkManager);
    endSession();
}

void ProgramDesktop::endSession()
{
    // Nothing to do when it never started or has already finished, so startSession can call this
    // before each attempt.
    if (m_session.state() == QProcess::NotRunning)
        return;
    // The session ends when its standard input closes.
    m_session.closeWriteChannel();
    // Falls back to kill after 10 s, then waits up to 5 s more.
    if (!m_session.waitForFinished(10000)) {
        m_session.kill();
        m_session.waitForFinished(5000);
    }
}

std::optional<QString> ProgramDesktop::start(Options options)
{
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder");
    // The port goes into the settings first, so any program started later with programEnvironment
    // finds it there.
    giveExtensionPort(home() + QStringLiteral("/config"));
    // Every tool is checked up front, so a missing one gives a clear reason instead of a later
    // part failing.
    QStringList tools{
        QStringLiteral("xdotool"),  QStringLiteral("xmessage"),         QStringLiteral("xprop"),
        QStringLiteral("xwininfo"), QStringLiteral("dbus-run-session"), QStringLiteral("gnome-keyring-daemon")};
    if (options.tray)
        tools << QStringLiteral("trayer");
    for (const QString &tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + QStringLiteral(" is not installed (scripts/setup installs it)");
    }
    if (const std::optional<QString> problem = m_x11.start())
        return QStringLiteral("no private X11 desktop: ") + *problem;
    // Each part that does not come up is started once more before the desktop fails.
    const auto twice = [](const std::function<std::optional<QString>()> &part) -> std::optional<QString> {
        const std::optional<QString> problem = part();
        if (!problem)
            return std::nullopt;
        const std::optional<QString> again = part();
        return again ? std::optional<QString>(*problem + QStringLiteral("; started again: ") + *again) : std::nullopt;
    };
    // The tray starts before the session; a tray that fails both times ends start without a
    // session.
    if (options.tray) {
        if (std::optional<QString> problem = twice([this] { return startTray(); }))
            return problem;
    }
    return twice([this, options] { return startSession(options.accessibility); });
}

std::optional<QString> ProgramDesktop::startTray()
{
    // A panel of 120 by 24 pixels on the top edge, right-aligned; trayIcon searches under this
    // panel's window.
    QProcess *trayer = m_x11.startClient(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
         QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
         QStringLiteral("--heighttype"), QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("24")});
    if (!trayer)
        return QStringLiteral("trayer did not start");
    // Its panel window maps once it owns the tray selection.
    if (m_x11.waitForWindow(QStringLiteral("panel")).isEmpty()) {
        // A trayer that showed no panel is ended, so the second attempt in twice starts from
        // nothing.
        endProcess(*trayer);
        return QStringLiteral("trayer showed no panel");
    }
    return std::nullopt;
}

std::optional<QString> ProgramDesktop::startSession(bool accessibility)
{
    // Ends any earlier session, so a retry from twice replaces it instead of leaving two running.
    endSession();
    QStringList arguments;
    if (accessibility)
        arguments << QStringLiteral("--accessibility");
    m_session.start(qEnvironmentVariable("TAMLO_SOURCE_DIR") + QStringLiteral("/scripts/keyring-session"), arguments);
    // The script's first line must be DBUS_SESSION_BUS_ADDRESS=<address>; it gets as long as
    // X11TestSession allows the window manager to start.
    const QString line = readLine(m_session, X11TestSession::kWindowManagerStartMs);
    if (!line.startsWith(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=")))
        return QStringLiteral("no private D-Bus session: ") +
               QString::fromLocal8Bit(m_session.readAllStandardError()).trimmed();
    // Keeps the part after the prefix, so "DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/b" gives
    // "unix:path=/tmp/b".
    m_busAddress = line.mid(QStringLiteral("DBUS_SESSION_BUS_ADDRESS=").size());
    return std::nullopt;
}

QProcessEnvironment ProgramDesktop::toolEnvironment() const
{
    QProcessEnvironment environment = m_x11.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return environment;
}

QProcessEnvironment ProgramDesktop::programEnvironment() const
{
    QProcessEnvironment environment = toolEnvironment();
    const QString root = home();
    // The run folder is made owner-only (0700), the mode the XDG base directory rules demand of
    // XDG_RUNTIME_DIR.
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    // No system services but the logind stand-in, when started.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       m_systemBus.address().isEmpty()
                           ? QStringLiteral("unix:path=") + root + QStringLiteral("/no-system-bus")
                           : m_systemBus.address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A bare desktop has no accessibility setting; Qt exports its widgets only when told.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // The tests work out local days and hours in the zone their fixture pins.
    environment.insert(QStringLiteral("TZ"), QString::fromLatin1(kBerlinZone));
    // The program must not inherit a bundle folder from the test's own environment;
    // localModeEnvironment adds its own afterwards.
    environment.remove(QStringLiteral("TAMLO_BUNDLE_DIR"));
    return environment;
}

void ProgramDesktop::addApplication(const QString &id, const QString &name)
{
    // Under XDG_DATA_HOME/applications, which programEnvironment sets to home()/data.
    const QString path = home() + QStringLiteral("/data/applications/") + id + QStringLiteral(".desktop");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Exec and StartupWMClass both use id, so a window opened by openWindow(id) belongs to
        // this entry.
        file.write((QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name +
                    QStringLiteral("\nExec=xmessage -name ") + id + QStringLiteral("\nStartupWMClass=") + id + u'\n')
                       .toUtf8());
    }
}

bool ProgramDesktop::openWindow(const QString &className)
{
    // False when xmessage cannot start or its window is not found.
    return m_x11.startClient(QStringLiteral("xmessage"),
                             {QStringLiteral("-name"), className, QStringLiteral("Tamlo test window")}) &&
           !m_x11.waitForWindow(className).isEmpty();
}

bool ProgramDesktop::activate(const QString &className)
{
    const QString window = m_x11.waitForWindow(className);
    // --sync makes xdotool wait until the window is active before run returns.
    return !window.isEmpty() &&
           m_x11.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

std::optional<QRect> ProgramDesktop::trayIcon(const QString &className, int timeoutMs) const
{
    // The icon is a small window of the program's class embedded in trayer's panel;
    // xwininfo gives its absolute position as the last "+x+y" of its line.
    const QRegularExpression line(QStringLiteral(R"(\("%1" "[^"]*"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))")
                                      .arg(QRegularExpression::escape(className)));
    // Runs xwininfo again every 200 ms until an icon matches or timeoutMs has passed.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QString tree;
        if (m_x11.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, &tree)) {
            // Only the text from the panel's own line onward is searched, so windows listed before
            // the panel are skipped.
            const qsizetype panel = tree.indexOf(QStringLiteral("(\"panel\" \"trayer\")"));
            if (panel >= 0) {
                for (const QRegularExpressionMatch &match : line.globalMatch(tree.mid(panel))) {
                    // Worked match: the tree line ("tamlo" "tamlo")  22x22+3+1  +1890+1 gives
                    // captures 22, 22, 1890 and 1, so the rectangle sits at (1890, 1) and is 22 by
                    // 22.
                    const QRect icon(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                                     match.captured(2).toInt());
                    // The embedded icon, not a window of the program elsewhere.
                    if (icon.width() > 1 && icon.width() <= 64 && icon.height() <= 64 && icon.y() >= 0)
                        return icon;
                }
            }
        }
        QThread::msleep(200);
    }
    return std::nullopt;
}

bool ProgramDesktop::clickTrayIcon(int button, const QString &className)
{
    // Waits up to trayIcon's default 15 s for the icon to be embedded.
    const std::optional<QRect> icon = trayIcon(className);
    if (!icon)
        return false;
    // QRect::center of the example icon at (1890, 1), 22 by 22, is (1900, 11); the pointer moves
    // there before the click.
    const QPoint centre = icon->center();
    return m_x11.run(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                      QStringLiteral("click"), QString::number(button)});
}

bool ProgramDesktop::pressKey(const QString &key)
{
    return m_x11.run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

std::optional<QString> ProgramDesktop::startLogind()
{
    return m_systemBus.start(QStringLiteral("fake_logind.py"));
}

bool ProgramDesktop::sendLogind(const QString &command)
{
    // Counts the "sent" lines before sending, so an earlier acknowledgement cannot end the wait;
    // true once one more has appeared.
    const qsizetype sent = m_systemBus.lines().count(QStringLiteral("sent"));
    m_systemBus.send(command);
    return spinUntil([&] { return m_systemBus.lines().count(QStringLiteral("sent")) > sent; });
}

std::optional<QString> ProgramDesktop::startNetworkManager(const QString &condition)
{
    if (m_systemBus.address().isEmpty())
        return QStringLiteral("no system bus for the network service (startLogind first)");
    QObject::connect(&m_networkManager, &QProcess::readyReadStandardOutput,
                     [this] { m_networkManagerOutput += m_networkManager.readAllStandardOutput(); });
    m_networkManager.start(
        QStringLiteral("/usr/bin/python3"),
        {qEnvironmentVariable("TAMLO_SOURCE_DIR") + QStringLiteral("/tests/support/fake_networkmanager.py"),
         m_systemBus.address()});
    // Waits for "ready", then writes the condition and waits for "changed"; both words are
    // searched anywhere in all output so far.
    if (!spinUntil([this] { return m_networkManagerOutput.contains("ready"); }))
        return QStringLiteral("fake_networkmanager.py did not start: ") +
               QString::fromLocal8Bit(m_networkManager.readAllStandardError()).trimmed();
    m_networkManager.write(condition.toUtf8() + '\n');
    if (!spinUntil([this] { return m_networkManagerOutput.contains("changed"); }))
        return QStringLiteral("the network service did not take ") + condition;
    return std::nullopt;
}

AtSpiClient *ProgramDesktop::accessibility(const QString &application)
{
    // A helper that does not come up is started once more.
    for (int attempt = 0; attempt < 2 && !m_accessibility; ++attempt) {
        // A fresh client for each try, built with toolEnvironment so it reaches the private
        // session bus; a second failure is appended to the first in m_lastError, and a success is
        // kept so later calls return the same pointer.
        auto client = std::make_unique<AtSpiClient>(toolEnvironment(), application);
        if (const std::optional<QString> problem = client->start())
            m_lastError = attempt == 0 ? *problem : m_lastError + QStringLiteral("; started again: ") + *problem;
        else
            m_accessibility = std::move(client);
    }
    // Null when both tries failed; the next call then tries twice more.
    return m_accessibility.get();
}

// ---------------------------------------------------------------------------------

QProcessEnvironment ProgramDesktopTest::localModeEnvironment()
{
    // A missing file is recorded as a test failure, yet the bundle is still written, from an empty
    // object.
    QFile built(qEnvironmentVariable("TAMLO_BUILD_DIR") + QStringLiteral("/share/tamlo/Info.json"));
    EXPECT_TRUE(built.open(QIODevice::ReadOnly)) << built.fileName().toStdString();
    QJsonObject info = QJsonDocument::fromJson(built.readAll()).object();
    info.remove(QStringLiteral("SUPABASE_URL"));
    info.remove(QStringLiteral("SUPABASE_ANON_KEY"));
    info.insert(QStringLiteral("EXTENSION_STORE_URL"), QStringLiteral("http://127.0.0.1:9/extension"));
    // The bundle lives in the desktop's home, so it goes with the temporary folder;
    // TAMLO_BUNDLE_DIR is added after programEnvironment removed any inherited one.
    writeBundle(desktop.home() + QStringLiteral("/bundle"), info);
    QProcessEnvironment environment = desktop.programEnvironment();
    environment.insert(QStringLiteral("TAMLO_BUNDLE_DIR"), desktop.home() + QStringLiteral("/bundle"));
    return environment;
}

std::optional<AccessibleNode> ProgramDesktopTest::focusedNode()
{
    AccessibleQuery query;
    query.showing = true;
    query.focused = true;
    // Only a node that is both showing and focused matches; nothing when the reader sees none.
    return reader->findFirst(query);
}

void ProgramDesktopTest::SetUp()
{
    // Checked in order: the built program, then the desktop, then the AT-SPI client; each failure
    // ends SetUp through desktopMissing and leaves reader null.
    if (!QFileInfo::exists(programPath()))
        return desktopMissing(QStringLiteral("the program is not built: ") + programPath());
    if (const std::optional<QString> problem = desktop.start())
        return desktopMissing(*problem);
    reader = desktop.accessibility();
    if (!reader)
        return desktopMissing(desktop.lastError());
}

// ---------------------------------------------------------------------------------

RunningProgram::RunningProgram(const QProcessEnvironment &environment, const QStringList &arguments)
{
    // Both streams go into one buffer in the order the event loop delivers them, so waitFor sees
    // standard error too.
    m_process.setProcessEnvironment(environment);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_output += m_process.readAllStandardError(); });
    m_process.start(programPath(), arguments);
}

RunningProgram::~RunningProgram()
{
    // Killed rather than signalled, then given up to 5 s to be reaped.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool RunningProgram::started()
{
    return m_process.waitForStarted(10000);
}

bool RunningProgram::waitFor(const QString &text, int timeoutMs)
{
    // Stops waiting early when the program ends; the second contains check makes the answer false
    // then, unless the text had already arrived.
    return spinUntil([&] { return output().contains(text) || m_process.state() == QProcess::NotRunning; }, timeoutMs) &&
           output().contains(text);
}

int RunningProgram::stop(int signal, int timeoutMs)
{
    ::kill(pid_t(m_process.processId()), signal);
    // The signal goes to the pid directly because QProcess itself sends only its terminate and
    // kill signals; the answer is waitForExit's.
    return waitForExit(timeoutMs);
}

int RunningProgram::waitForExit(int timeoutMs)
{
    // -1 when the program still runs at timeoutMs.
    if (!spinUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return -1;
    // Output still unread when the process ended is drained here, so output() is complete after
    // the exit.
    m_output += m_process.readAllStandardOutput();
    m_output += m_process.readAllStandardError();
    // A crash also gives -1, because exitCode then holds the signal's number.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString RunningProgram::state() const
{
    if (m_process.state() == QProcess::NotRunning) {
        // After a crash QProcess keeps the signal's number as the exit code.
        return m_process.exitStatus() == QProcess::NormalExit
                   ? QStringLiteral("the program ended with code %1").arg(m_process.exitCode())
                   : QStringLiteral("the program ended by signal %1").arg(m_process.exitCode());
    }
    QString text = QStringLiteral("the program still runs as %1").arg(m_process.processId());
    // Without gdb only the pid is reported.
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        return text;
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-p"), QString::number(m_process.processId()), QStringLiteral("-batch"),
               QStringLiteral("-ex"), QStringLiteral("thread apply all bt 20")});
    if (!gdb.waitForFinished(30000))
        gdb.kill();
    return text + QStringLiteral("; its threads:\n") + QString::fromLocal8Bit(gdb.readAllStandardOutput());
}

qint64 RunningProgram::residentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    // 0 when the process is gone or never started, because its /proc entry cannot be opened.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A status line reads like "VmRSS:     12345 kB"; after the six-character label it is trimmed
    // and split at spaces, so the first word, 12345, is returned.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace tamlo::test
