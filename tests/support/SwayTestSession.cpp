/*
 * Runs a private headless Sway with XWayland for a test, under runuser as kCompositorUser when the
 * test process is root. start checks the tools, makes a folder tree unique to this object, writes
 * a configuration that forces XWayland and records its display, launches the compositor with a
 * cleared environment, then polls until the Wayland socket, the IPC socket and the X display are
 * all known. Every later call runs swaymsg against the saved IPC socket, either sending a command
 * or reading get_tree and searching it with findNode. The destructor asks Sway to exit, kills
 * leftovers naming this session's configuration, and removes the folder tree.
 */
#include "SwayTestSession.h"

#include "AsyncWait.h"
#include "X11TestSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <functional>
#include <pwd.h>
#include <unistd.h>

namespace tamlo::test {

namespace {

// The user a root test runs the compositor as.
constexpr const char *kCompositorUser = "nobody";

// The first node of the tree (windows included, floating or tiled) that matches.
std::optional<QJsonObject> findNode(const QJsonObject &node, const std::function<bool(const QJsonObject &)> &matches)
{
    // Depth first: the node itself, then its tiled children, then its floating ones; the first
    // match in that order wins.
    if (matches(node))
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1StringView(children)).toArray()) {
            if (std::optional<QJsonObject> found = findNode(child.toObject(), matches))
                return found;
        }
    }
    return std::nullopt;
}

QString identityOf(const QJsonObject &node)
{
    // Wayland windows carry an app_id; X11 windows have none and are named by
    // window_properties.class.
    const QString appId = node.value("app_id").toString();
    return !appId.isEmpty() ? appId : node.value("window_properties").toObject().value("class").toString();
}

bool hasIdentity(const QJsonObject &node, const QString &key, const QString &value)
{
    // "class" is looked up under window_properties; any other key, such as "app_id", is a
    // top-level field of the node.
    if (key == u"class")
        return node.value("window_properties").toObject().value("class").toString() == value;
    return node.value(key).toString() == value;
}

} // namespace

SwayTestSession::SwayTestSession() = default;

SwayTestSession::~SwayTestSession()
{
    // Asked to exit, Sway ends with its XWayland and its clients. Started through
    // runuser it can outlive the process this session started, and so can a process
    // it forked for a command that had not yet run it (named and called as Sway
    // itself): every process left that runs this session's configuration gets a
    // SIGKILL.
    if (m_compositor) {
        // Only a running compositor is asked to exit, and it gets up to ten seconds.
        if (m_compositor->state() != QProcess::NotRunning) {
            command(QStringLiteral("exit"));
            m_compositor->waitForFinished(10000);
        }
        endProcess(*m_compositor);
        // The configuration path is unique to this session, so a command line containing it marks
        // one of its processes.
        const QByteArray config = QFile::encodeName(m_root + QStringLiteral("/config"));
        const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &process : processes) {
            bool number = false;
            // Non-numeric /proc entries fail the conversion, and vanished processes fail the open;
            // both are skipped.
            const qint64 pid = process.toLongLong(&number);
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process));
            if (number && pid > 0 && commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(config))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    // m_root stays empty when start returned before choosing the folders.
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

bool SwayTestSession::asOtherUser() const
{
    // The effective user decides: root runs the compositor as another user.
    return geteuid() == 0;
}

