// The idle-time sources against real local services: a private Xvfb display for the
// X11 idle counter, a private session bus with stand-in desktop services for D-Bus.
#include "platform/linux/DBusIdleMonitor.h"
#include "platform/linux/X11IdleMonitor.h"

#include "FakeClock.h"
#include "IdleResumeCheck.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>

using namespace tamlo;

namespace {

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A helper program that prints one line to announce where it listens (the display
// number, the bus address) and runs until the test ends.
class Helper
{
public:
    ~Helper()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The first line the program printed; empty when it could not be started.
    QString start(const QString &program, const QStringList &arguments)
    {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return {};
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000))
            return {};
        QDeadlineTimer deadline(15000);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(200);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

class X11IdleMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString number =
            xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        if (number.isEmpty())
            GTEST_SKIP() << "Xvfb is not available";
        display = ":" + number;
    }

    // Moves the pointer through the XTEST extension, as a person's mouse would.
    void movePointer(int x, int y)
    {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        xdotool.setProcessEnvironment(environment);
        xdotool.start("xdotool", {"mousemove", QString::number(x), QString::number(y)});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    Helper xvfb;
    QString display;
    test::FakeClock clock;
};

TEST_F(X11IdleMonitorTest, ReportsTheMomentOfTheLastInput)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not available";
    // Idleness is reported after a pause of 1 s here.
    X11IdleMonitor monitor(clock, display.toUtf8(), std::chrono::milliseconds(1000));
    ASSERT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.followsEvents());

    // Input without a pause: the last input is now.
    movePointer(10, 20);
    std::optional<QDateTime> first;
    ASSERT_TRUE(waitFor([&] {
        first = monitor.lastInputTime();
        return first == clock.now();
    }));

    // Without input the pause comes, and against a standing clock the last input
    // moves back by it; input brings it forward again.
    std::optional<QDateTime> later;
    ASSERT_TRUE(waitFor([&] {
        later = monitor.lastInputTime();
        return later && *later < *first;
    }));
    EXPECT_LE(*later, clock.now().addMSecs(-1000));
    EXPECT_GT(*later, clock.now().addMSecs(-3000));

    movePointer(40, 50);
    std::optional<QDateTime> afterInput;
    ASSERT_TRUE(waitFor([&] {
        afterInput = monitor.lastInputTime();
        return afterInput && *afterInput > *later;
    }));
    EXPECT_LE(*afterInput, clock.now());

    monitor.stop();
    EXPECT_FALSE(monitor.lastInputTime());
}

// The tick reads the idle time every second on the main thread: a read takes in what
// the server said and never waits for an answer, even from a server that hangs.
TEST_F(X11IdleMonitorTest, AReadNeverWaitsForTheServer)
{
    X11IdleMonitor monitor(clock, display.toUtf8());
    ASSERT_TRUE(monitor.start());
    ASSERT_EQ(::kill(pid_t(xvfb.pid()), SIGSTOP), 0);
    auto read = std::async(std::launch::async, [&monitor] { return monitor.lastInputTime(); });
    const bool answered = read.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    ::kill(pid_t(xvfb.pid()), SIGCONT);
    EXPECT_TRUE(answered) << "the read waited for the X server";
    EXPECT_TRUE(read.get().has_value());
}

TEST_F(X11IdleMonitorTest, AReturnThroughAnApplicationChangeIsOneBreak)
{
    X11IdleMonitor monitor(clock, display.toUtf8(), std::chrono::milliseconds(1000));
    ASSERT_TRUE(monitor.start());
    // Nobody touches the display: the server says so after the pause.
    ASSERT_TRUE(waitFor([&] { return monitor.lastInputTime() != clock.now(); }, 20000));
    test::IdleResumeCheck engine(monitor, clock);
    // A window raised by a program: no input comes with the change.
    EXPECT_TRUE(engine.aReturnThroughAnApplicationChangeIsOneBreak([] {}));
}

// The X server says that the idle time reached its pause only once it has: until
// then the monitor takes the last input as now. The session still pauses the idle
// limit after the input really came, and its break counts from there.
TEST_F(X11IdleMonitorTest, APauseComesTheIdleLimitAfterTheLastInputAndItsBreakCountsFromThere)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not available";
    X11IdleMonitor monitor(clock, display.toUtf8(), std::chrono::milliseconds(4000));
    ASSERT_TRUE(monitor.start());
    test::IdleResumeCheck desktop(monitor, clock);
    const FocusViewModel &engine = desktop.engine();

    // While the server's time matters, the engine's clock follows the real one.
    QElapsedTimer real;
    QDateTime origin;
    const auto followFromNow = [&] {
        real.start();
        origin = clock.now();
    };
    const auto follow = [&] { desktop.advance(secondsBetween(clock.now(), origin.addMSecs(real.elapsed()))); };
    const auto followUntil = [&](const std::function<bool()> &done) {
        return waitFor(
            [&] {
                follow();
                return done();
            },
            20000);
    };

    followFromNow();
    desktop.start();
    ASSERT_TRUE(followUntil([&] { return engine.sessionStartTime().has_value(); }));
    follow();
    const QDateTime inputFrom = clock.now();
    movePointer(10, 20);
    follow();
    const QDateTime inputTo = clock.now();
    // The server's pause passes; it says so, and the monitor dates the input back.
    ASSERT_TRUE(followUntil([&] { return monitor.lastInputTime() < clock.now().addMSecs(-3000); }));

    ASSERT_TRUE(desktop.tickUntil([&] { return engine.isPaused(); }, 1200));
    ASSERT_TRUE(engine.pauseStartedAt());
    const double limit = FocusViewModel::pauseAfterIdleThreshold;
    // A tick a second, and the read after the server's notice, may each move it by a
    // second; a pause that waited for the notice comes 4 s late.
    const double pausedAfter = secondsBetween(inputFrom, *engine.pauseStartedAt());
    EXPECT_GE(pausedAfter, limit - 1);
    EXPECT_LE(pausedAfter, limit + 2 + secondsBetween(inputFrom, inputTo));

    desktop.tick(60);
    followFromNow();
    movePointer(40, 50);
    ASSERT_TRUE(followUntil([&] { return !engine.isPaused(); }));
    const QDateTime resumed = clock.now();
    EXPECT_EQ(engine.sessionBreakCount(), 1);
    const QDateTime dueAt = addSeconds(inputFrom, limit + secondsBetween(inputFrom, inputTo) / 2);
    EXPECT_NEAR(engine.totalBreakTime(), secondsBetween(dueAt, resumed), 3);
}

