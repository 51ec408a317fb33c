// The application in front and the idle time of a real wlroots compositor: a
// private headless Sway, a native Wayland window (foot) and an X11 window (xmessage
// on XWayland) beside it, focus moved with swaymsg.
#include "platform/linux/DesktopAppIndex.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandIdleMonitor.h"
#include "platform/linux/WlrFrontmostAppSource.h"

#include "AsyncWait.h"
#include "FakeClock.h"
#include "IdleResumeCheck.h"
#include "SwayTestSession.h"
#include "TrackerOverSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QString kOwnId = QStringLiteral("com.quellhaven.tamlo");

class WaylandSourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::optional<QString> problem = sway.start())
            GTEST_SKIP() << problem->toStdString();
        // The installed applications: the terminal by its application id, the X11
        // window by the class XWayland reports for it.
        addEntry("alpha", "Name=Alpha Notes\nExec=foot --app-id=alpha\n");
        addEntry("beta", "Name=Beta Mail\nExec=xmessage -name beta\nStartupWMClass=Xmessage\n");
        addEntry(kOwnId, "Name=Tamlo\nExec=tamlo\n");
    }

    void addEntry(const QString &id, const QByteArray &body)
    {
        QDir().mkpath(data.path() + "/applications");
        QFile file(data.path() + "/applications/" + id + ".desktop");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + body);
    }

    bool openTerminal(const QString &appId)
    {
        return sway.exec("foot --app-id=" + appId + " sleep 100000") && sway.waitForWindow("app_id", appId);
    }

    std::shared_ptr<WaylandConnection> connect()
    {
        return WaylandConnection::connectTo(QFile::encodeName(sway.waylandDisplay()));
    }

    std::unique_ptr<WlrFrontmostAppSource> makeSource(std::shared_ptr<WaylandConnection> connection)
    {
        return std::make_unique<WlrFrontmostAppSource>(std::move(connection), kOwnId,
                                                       std::make_unique<DesktopAppIndex>(QStringList{data.path()}));
    }

    SwayTestSession sway;
    QTemporaryDir data;
};

bool frontIs(WlrFrontmostAppSource &source, const QString &name)
{
    return spinUntil([&] {
        const std::optional<FrontmostApp> app = source.frontmostApplication();
        return app && app->localizedName == name;
    });
}

} // namespace

TEST_F(WaylandSourcesTest, FollowsFocusBetweenANativeAndAnXWaylandWindow)
{
    ASSERT_TRUE(openTerminal("alpha"));
    ASSERT_TRUE(sway.exec("xmessage -name beta a window") && sway.waitForWindow("class", "Xmessage"));

    std::shared_ptr<WaylandConnection> connection = connect();
    ASSERT_TRUE(connection);
    auto source = makeSource(connection);
    ASSERT_TRUE(source->start());
    QSignalSpy activations(source.get(), &FrontmostAppSource::applicationActivated);

    ASSERT_TRUE(sway.focus("app_id", "alpha"));
    ASSERT_TRUE(frontIs(*source, "Alpha Notes"));
    EXPECT_EQ(source->frontmostApplication()->bundleIdentifier, "alpha");

    ASSERT_TRUE(sway.focus("class", "Xmessage"));
    ASSERT_TRUE(frontIs(*source, "Beta Mail"));
    EXPECT_EQ(source->frontmostApplication()->bundleIdentifier, "beta");

    ASSERT_TRUE(sway.focus("app_id", "alpha"));
    ASSERT_TRUE(frontIs(*source, "Alpha Notes"));
    EXPECT_GE(activations.count(), 2);

    // A window of no installed application: its application id, no identifier.
    ASSERT_TRUE(openTerminal("gamma"));
    ASSERT_TRUE(sway.focus("app_id", "gamma"));
    ASSERT_TRUE(frontIs(*source, "gamma"));
    EXPECT_FALSE(source->frontmostApplication()->bundleIdentifier);
}

TEST_F(WaylandSourcesTest, ReportsWindowsWithTheProgramsOwnIdAsItsOwn)
{
    // A window whose application id is the program's desktop id, as Qt names the
    // program's own windows.
    ASSERT_TRUE(openTerminal(kOwnId));
    std::shared_ptr<WaylandConnection> connection = connect();
    ASSERT_TRUE(connection);
    auto source = makeSource(connection);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(sway.focus("app_id", kOwnId));
    ASSERT_TRUE(frontIs(*source, "Tamlo"));
    EXPECT_EQ(source->frontmostApplication()->bundleIdentifier, kOwnId);
    EXPECT_EQ(source->frontmostApplication()->processId, QCoreApplication::applicationPid());
}

