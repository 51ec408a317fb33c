/*
 * Runs a headless X desktop for tests. start launches Xvfb and reads the display number it prints;
 * when asked, it then starts openbox and waits until openbox has published its work area on the
 * root window. environment() gives every child process DISPLAY for this server and no
 * WAYLAND_DISPLAY, so clients and tools such as xdotool all use it. The session owns its clients,
 * window manager and server. The destructor ends them in that order and then removes the openbox
 * home folder.
 */
#include "X11TestSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace tamlo::test {

void endProcess(QProcess &process)
{
    // A process that never started or has already exited needs nothing.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Terminate first, and kill only if the process is still alive after 3 s. The wait after kill
    // bounds the destructor's time as well.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

X11TestSession::X11TestSession() = default;

X11TestSession::~X11TestSession()
{
    // Clients end first, newest first, while the display they use is still running.
    for (auto it = m_clients.rbegin(); it != m_clients.rend(); ++it)
        endProcess(**it);
    if (m_windowManager)
        endProcess(*m_windowManager);
    if (m_server)
        endProcess(*m_server);
    if (!m_home.isEmpty())
        QDir(m_home).removeRecursively();
}

std::optional<QString> X11TestSession::start(bool windowManager)
{
    // A missing executable becomes a reason for GTEST_SKIP rather than a failed start.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("Xvfb is not installed (scripts/setup installs it)");
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1 makes Xvfb choose a free display and write its number on standard output once
    // it is ready. -nolisten tcp keeps it off the network.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1280x800x24")});
    if (!m_server->waitForStarted(10000))
        return QStringLiteral("Xvfb did not start");
    QDeadlineTimer deadline(kWindowManagerStartMs);
    // Reads in 200 ms steps until a whole line is there, the deadline passes, or Xvfb exits.
    while (!m_server->canReadLine() && !deadline.hasExpired() && m_server->state() == QProcess::Running)
        m_server->waitForReadyRead(200);
    // A line such as "99\n" trims to "99", and the display becomes ":99".
    const QString number = QString::fromUtf8(m_server->readLine()).trimmed();
    // An empty number means no line came before the deadline or Xvfb ended. Its standard error is
    // appended as the reason.
    if (number.isEmpty())
        return QStringLiteral("Xvfb did not announce its display: ") +
               QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed();
    m_display = QStringLiteral(":") + number;
    if (!windowManager)
        return std::nullopt;

    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return QStringLiteral("openbox is not installed (scripts/setup installs it)");
    // The process id and display number make the folder distinct, so separate runs of the suite do
    // not share openbox configuration.
    m_home = QDir::tempPath() + QStringLiteral("/tamlo-x11-") + QString::number(QCoreApplication::applicationPid()) +
             u'-' + number;
    QDir().mkpath(m_home);
    // A window manager that does not come up on a loaded machine is started once more
    // before the desktop counts as failed.
    if (const std::optional<QString> problem = startWindowManager()) {
        if (const std::optional<QString> again = startWindowManager())
            return *problem + QStringLiteral("; started again: ") + *again;
    }
    return std::nullopt;
}

std::optional<QString> X11TestSession::startWindowManager()
{
    // On a retry, the earlier openbox is ended before the next one starts.
    if (m_windowManager)
        endProcess(*m_windowManager);
    // Every change of the root window's properties is a line of xprop -spy, the
    // present ones first: the window manager is ready once it has published its work
    // area (openbox announces itself earlier, and a window mapped between the two is
    // not managed).
    QProcess properties;
    // xprop needs the session's DISPLAY too. It is running before openbox starts, so openbox's
    // work area shows up as a change it reports.
    properties.setProcessEnvironment(environment());
    properties.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy")});
    if (!properties.waitForStarted(10000))
        return QStringLiteral("xprop did not start");

    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
    // HOME and XDG_CONFIG_HOME point into the private folder, and the caller's session bus address
    // is kept out of openbox's environment.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // Every failure path ends xprop before returning. m_windowManager stays in place for the
    // destructor or the next attempt to end.
    const auto fail = [&](const QString &why) {
        endProcess(properties);
        return std::optional<QString>(why);
    };
    if (!m_windowManager->waitForStarted(10000))
        return fail(QStringLiteral("openbox did not start"));

    QByteArray seen;
    QDeadlineTimer ready(kWindowManagerStartMs);
    while (!ready.hasExpired()) {
        // Each wait lasts at most one second, so the checks on openbox and xprop below run at
        // least that often.
        properties.waitForReadyRead(int(std::min<qint64>(ready.remainingTime(), 1000)));
        seen += properties.readAllStandardOutput();
        // The name must open the output or follow a newline. Each reported change starts a line,
        // so a match inside another line's value does not count.
        if (seen.startsWith("_NET_WORKAREA(") || seen.contains("\n_NET_WORKAREA(")) {
            endProcess(properties);
            return std::nullopt;
        }
        // Waiting a moment on the process is what notices that it ended.
        if (m_windowManager->waitForFinished(0) || m_windowManager->state() != QProcess::Running)
            return fail(QStringLiteral("openbox ended at start"));
        // Once xprop has gone, the work area can no longer be seen. Its standard error becomes the
        // reason.
        if (properties.state() != QProcess::Running)
            return fail(QStringLiteral("xprop -spy ended: ") +
                        QString::fromLocal8Bit(properties.readAllStandardError()).trimmed());
    }
    // With kWindowManagerStartMs at 90000, the message reads "within 90 s".
    return fail(QStringLiteral("openbox did not publish its work area within %1 s").arg(kWindowManagerStartMs / 1000));
}

QProcessEnvironment X11TestSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

QProcess *X11TestSession::startClient(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    // On failure the unique_ptr drops the process here and the caller gets null.
    if (!process->waitForStarted(10000))
        return nullptr;
    // The vector holds unique_ptrs, so the returned pointer stays valid as more clients are added,
    // until the session is destroyed.
    m_clients.push_back(std::move(process));
    return m_clients.back().get();
}

bool X11TestSession::run(const QString &program, const QStringList &arguments, QString *output, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    // A tool still running at the timeout is killed and counts as failed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Only a normal exit with code 0 is success. Output is filled whenever the tool finished, even
    // when it then returns false.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList X11TestSession::waitForWindows(const QStringList &criteria, int timeoutMs) const
{
    // xdotool waits for the window itself (--sync) and answers once it is mapped. Its
    // search ends with an X error when any other window goes while it walks the tree
    // (a popup the program just closed); it is asked again until the time is up.
    QDeadlineTimer deadline(timeoutMs);
    do {
        QString output;
        if (run(QStringLiteral("xdotool"),
                QStringList{QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible")} +
                    criteria,
                &output, int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            QStringList ids;
            // xdotool prints one decimal id per line. Empty lines, such as the final newline, are
            // dropped.
            for (const QString &id : output.split(u'\n', Qt::SkipEmptyParts))
                ids << id.trimmed();
            return ids;
        }
        // A short pause before searching again, so a failing search does not spin.
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return {};
}

QString X11TestSession::waitForWindow(const QString &className, int timeoutMs) const
{
    // The anchors make the pattern match the whole instance name: "Tamlo" does not match
    // "TamloHelper". value(0) gives the first id, or an empty string when the list is empty.
    return waitForWindows({QStringLiteral("--classname"), QStringLiteral("^") + className + u'$'}, timeoutMs).value(0);
}

} // namespace tamlo::test
