// Sleep, wake, power-off and the screens' sleep against stand-ins of logind and the
// screensaver on a private bus (used as both the system and the session bus).
#include "platform/linux/LogindSystemEvents.h"

#include "AsyncWait.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// logind's Manager as far as the program uses it: Inhibit hands out the write end of
// a pipe; the stand-in sees the lock released when the read end reaches its end.
class LoginManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Closes the read end kept from the last Inhibit call, so a test that ends with the lock still
    // held leaves no open descriptor behind.
    ~LoginManagerStandIn() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }

    // The four arguments of the most recent Inhibit call, compared as a whole with the expected
    // what, who, why and mode.
    QStringList arguments;
    // Counts Inhibit calls: the first lock from start() makes 1, and taking the lock again after a
    // wake makes 2.
    int requests = 0;
    // Read end of the newest pipe, or -1 before any Inhibit call has succeeded.
    int readEnd = -1;

    // The lock is still held: no end of file on the read end.
    bool lockHeld() const
    {
        // A zero time-out makes poll only look at the current state and never block the test.
        pollfd fd{readEnd, POLLIN, 0};
        // With no pipe yet, or a failing poll, the lock counts as not held.
        if (readEnd < 0 || ::poll(&fd, 1, 0) < 0)
            return false;
        return !(fd.revents & (POLLIN | POLLHUP));
    }

public slots:
    // Each call replaces the earlier lock: the old read end is closed first, so lockHeld only ever
    // watches the newest one.
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        ++requests;
        arguments = {what, who, why, mode};
        if (readEnd >= 0)
            ::close(readEnd);
        int fds[2];
        // O_CLOEXEC keeps both ends out of any process started later. If pipe2 fails, the reply
        // carries an invalid descriptor.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        readEnd = fds[0];
        // Closing fds[1] just after this leaves the reply's descriptor as the only write end on
        // this side, so end of file depends only on the receiver.
        QDBusUnixFileDescriptor writeEnd(fds[1]); // a copy travels; ours closes below
        ::close(fds[1]);
        return writeEnd;
    }
};

class LogindSystemEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        // --print-address=1 writes the bus address to standard output. --nofork keeps the daemon
        // as this QProcess's child, so TearDown can kill it.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(10000));
        // Waits up to 15 s in 200 ms steps for the address line. If none arrives, readLine gives
        // an empty string and the next assertion fails.
        QDeadlineTimer deadline(15000);
        while (!daemon.canReadLine() && !deadline.hasExpired())
            daemon.waitForReadyRead(200);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not announce its address";
        services = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "standins"));
        ASSERT_TRUE(services->isConnected());
    }

    void TearDown() override
    {
        events.reset();
        services.reset();
        // Disconnecting every name lets the next test's connectToBus open fresh connections to its
        // new daemon instead of reusing these.
        QDBusConnection::disconnectFromBus("standins");
        QDBusConnection::disconnectFromBus("system");
        QDBusConnection::disconnectFromBus("session");
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    // Tests that skip this step run with no login manager on the bus.
    void offerLogin()
    {
        ASSERT_TRUE(services->registerObject("/org/freedesktop/login1", &login, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services->registerService("org.freedesktop.login1"));
    }

    void makeEvents()
    {
        events = std::make_unique<LogindSystemEvents>(QDBusConnection::connectToBus(address, "system"),
                                                      QDBusConnection::connectToBus(address, "session"));
    }

    void signal(const QString &path, const QString &interface, const QString &name, bool value)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message << value;
        services->send(message);
    }
    void prepareForSleep(bool start)
    {
        // true announces the coming sleep; false announces the wake.
        signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", start);
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> services;
    LoginManagerStandIn login;
    std::unique_ptr<LogindSystemEvents> events;
};

} // namespace