TEST_F(WaylandSourcesTest, NoWindowInFrontOnAnEmptyWorkspace)
{
    ASSERT_TRUE(openTerminal("alpha"));
    auto source = makeSource(connect());
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(sway.focus("app_id", "alpha"));
    ASSERT_TRUE(frontIs(*source, "Alpha Notes"));
    ASSERT_TRUE(sway.command("workspace 7"));
    EXPECT_TRUE(spinUntil([&] { return !source->frontmostApplication(); }));
}

TEST_F(WaylandSourcesTest, NothingInFrontLeavesNoCurrentApplication)
{
    ASSERT_TRUE(openTerminal("alpha"));
    auto source = makeSource(connect());
    ASSERT_TRUE(source->start());
    TrackerOverSource desktop(*source);
    EXPECT_TRUE(desktop.nothingInFrontLeavesNoCurrentApplication(
        "Alpha Notes", [&] { return sway.focus("app_id", "alpha"); }, [&] { return sway.command("workspace 7"); }));
}

TEST_F(WaylandSourcesTest, TheIdleTimeFollowsTheCompositorsNotices)
{
    std::shared_ptr<WaylandConnection> connection = connect();
    ASSERT_TRUE(connection);
    FakeClock clock(QDateTime::currentDateTimeUtc());
    WaylandIdleMonitor monitor(connection, clock, std::chrono::milliseconds(500));
    ASSERT_TRUE(monitor.start());
    // Sway 1.7 speaks KDE's protocol; later ones ext-idle-notify.
    EXPECT_FALSE(monitor.protocolName().isEmpty());

    // Without input devices nobody types: once the compositor says so, the last
    // input is half a second before its notice and stays there.
    const QDateTime started = clock.now();
    ASSERT_TRUE(spinUntil([&] { return monitor.lastInputTime() != clock.now(); }, 20000));
    clock.advance(60);
    const std::optional<QDateTime> idle = monitor.lastInputTime();
    ASSERT_TRUE(idle);
    EXPECT_EQ(*idle, started.addMSecs(-500));

    // The pointer moves: input is recent again.
    ASSERT_TRUE(sway.nudgePointer());
    EXPECT_TRUE(spinUntil([&] { return monitor.lastInputTime() == clock.now(); }, 20000));

    monitor.stop();
    EXPECT_FALSE(monitor.lastInputTime());
}

TEST_F(WaylandSourcesTest, AReturnThroughAnApplicationChangeIsOneBreak)
{
    std::shared_ptr<WaylandConnection> connection = connect();
    ASSERT_TRUE(connection);
    FakeClock clock(QDateTime::currentDateTimeUtc());
    WaylandIdleMonitor monitor(connection, clock, std::chrono::milliseconds(500));
    ASSERT_TRUE(monitor.start());
    // Without input devices nobody types: the compositor says so after the notice time.
    ASSERT_TRUE(spinUntil([&] { return monitor.lastInputTime() != clock.now(); }, 20000));
    IdleResumeCheck engine(monitor, clock);
    // A window raised by a program: no input comes with the change.
    EXPECT_TRUE(engine.aReturnThroughAnApplicationChangeIsOneBreak([] {}));
}

TEST_F(WaylandSourcesTest, TheCompositorGoingAwayLeavesNothingInFront)
{
    ASSERT_TRUE(openTerminal("alpha"));
    std::shared_ptr<WaylandConnection> connection = connect();
    auto source = makeSource(connection);
    FakeClock clock(QDateTime::currentDateTimeUtc());
    WaylandIdleMonitor monitor(connection, clock);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(monitor.start());
    ASSERT_TRUE(sway.focus("app_id", "alpha"));
    ASSERT_TRUE(frontIs(*source, "Alpha Notes"));

    // The compositor ends before it answers.
    sway.command("exit");
    EXPECT_TRUE(spinUntil([&] { return connection->isBroken(); }, 20000));
    EXPECT_FALSE(source->frontmostApplication());
    EXPECT_FALSE(monitor.lastInputTime());
}