std::optional<QString> SwayTestSession::start()
{
    // The first tool missing from PATH is named in the returned reason.
    for (const char *tool : {"sway", "swaymsg", "Xwayland", "foot"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool) + QStringLiteral(" is not installed (scripts/setup installs it)");
    }
    // These are the test's own ids unless root, when they become the compositor user's ids for
    // chown.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (asOtherUser()) {
        if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            return QStringLiteral("runuser is not installed: Sway cannot run as root");
        const passwd *user = getpwnam(kCompositorUser);
        if (!user)
            return QStringLiteral("there is no user \"nobody\" to run Sway as (it refuses to run as root)");
        uid = user->pw_uid;
        gid = user->pw_gid;
    }

    // The folders: a root the compositor's user can enter, a private runtime folder
    // and a home of its own.
    m_root = QDir::tempPath() + QStringLiteral("/tamlo-sway-") + QString::number(QCoreApplication::applicationPid()) +
             u'-' + QString::number(quintptr(this), 16);
    // As XDG_RUNTIME_DIR, this folder receives the compositor's sockets.
    m_runtime = m_root + QStringLiteral("/run");
    m_home = m_root + QStringLiteral("/home");
    if (!QDir().mkpath(m_runtime) || !QDir().mkpath(m_home))
        return QStringLiteral("could not make the compositor's folders in ") + QDir::tempPath();
    // The root is 0755 so the compositor's user can pass through to its folders and read the
    // configuration; the runtime folder is 0700.
    QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = m_root + QStringLiteral("/config");
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("could not write the compositor's configuration");
        // XWayland from the start; the display number is written where the test reads it.
        file.write("xwayland force\n"
                   "exec sh -c 'echo \"$DISPLAY\" > \"$HOME/x-display.tmp\" && mv \"$HOME/x-display.tmp\" "
                   "\"$HOME/x-display\"'\n");
    }
    // The configuration stays owned by the test user but is readable by all (0644), since the
    // compositor's user must read it.
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    if (asOtherUser()) {
        // Only the runtime folder and the home are handed over; the root and the configuration
        // stay with the test user.
        if (chown(QFile::encodeName(m_runtime).constData(), uid, gid) != 0 ||
            chown(QFile::encodeName(m_home).constData(), uid, gid) != 0)
            return QStringLiteral("could not hand the compositor's folders to \"nobody\"");
    }

    // After env -i only these variables reach Sway: one headless output, no input devices and the
    // pixman software renderer.
    QStringList environment = {
        QStringLiteral("HOME=") + m_home,
        QStringLiteral("XDG_RUNTIME_DIR=") + m_runtime,
        QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
        QStringLiteral("WLR_BACKENDS=headless"),
        QStringLiteral("WLR_HEADLESS_OUTPUTS=1"),
        QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"),
        QStringLiteral("WLR_RENDERER=pixman"),
        QStringLiteral("LANG=C.UTF-8"),
    };
    QStringList arguments;
    QString program;
    if (asOtherUser()) {
        program = QStringLiteral("runuser");
        arguments << QStringLiteral("-u") << QString::fromLatin1(kCompositorUser) << QStringLiteral("--");
    } else {
        program = QStringLiteral("env");
    }
    // Example, as root: runuser -u nobody -- env -i HOME=… sway -c <root>/config; otherwise the
    // program is env and its arguments begin at -i.
    arguments << QStringLiteral("env") << QStringLiteral("-i") << environment << QStringLiteral("sway")
              << QStringLiteral("-c") << config;
    // With env as the program, the leading "env" argument would be a duplicate, so it is dropped.
    if (program == u"env")
        arguments.removeFirst();
    m_compositor = std::make_unique<QProcess>();
    // Both streams go to sway.log, whose tail is quoted in failure reasons.
    m_compositor->setStandardOutputFile(m_root + QStringLiteral("/sway.log"));
    m_compositor->setStandardErrorFile(m_root + QStringLiteral("/sway.log"));
    m_compositor->start(program, arguments);
    // This only shows that the launcher (runuser or env) started.
    if (!m_compositor->waitForStarted(10000))
        return QStringLiteral("Sway did not start");

    const auto log = [this] {
        QFile file(m_root + QStringLiteral("/sway.log"));
        // The last 2000 bytes of the log, or nothing if it cannot be read.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(2000)) : QString();
    };
    QDeadlineTimer deadline(30000);
    // Polls every 100 ms for up to 30 seconds and stops early if the process ends.
    while (!deadline.hasExpired() && m_compositor->state() == QProcess::Running) {
        const QStringList sockets = QDir(m_runtime).entryList({QStringLiteral("wayland-*")}, QDir::System);
        const QStringList ipc = QDir(m_runtime).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        // A socket and its ".lock" file both match the pattern; lock files are skipped and the
        // last other name wins.
        for (const QString &socket : sockets) {
            if (!socket.endsWith(QLatin1StringView(".lock")))
                m_waylandDisplay = m_runtime + u'/' + socket;
        }
        if (!ipc.isEmpty())
            m_ipcSocket = m_runtime + u'/' + ipc.constFirst();
        // The configuration writes this file through a temporary and a rename, so it is never read
        // half-written; trimming drops echo's newline.
        QFile display(m_home + QStringLiteral("/x-display"));
        if (!m_waylandDisplay.isEmpty() && !m_ipcSocket.isEmpty() && display.open(QIODevice::ReadOnly)) {
            m_xDisplay = QString::fromUtf8(display.readAll()).trimmed();
            if (!m_xDisplay.isEmpty())
                break;
        }
        QThread::msleep(100);
    }
    // The sockets are checked before the X display, so the reason names the first stage that
    // failed.
    if (m_waylandDisplay.isEmpty() || m_ipcSocket.isEmpty())
        return QStringLiteral("Sway did not open its socket: ") + log();
    if (m_xDisplay.isEmpty())
        return QStringLiteral("Sway started no XWayland: ") + log();
    return std::nullopt;
}