TEST_F(LogindSystemEventsTest, SleepWaitsForTheHandlerThenWakeTakesTheLockAgain)
{
    offerLogin();
    makeEvents();
    events->start();
    ASSERT_TRUE(spinUntil([&] { return events->holdsInhibitor(); }));
    EXPECT_EQ(login.arguments, (QStringList{"sleep:shutdown", "Tamlo", "Saving the running focus session", "delay"}));
    ASSERT_TRUE(login.lockHeld());

    bool heldDuringHandler = false;
    // Connected before the spy, so it runs inside the willSleep emission and samples the lock
    // while the handler is still running.
    QObject::connect(events.get(), &SystemEvents::willSleep, [&] { heldDuringHandler = login.lockHeld(); });
    QSignalSpy slept(events.get(), &SystemEvents::willSleep);
    prepareForSleep(true);
    ASSERT_TRUE(spinUntil([&] { return slept.count() == 1; }));
    EXPECT_TRUE(heldDuringHandler);         // the system waited for the handler
    // Both this check and the one after it show the lock was released once the handlers had
    // returned.
    EXPECT_FALSE(events->holdsInhibitor()); // and goes on right after it
    EXPECT_FALSE(login.lockHeld());

    QSignalSpy woke(events.get(), &SystemEvents::didWake);
    prepareForSleep(false);
    // Needs both the wake signal and a fresh lock; either one alone can arrive first.
    ASSERT_TRUE(spinUntil([&] { return woke.count() == 1 && events->holdsInhibitor(); }));
    // One request from start() and one from the wake.
    EXPECT_EQ(login.requests, 2);
}

TEST_F(LogindSystemEventsTest, PowerOffIsAnnouncedAndACalledOffShutdownTakesTheLockAgain)
{
    offerLogin();
    makeEvents();
    events->start();
    ASSERT_TRUE(spinUntil([&] { return events->holdsInhibitor(); }));

    QSignalSpy poweringOff(events.get(), &SystemEvents::willPowerOff);
    signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", true);
    ASSERT_TRUE(spinUntil([&] { return poweringOff.count() == 1; }));
    EXPECT_FALSE(events->holdsInhibitor());

    // A shutdown called off: the lock is taken again, and willPowerOff is not emitted a second
    // time.
    signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", false);
    ASSERT_TRUE(spinUntil([&] { return events->holdsInhibitor(); }));
    EXPECT_EQ(poweringOff.count(), 1);
}

TEST_F(LogindSystemEventsTest, TheScreensaverSleepsAndWakesTheScreensOncePerChange)
{
    makeEvents();
    events->start();
    QSignalSpy asleep(events.get(), &SystemEvents::screensDidSleep);
    QSignalSpy awake(events.get(), &SystemEvents::screensDidWake);
    // The return value is ignored; the test depends only on the signals below.
    services->registerService("org.freedesktop.ScreenSaver");

    signal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
    // A second "active" from another path and interface must not give a second screensDidSleep.
    signal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", true); // the same state again
    signal("/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", false);
    // Signals from one sender arrive in order, so once the wake is seen both earlier signals have
    // been handled and the asleep count is final.
    ASSERT_TRUE(spinUntil([&] { return awake.count() == 1; }));
    EXPECT_EQ(asleep.count(), 1);
}

// No login manager is registered here. Two start() calls must still give only one debug line.
TEST_F(LogindSystemEventsTest, WithoutLogindNothingIsHeldAndItIsLoggedOnce)
{
    LogCapture log;
    makeEvents();
    events->start();
    events->start();
    EXPECT_FALSE(events->holdsInhibitor());
    // The log line is checked only in builds where debug logging is compiled in.
    if (log::kDebugEnabled) {
        EXPECT_EQ(log.debugLines().filter("No login manager").size(), 1);
    }
}

// Both buses point to a socket that does not exist. start() must return without a lock, and the
// names are dropped so they do not outlive the test.
TEST(LogindSystemEvents, WithoutBusesItStartsQuietly)
{
    LogindSystemEvents events(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nowhere-system"),
                              QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nowhere-session"));
    events.start();
    EXPECT_FALSE(events.holdsInhibitor());
    QDBusConnection::disconnectFromBus("nowhere-system");
    QDBusConnection::disconnectFromBus("nowhere-session");
}

#include "LogindSystemEventsTest.moc"
