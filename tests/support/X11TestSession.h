#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tamlo::test {

// Ends a helper process: terminate, then kill when it does not go within 3 s.
void endProcess(QProcess &process);

// A private X11 desktop for a test: an Xvfb display and, when asked, the openbox
// window manager on it, plus the X clients the test starts. Everything ends with
// the session. Nothing is shared with the person's own display.
class X11TestSession
{
public:
    X11TestSession();
    ~X11TestSession();

    // Starts the display (and the window manager). Nothing on success; otherwise why
    // it could not, for GTEST_SKIP.
    std::optional<QString> start(bool windowManager = true);

    QString display() const { return m_display; }
    // The system environment with DISPLAY pointing at this session.
    QProcessEnvironment environment() const;

    // Starts an X client that lives until the session ends; null when it did not start.
    QProcess *startClient(const QString &program, const QStringList &arguments);

    // Runs a tool on the display (xdotool, xprop) and waits for it. False when it did
    // not run or did not succeed; its standard output goes to output.
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr,
             int timeoutMs = 15000) const;

    // Waits until a mapped window matches xdotool's search criteria ("--name",
    // "^Tamlo$"), and returns the ids of those that do, in decimal; empty when none
    // appeared.
    QStringList waitForWindows(const QStringList &criteria, int timeoutMs = 15000) const;

    // Waits until a window whose WM_CLASS instance is name is mapped, and returns its
    // id in decimal; empty when none appeared.
    QString waitForWindow(const QString &className, int timeoutMs = 60000) const;

    // How long the display and the window manager may take to come up: long, as a
    // loaded machine starts them slowly; only a desktop that is broken waits it out.
    static constexpr int kWindowManagerStartMs = 90000;

private:
    // (Re)starts openbox and waits until it manages windows. Nothing on success.
    std::optional<QString> startWindowManager();

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    QString m_display;
    QString m_home;
};

} // namespace tamlo::test