bool SwayTestSession::command(const QString &text, QString *output) const
{
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_ipcSocket, text});
    // On a 15-second timeout, false is returned and output is left unchanged.
    if (!swaymsg.waitForFinished(15000))
        return false;
    if (output)
        *output = QString::fromUtf8(swaymsg.readAllStandardOutput());
    // Success needs a normal exit with code 0.
    return swaymsg.exitStatus() == QProcess::NormalExit && swaymsg.exitCode() == 0;
}

bool SwayTestSession::exec(const QString &commandLine) const
{
    return command(QStringLiteral("exec ") + commandLine);
}

bool SwayTestSession::waitForWindow(const QString &key, const QString &value, int timeoutMs) const
{
    // Each poll runs a fresh get_tree; a poll that times out counts as not found yet.
    return spinUntil(
        [&] {
            QProcess swaymsg;
            swaymsg.start(QStringLiteral("swaymsg"),
                          {QStringLiteral("-s"), m_ipcSocket, QStringLiteral("-t"), QStringLiteral("get_tree")});
            if (!swaymsg.waitForFinished(15000))
                return false;
            const QJsonObject tree = QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object();
            return findNode(tree, [&](const QJsonObject &node) { return hasIdentity(node, key, value); }).has_value();
        },
        timeoutMs);
}

bool SwayTestSession::focus(const QString &key, const QString &value, int timeoutMs) const
{
    // Example: key "app_id", value "foot" gives [app_id="foot"] focus.
    const QString criterion = u'[' + key + QStringLiteral("=\"") + value + QStringLiteral("\"] focus");
    if (!command(criterion))
        return false;
    return spinUntil(
        [&] {
            // Only the value is compared, with the app_id or class of the focused window, so
            // either criterion works.
            const QString identity = focusedIdentity();
            return identity == value;
        },
        timeoutMs);
}

QString SwayTestSession::focusedIdentity() const
{
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"),
                  {QStringLiteral("-s"), m_ipcSocket, QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!swaymsg.waitForFinished(15000))
        return {};
    const QJsonObject tree = QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object();
    const std::optional<QJsonObject> focused =
        findNode(tree, [](const QJsonObject &node) { return node.value("focused").toBool(); });
    return focused ? identityOf(*focused) : QString();
}

bool SwayTestSession::nudgePointer() const
{
    // The sign flips on each call, with the same step on both axes: the first call moves by -3 -3,
    // the next by 3 3, so the pointer goes back and forth rather than drifting.
    m_direction = -m_direction;
    return command(QStringLiteral("seat - cursor move %1 %1").arg(m_direction * 3));
}

} // namespace tamlo::test
