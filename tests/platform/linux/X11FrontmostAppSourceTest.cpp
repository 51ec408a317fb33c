// The frontmost application of a real X11 desktop: a private Xvfb display with
// openbox, X clients started by the test, windows brought to the front by xdotool.
#include "platform/linux/X11FrontmostAppSource.h"

#include "AsyncWait.h"
#include "TrackerOverSource.h"
#include "X11TestSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class X11FrontmostAppSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"xdotool", "xmessage", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        }
        if (const std::optional<QString> problem = session.start())
            GTEST_SKIP() << problem->toStdString();
        // The installed applications of this desktop: two of the three test windows.
        addEntry("alpha", "Name=Alpha Notes\nExec=xmessage -name alpha\nStartupWMClass=alpha\n");
        addEntry("beta", "Name=Beta\nExec=xmessage -name beta\nStartupWMClass=beta\n");
    }

    void addEntry(const QString &id, const QByteArray &body)
    {
        QDir().mkpath(data.path() + "/applications");
        QFile file(data.path() + "/applications/" + id + ".desktop");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + body);
    }

    // A window of its own class (WM_CLASS instance), and its process.
    qint64 openWindow(const QString &name)
    {
        QProcess *client = session.startClient("xmessage", {"-name", name, "a window"});
        if (!client || session.waitForWindow(name).isEmpty())
            return 0;
        return client->processId();
    }

    bool activate(const QString &name)
    {
        const QString window = session.waitForWindow(name);
        return !window.isEmpty() && session.run("xdotool", {"windowactivate", "--sync", window});
    }

    std::unique_ptr<X11FrontmostAppSource> makeSource()
    {
        return std::make_unique<X11FrontmostAppSource>(session.display().toUtf8(),
                                                       std::make_unique<DesktopAppIndex>(QStringList{data.path()}));
    }

    X11TestSession session;
    QTemporaryDir data;
};

bool frontIs(X11FrontmostAppSource &source, const QString &name)
{
    return spinUntil([&] {
        const std::optional<FrontmostApp> app = source.frontmostApplication();
        return app && app->localizedName == name;
    });
}

} // namespace

TEST_F(X11FrontmostAppSourceTest, FollowsTheActiveWindowFromApplicationToApplication)
{
    const qint64 alphaPid = openWindow("alpha");
    const qint64 betaPid = openWindow("beta");
    ASSERT_NE(alphaPid, 0);
    ASSERT_NE(betaPid, 0);

    auto source = makeSource();
    ASSERT_TRUE(source->start());
    QSignalSpy activations(source.get(), &FrontmostAppSource::applicationActivated);

    ASSERT_TRUE(activate("alpha"));
    ASSERT_TRUE(frontIs(*source, "Alpha Notes"));
    EXPECT_EQ(source->frontmostApplication()->bundleIdentifier, "alpha");
    EXPECT_EQ(source->frontmostApplication()->processId, alphaPid);

    ASSERT_TRUE(activate("beta"));
    ASSERT_TRUE(frontIs(*source, "Beta"));
    EXPECT_EQ(source->frontmostApplication()->bundleIdentifier, "beta");
    EXPECT_EQ(source->frontmostApplication()->processId, betaPid);
    EXPECT_GE(activations.count(), 2);

    // A window of an application without a desktop entry: its class, no identifier.
    ASSERT_NE(openWindow("gamma"), 0);
    ASSERT_TRUE(activate("gamma"));
    ASSERT_TRUE(frontIs(*source, "Xmessage"));
    EXPECT_FALSE(source->frontmostApplication()->bundleIdentifier);
}

TEST_F(X11FrontmostAppSourceTest, TheSameApplicationAgainIsNoActivation)
{
    ASSERT_NE(openWindow("alpha"), 0);
    ASSERT_NE(openWindow("beta"), 0);
    auto source = makeSource();
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(activate("alpha"));
    ASSERT_TRUE(frontIs(*source, "Alpha Notes"));

    QSignalSpy activations(source.get(), &FrontmostAppSource::applicationActivated);
    ASSERT_TRUE(activate("alpha"));
    ASSERT_TRUE(activate("beta"));
    ASSERT_TRUE(frontIs(*source, "Beta"));
    EXPECT_EQ(activations.count(), 1);
}

