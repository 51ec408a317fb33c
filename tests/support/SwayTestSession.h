#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tamlo::test {

// A private headless Sway (a wlroots compositor) for a test: no screen, no input
// devices, software rendering, XWayland beside it, in a runtime folder of its own.
// Sway refuses to run as root, so a root test runs it as the unprivileged user
// "nobody" (runuser). Clients are started by the compositor (swaymsg exec) and
// focused with swaymsg; everything ends with the object.
class SwayTestSession
{
public:
    SwayTestSession();
    ~SwayTestSession();
    SwayTestSession(const SwayTestSession &) = delete;
    SwayTestSession &operator=(const SwayTestSession &) = delete;

    // Starts the compositor and XWayland. Nothing on success; otherwise why not,
    // for GTEST_SKIP.
    std::optional<QString> start();

    // The compositor's socket (an absolute path, as WAYLAND_DISPLAY may be).
    QString waylandDisplay() const { return m_waylandDisplay; }
    // XWayland's display (":N").
    QString xDisplay() const { return m_xDisplay; }
    // The folder clients may use as their home: readable by the compositor's user.
    QString home() const { return m_home; }

    // A command for the compositor: "exec foot", "[app_id=\"a\"] focus",
    // "seat - cursor move 1 1". False when it did not succeed.
    bool command(const QString &text, QString *output = nullptr) const;
    // Starts a client through the compositor (as its user, with its environment).
    bool exec(const QString &commandLine) const;
    // Waits until a window matching a criterion of the compositor's tree
    // ("app_id", "class") is mapped.
    bool waitForWindow(const QString &key, const QString &value, int timeoutMs = 20000) const;
    // Focuses the window matching the criterion; true once it has the focus.
    bool focus(const QString &key, const QString &value, int timeoutMs = 10000) const;
    // The application id of the focused window, or its class for an X11 window.
    QString focusedIdentity() const;
    // Moves the pointer a little, as a person at work would.
    bool nudgePointer() const;

private:
    bool asOtherUser() const;

    std::unique_ptr<QProcess> m_compositor;
    QString m_root;
    QString m_runtime;
    QString m_home;
    QString m_waylandDisplay;
    QString m_ipcSocket;
    QString m_xDisplay;
    mutable int m_direction = 1;
};

} // namespace tamlo::test
