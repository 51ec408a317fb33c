// The program on a Wayland desktop, end to end: a private headless Sway with
// XWayland, the program a native Wayland client of it, a native terminal (foot) and
// an X11 window (xmessage on XWayland) in front in turn, focus moved with swaymsg
// and the pointer with Sway's seat commands.
#include "IntegrationFixture.h"
#include "SwayTestSession.h"

#include "engine/FocusSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class WaylandDesktopTest : public IntegrationTest
{
protected:
    void SetUp() override
    {
        IntegrationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const std::optional<QString> problem = sway.start())
            return desktopMissing(*problem);
        // The X11 window's application, known by the class XWayland reports.
        const QString path = home.path() + "/data/applications/gamma.desktop";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Gamma Mail\nExec=xmessage\nStartupWMClass=Xmessage\n");
    }

    // The program on the compositor: a native Wayland client, XWayland beside it.
    QProcessEnvironment waylandEnvironment() const
    {
        QProcessEnvironment environment = this->environment();
        environment.insert("WAYLAND_DISPLAY", sway.waylandDisplay());
        environment.insert("DISPLAY", sway.xDisplay());
        environment.insert("XDG_SESSION_TYPE", "wayland");
        environment.insert("XDG_CURRENT_DESKTOP", "sway");
        environment.insert("QT_QPA_PLATFORM", "wayland");
        return environment;
    }

    // Keeps the pointer moving for the given time, as a person at work.
    void workOnSway(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            sway.nudgePointer();
            spinUntil([] { return false; }, 3000);
        }
    }

    SwayTestSession sway;
};

} // namespace

TEST_F(WaylandDesktopTest, BuildsASessionFromANativeWaylandWindowInFront)
{
    ASSERT_TRUE(sway.exec("foot --app-id=alpha sleep 100000") && sway.waitForWindow("app_id", "alpha"));
    ASSERT_TRUE(sway.exec("xmessage -name beta a window") && sway.waitForWindow("class", "Xmessage"));

    RunningProgram tamlo(waylandEnvironment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
    // Said once: the compositor's own lists, not XWayland's.
    EXPECT_EQ(tamlo.output().count("[Desktop] The application in front:"), 1) << tamlo.output().toStdString();
    // Sway 1.7 speaks KDE's idle protocol, later ones ext-idle-notify.
    const QString said = "[Desktop] The application in front: wlroots foreign toplevels; the idle time: ";
    EXPECT_TRUE(tamlo.output().contains(said + "KDE idle") || tamlo.output().contains(said + "ext-idle-notify"))
        << tamlo.output().toStdString();
    // The program's own window carries its desktop id, so it is known as its own.
    EXPECT_TRUE(sway.waitForWindow("app_id", "com.quellhaven.tamlo"));

    // A while in the X11 window, then the native one for more than a minute.
    ASSERT_TRUE(sway.focus("class", "Xmessage"));
    workOnSway(9000);
    ASSERT_TRUE(sway.focus("app_id", "alpha"));
    workOnSway(70000);

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
    EXPECT_TRUE(tamlo.output().contains("✅ [Persistence] Saved 1 sessions locally")) << tamlo.output().toStdString();
    const auto sessions = readSessions(sessionFile());
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    const FocusSession &session = sessions->front();
    EXPECT_EQ(session.primaryApp, "Alpha Notes");
    EXPECT_GT(session.activeDuration, 60);
    ASSERT_TRUE(session.appUsageBreakdown);
    EXPECT_TRUE(session.appUsageBreakdown->contains("Alpha Notes"));
    EXPECT_TRUE(session.appUsageBreakdown->contains("Gamma Mail"));
}