TEST_F(X11FrontmostAppSourceTest, NothingInFrontLeavesNoCurrentApplication)
{
    QProcess *alpha = session.startClient("xmessage", {"-name", "alpha", "a window"});
    ASSERT_TRUE(alpha);
    auto source = makeSource();
    ASSERT_TRUE(source->start());
    struct Row
    {
        const char *what;
        std::function<bool()> leaveNothingInFront;
    };
    const Row rows[] = {
        {"an empty desktop: the window manager names no active window",
         [&] {
             return session.run("xdotool", {"set_desktop", "1"});
         }},
        {"the only window closes, and openbox still names it as the active one",
         [&] {
             endProcess(*alpha);
             return true;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TrackerOverSource desktop(*source);
        EXPECT_TRUE(desktop.nothingInFrontLeavesNoCurrentApplication(
            "Alpha Notes",
            [&] {
                return session.run("xdotool", {"set_desktop", "0"}) && activate("alpha");
            },
            row.leaveNothingInFront));
    }
}

// Our popover taking the front from an application and giving it back, as the
// window manager shows it: the application's window, no window, then the popover's
// (and back the same way). Here the window "beta" stands for the popover: the
// tracker is told it is our own program's. The no window that stands between them
// comes once the popover is asked to show: the application keeps one app session
// throughout. A no window before that (the application minimised just before the
// popover opens) is a real nothing: the application leaves, the time until it comes
// back counts for no application, and its return is a new app session.
TEST_F(X11FrontmostAppSourceTest, OurPopoverTakingTheFrontThroughNoWindowKeepsTheApplication)
{
    ASSERT_NE(openWindow("alpha"), 0);
    ASSERT_NE(openWindow("beta"), 0);
    auto source = makeSource();
    ASSERT_TRUE(source->start());
    // No active window, as the window manager names it between two.
    const auto noWindow = [&] {
        return session.run("xprop", {"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", "0"}) &&
               spinUntil([&] { return !source->frontmostApplication(); });
    };
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "the popover is asked to show first" : "no window first");
        TrackerOverSource desktop(*source);
        AppTracker &tracker = desktop.tracker;
        tracker.setOwnApplication(0, QStringLiteral("beta"));
        ASSERT_TRUE(activate("alpha"));
        ASSERT_TRUE(spinUntil([&] { return tracker.currentApp() && tracker.currentApp()->name == "Alpha Notes"; }));
        const QDateTime since = tracker.currentApp()->startTime;
        const qsizetype recorded = tracker.appSessions().size();
        desktop.clock.advance(5);
        QSignalSpy activations(&tracker, &AppTrackerInterface::applicationActivated);

        if (shownFirst)
            tracker.setOwnPopoverShown(true);
        ASSERT_TRUE(noWindow());
        if (!shownFirst)
            tracker.setOwnPopoverShown(true);
        ASSERT_TRUE(activate("beta"));
        ASSERT_TRUE(frontIs(*source, "Beta"));
        desktop.clock.advance(20);
        if (shownFirst) {
            ASSERT_TRUE(tracker.currentApp());
            EXPECT_EQ(tracker.currentApp()->name, "Alpha Notes");
        } else {
            EXPECT_FALSE(tracker.currentApp());
        }

        // It closes, and the window manager gives the application the front back.
        tracker.setOwnPopoverShown(false);
        ASSERT_TRUE(noWindow());
        ASSERT_TRUE(activate("alpha"));
        ASSERT_TRUE(frontIs(*source, "Alpha Notes"));
        desktop.clock.advance(10);
        EXPECT_EQ(activations.count(), shownFirst ? 0 : 1);
        tracker.stopTracking();
        ASSERT_EQ(tracker.appSessions().size(), recorded + 1);
        EXPECT_EQ(tracker.appSessions().last().app.name, "Alpha Notes");
        EXPECT_EQ(secondsBetween(tracker.appSessions().last().startTime, *tracker.appSessions().last().endTime),
                  shownFirst ? 35 : 10);
        if (shownFirst) {
            EXPECT_EQ(tracker.appSessions().last().startTime, since);
        }
        EXPECT_EQ(tracker.appTimeTotals().value("beta"), 0) << "the popover never counts";
    }
}

