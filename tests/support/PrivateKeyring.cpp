/*
 * Starts the keyring session script once per process through posix_spawn, reads the bus address it
 * prints and sets it as this process's DBUS_SESSION_BUS_ADDRESS, which address() reads back. start
 * keeps the answer of its first call in a function-local static, so later calls return that answer
 * without starting anything. lock and unlock run a Python helper against that address.
 */
#include "PrivateKeyring.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

namespace tamlo::test::PrivateKeyring {

namespace {

std::optional<QString> startSession()
{
    const QByteArray script = qgetenv("TAMLO_SOURCE_DIR") + "/scripts/keyring-session";
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps these pipe ends out of other children; the dup2 actions below give the
    // script its own copies as standard input and output.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        return QStringLiteral("cannot make pipes");
    // No display: no prompt of the keyring may appear on the desktop running the tests.
    std::vector<char *> environment;
    // Copies environ by pointer, leaving out DISPLAY and WAYLAND_DISPLAY; the nullptr pushed next
    // ends the list, as posix_spawn requires.
    for (char **variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0 && std::strncmp(*variable, "WAYLAND_DISPLAY=", 16) != 0)
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    char *argv[] = {const_cast<char *>(script.constData()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, hence
    // qt_error_string(spawned).
    const int spawned = posix_spawn(&pid, script.constData(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (spawned != 0)
        return QStringLiteral("cannot run %1: %2").arg(QString::fromLocal8Bit(script), qt_error_string(spawned));
    // toChild[1] stays open until the process exits.

    QByteArray line;
    // Reads one byte at a time up to the first newline, so nothing past the address line is
    // consumed; each byte gets its own 30 s poll, and a read that returns no byte means the script
    // closed its output.
    for (;;) {
        pollfd fd{fromChild[0], POLLIN, 0};
        if (::poll(&fd, 1, 30000) <= 0)
            return QStringLiteral("keyring-session did not answer within 30 s");
        char c = 0;
        if (::read(fromChild[0], &c, 1) != 1)
            return QStringLiteral("keyring-session ended without a bus (see its message above)");
        if (c == '\n')
            break;
        line.append(c);
    }
    ::close(fromChild[0]);
    const QByteArray prefix = "DBUS_SESSION_BUS_ADDRESS=";
    if (!line.startsWith(prefix))
        return QStringLiteral("unexpected output of keyring-session: ") + QString::fromUtf8(line);
    // Set in this process's environment, so children started later inherit it and address()
    // returns it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", line.mid(prefix.size()));
    return std::nullopt;
}

bool setLocked(const char *action)
{
    QProcess helper;
    helper.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("TAMLO_SOURCE_DIR") + QStringLiteral("/tests/support/keyring_lock.py"),
                  QString::fromLatin1(action), address()});
    // Also false when the helper cannot start or runs past 30 s.
    return helper.waitForFinished(30000) && helper.exitCode() == 0;
}

} // namespace

std::optional<QString> start()
{
    // Initialised on the first call only; a failure is kept as well, so a failed start is never
    // tried again.
    static const std::optional<QString> refused = startSession();
    return refused;
}

QString address()
{
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
}

bool lock()
{
    return setLocked("lock");
}

bool unlock()
{
    return setLocked("unlock");
}

} // namespace tamlo::test::PrivateKeyring
