#pragma once

#include "AtSpiClient.h"
#include "PrivateBus.h"
#include "ScopedTimeZone.h"
#include "X11TestSession.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tamlo::test {

// The path of the built program (TAMLO_BUILD_DIR/bin/tamlo).
QString programPath();

// The port on which the programs a test starts serve the browser extension: one free
// port for each test process, below the range the system hands out for outgoing
// connections, so that tests run side by side without meeting on one port. Every
// program started on a ProgramDesktop or an integration fixture's home gets it.
quint16 extensionPort();
// "ws://127.0.0.1:<extensionPort()>".
QUrl extensionUrl();
// Gives the programs whose settings live under configHome ($XDG_CONFIG_HOME) the
// extensionPort(), through the program's port setting in Tamlo/Tamlo.conf.
void giveExtensionPort(const QString &configHome);

// Whether a desktop that cannot start fails the test instead of skipping it:
// scripts/test, which installs every tool first, sets TAMLO_REQUIRE_DESKTOP=1.
bool desktopRequired();
// Ends a test (or its SetUp) whose desktop, or a part of it, cannot start: a failure
// saying why under scripts/test, otherwise a skip saying why. Use it as
// `return desktopMissing(why);`.
void desktopMissing(const QString &why);

// A private desktop on which the real program runs end to end, as a person's would:
// an Xvfb display with openbox and a tray (trayer, XEmbed), a private D-Bus session
// with an unlocked keyring and the AT-SPI bus, and temporary HOME and XDG folders.
// Nothing is shared with the machine's own desktop, bus or keyring; everything ends
// with the object.
class ProgramDesktop
{
public:
    struct Options
    {
        bool tray = true;          // trayer on the top edge, right-aligned
        bool accessibility = true; // the AT-SPI bus in the session
    };

    ProgramDesktop();
    ~ProgramDesktop();

    // Starts it all; a part that does not come up (a loaded machine) is started once
    // more. Nothing on success; otherwise why not, for desktopMissing.
    std::optional<QString> start(Options options);
    std::optional<QString> start() { return start(Options{}); }

    X11TestSession &x11() { return m_x11; }
    QString home() const { return m_home.path(); }
    QString busAddress() const { return m_busAddress; }

    // The program's environment: the display, the session bus, the private folders,
    // no system bus, the xcb platform, Qt's accessibility switched on and Berlin's
    // time zone.
    QProcessEnvironment programEnvironment() const;
    // The environment of tools that talk to the desktop (DISPLAY and the session bus).
    QProcessEnvironment toolEnvironment() const;

    // An installed application ("<id>.desktop" in the private data folder) whose
    // windows are xmessage windows of class id.
    void addApplication(const QString &id, const QString &name);
    // Opens an xmessage window of that class and waits until it is mapped.
    bool openWindow(const QString &className);
    // Brings the window of that class to the front.
    bool activate(const QString &className);

    // The screen rectangle of the icon that the program (X class instance, "tamlo")
    // put in the tray; nothing until it is embedded.
    std::optional<QRect> trayIcon(const QString &className = QStringLiteral("tamlo"), int timeoutMs = 15000) const;
    // Clicks the program's tray icon with the pointer (button 1 or 3).
    bool clickTrayIcon(int button = 1, const QString &className = QStringLiteral("tamlo"));
    // Presses a key on the focused window ("Escape").
    bool pressKey(const QString &key);

    // A private system bus with a logind stand-in (tests/support/fake_logind.py) for
    // the program started afterwards; without it the program has no system bus.
    // Nothing on success; otherwise why not.
    std::optional<QString> startLogind();
    // Makes the stand-in announce "shutdown" (PrepareForShutdown), "sleep" or "wake".
    bool sendLogind(const QString &command);
    // A NetworkManager stand-in (tests/support/fake_networkmanager.py) on that system
    // bus, after startLogind, reporting condition ("online", "portal", "local" or
    // "offline"). Nothing on success; otherwise why not.
    std::optional<QString> startNetworkManager(const QString &condition);

    // A screen reader's view of the program (its accessible name is "Tamlo"), started
    // on first use; null when the AT-SPI helper could not start (see lastError).
    AtSpiClient *accessibility(const QString &application = QStringLiteral("Tamlo"));
    QString lastError() const { return m_lastError; }

private:
    std::optional<QString> startTray();
    std::optional<QString> startSession(bool accessibility);
    void endSession();

    X11TestSession m_x11;
    QProcess m_session; // scripts/keyring-session: the bus, the keyring, the AT-SPI bus
    PrivateBus m_systemBus;
    QProcess m_networkManager;
    QByteArray m_networkManagerOutput;
    QTemporaryDir m_home;
    QString m_busAddress;
    std::unique_ptr<AtSpiClient> m_accessibility;
    QString m_lastError;
};

// The fixture of end-to-end view tests: the built program, the desktop with its
// tray and a screen reader (reader); when one of them cannot start, each test ends
// through desktopMissing. Derived fixtures add what their tests need in SetUp, after
// `if (IsSkipped() || HasFatalFailure()) return;`.
class ProgramDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // The program's environment with the built bundle less its backend address (the
    // local mode, whatever backend this build names) and a store page for the
    // extension that nothing serves.
    QProcessEnvironment localModeEnvironment();
    // The node that has the keyboard focus, if the reader sees one.
    std::optional<AccessibleNode> focusedNode();

    // The program gets the same zone (programEnvironment): the tests' local days and
    // hours are its own.
    ScopedTimeZone berlin;
    ProgramDesktop desktop;
    AtSpiClient *reader = nullptr;
};

// A query for a node that is on screen.
inline AccessibleQuery showing(const QString &role, const QString &name)
{
    return {role, name, {}, true};
}

// A query for a node on screen in the tray's popover (the main window may show a
// page tab of the same name).
inline AccessibleQuery inPopover(const QString &role, const QString &name)
{
    return {role, name, {}, true, {}, QStringLiteral("Tamlo popover")};
}

inline constexpr int kStartTimeoutMs = 60000;

// A running program whose output the test reads as it comes; killed with the object.
class RunningProgram
{
public:
    explicit RunningProgram(const QProcessEnvironment &environment, const QStringList &arguments = {});
    ~RunningProgram();

    bool started();
    QString output() const { return QString::fromUtf8(m_output); }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Waits until its output contains text (false when it ended or the time ran out).
    bool waitFor(const QString &text, int timeoutMs = kStartTimeoutMs);
    // Sends a signal and waits for the program to end; its exit code, or -1.
    int stop(int signal, int timeoutMs = kStartTimeoutMs);
    int waitForExit(int timeoutMs = kStartTimeoutMs);
    // Resident memory in KiB; 0 when it cannot be read.
    qint64 residentKiB() const;
    // For a failure message: how the program ended, or where each of its threads is
    // while it still runs (when gdb is installed).
    QString state() const;

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace tamlo::test