// A window the window manager still names as active but that is not shown is not in
// front. openbox leaves _NET_ACTIVE_WINDOW naming a window that was hidden while no
// other took the focus: our popover closed over an empty desktop, or over one whose
// only application is minimised. What follows counts for no application, not for
// Tamlo; the popover shown again is in front again.
TEST_F(X11FrontmostAppSourceTest, AWindowThatIsNotShownIsNotInFront)
{
    ASSERT_NE(openWindow("beta"), 0);
    const QString popover = session.waitForWindow("beta");
    ASSERT_FALSE(popover.isEmpty());
    // The popover is made hidden, as the program makes it.
    ASSERT_TRUE(session.run("xdotool", {"windowunmap", "--sync", popover}));
    auto source = makeSource();
    ASSERT_TRUE(source->start());
    const auto activeWindow = [&] {
        QString output;
        session.run("xdotool", {"getactivewindow"}, &output);
        return output.trimmed();
    };
    struct Row
    {
        const char *what;
        std::function<bool()> arrange;
    };
    const Row rows[] = {
        {"the popover closes over an empty desktop", [] { return true; }},
        {"the popover closes over a desktop whose only application is minimised",
         [&] {
             const QString alpha = openWindow("alpha") != 0 ? session.waitForWindow("alpha") : QString();
             return !alpha.isEmpty() && session.run("xdotool", {"windowactivate", "--sync", alpha}) &&
                    session.run("xdotool", {"windowminimize", "--sync", alpha});
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.arrange());
        TrackerOverSource desktop(*source);
        AppTracker &tracker = desktop.tracker;
        tracker.setOwnApplication(0, QStringLiteral("beta"));

        // The popover opens, and closes (Escape).
        tracker.setOwnPopoverShown(true);
        ASSERT_TRUE(session.run("xdotool", {"windowmap", "--sync", popover}));
        ASSERT_TRUE(session.run("xdotool", {"windowactivate", "--sync", popover}));
        ASSERT_TRUE(frontIs(*source, "Beta"));
        tracker.setOwnPopoverShown(false);
        ASSERT_TRUE(session.run("xdotool", {"windowunmap", "--sync", popover}));
        EXPECT_TRUE(spinUntil([&] { return !source->frontmostApplication(); }, 5000));
        EXPECT_EQ(activeWindow(), popover) << "the window manager still names the popover";
        // The tracker's poll runs on: nothing is in front, and Tamlo never was.
        desktop.scheduler.advance(20);
        EXPECT_FALSE(tracker.currentApp());
        EXPECT_TRUE(tracker.trackedApps().isEmpty());
        tracker.stopTracking();

        // Shown again, it is in front again.
        ASSERT_TRUE(session.run("xdotool", {"windowmap", "--sync", popover}));
        ASSERT_TRUE(session.run("xdotool", {"windowactivate", "--sync", popover}));
        EXPECT_TRUE(frontIs(*source, "Beta"));
        ASSERT_TRUE(session.run("xdotool", {"windowunmap", "--sync", popover}));
        EXPECT_TRUE(spinUntil([&] { return !source->frontmostApplication(); }, 5000));
    }
}

TEST(X11FrontmostAppSource, WithoutADisplayItReportsNothing)
{
    X11FrontmostAppSource source(":4093", std::make_unique<DesktopAppIndex>(QStringList{"/nonexistent"}));
    EXPECT_FALSE(source.start());
    EXPECT_FALSE(source.frontmostApplication());
}