TEST(X11IdleMonitor, WithoutADisplayItReportsNothing)
{
    test::FakeClock clock;
    X11IdleMonitor monitor(clock, ":4093");
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.lastInputTime());
}

// Stand-ins for the desktop's services, answering from a thread of their own so
// that the monitor's blocking probe on the main thread gets its answer.
class MutterIdleMonitorService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    std::atomic<quint64> idleMs{0};
public slots:
    quint64 GetIdletime() { return idleMs; }
};

class ScreenSaverService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<uint> idleMs{0};
public slots:
    uint GetSessionIdleTime() { return idleMs; }
};

class DBusIdleMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        address = bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (address.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not available";
        services = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "services"));
        ASSERT_TRUE(services->isConnected());
        worker.start();
    }

    void TearDown() override
    {
        if (services) {
            services->unregisterObject("/org/gnome/Mutter/IdleMonitor/Core");
            services->unregisterObject("/org/freedesktop/ScreenSaver");
        }
        worker.quit();
        worker.wait();
        mutter.reset();
        screenSaver.reset();
        services.reset();
        QDBusConnection::disconnectFromBus("services");
        QDBusConnection::disconnectFromBus("monitor");
    }

    void offerMutter(quint64 idleMs)
    {
        mutter = std::make_unique<MutterIdleMonitorService>();
        mutter->idleMs = idleMs;
        mutter->moveToThread(&worker);
        ASSERT_TRUE(services->registerObject("/org/gnome/Mutter/IdleMonitor/Core", mutter.get(),
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services->registerService("org.gnome.Mutter.IdleMonitor"));
    }

    void offerScreenSaver(uint idleMs)
    {
        screenSaver = std::make_unique<ScreenSaverService>();
        screenSaver->idleMs = idleMs;
        screenSaver->moveToThread(&worker);
        ASSERT_TRUE(services->registerObject("/org/freedesktop/ScreenSaver", screenSaver.get(),
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services->registerService("org.freedesktop.ScreenSaver"));
    }

    QDBusConnection monitorConnection() { return QDBusConnection::connectToBus(address, "monitor"); }

    Helper bus;
    QString address;
    std::unique_ptr<QDBusConnection> services;
    QThread worker;
    std::unique_ptr<MutterIdleMonitorService> mutter;
    std::unique_ptr<ScreenSaverService> screenSaver;
    test::FakeClock clock;
};

TEST_F(DBusIdleMonitorTest, GnomeIdleMonitorAnswersInMilliseconds)
{
    offerMutter(4000);
    DBusIdleMonitor monitor(clock, monitorConnection());
    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(monitor.lastInputTime(), addSeconds(clock.now(), -4));

    // A read hands back the latest answer and asks again in the background.
    mutter->idleMs = 1000;
    EXPECT_TRUE(waitFor([&] { return monitor.lastInputTime() == addSeconds(clock.now(), -1); }));

    // An older moment never replaces a newer one.
    mutter->idleMs = 9000;
    monitor.lastInputTime();
    QDeadlineTimer settle(300);
    waitFor([&] { return settle.hasExpired(); }, 400);
    EXPECT_EQ(monitor.lastInputTime(), addSeconds(clock.now(), -1));
}

TEST_F(DBusIdleMonitorTest, AReturnThroughAnApplicationChangeIsOneBreak)
{
    offerMutter(700000);
    DBusIdleMonitor monitor(clock, monitorConnection());
    ASSERT_TRUE(monitor.start());
    test::IdleResumeCheck engine(monitor, clock);
    // The click that changed the application: the service knows it, but a read hands
    // back the answer it had before.
    EXPECT_TRUE(engine.aReturnThroughAnApplicationChangeIsOneBreak([this] { mutter->idleMs = 0; }));
}

TEST_F(DBusIdleMonitorTest, TheScreensaverServiceIsTheSecondChoice)
{
    offerScreenSaver(2500);
    DBusIdleMonitor monitor(clock, monitorConnection());
    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(monitor.lastInputTime(), addSeconds(clock.now(), -2.5));
}

TEST_F(DBusIdleMonitorTest, WithoutAServiceItReportsNothing)
{
    DBusIdleMonitor monitor(clock, monitorConnection());
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.lastInputTime());
}

TEST(DBusIdleMonitor, WithoutABusItReportsNothing)
{
    test::FakeClock clock;
    DBusIdleMonitor monitor(clock, QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nowhere"));
    EXPECT_FALSE(monitor.start());
    EXPECT_FALSE(monitor.lastInputTime());
    QDBusConnection::disconnectFromBus("nowhere");
}

} // namespace

#include "IdleMonitorTest.moc"
