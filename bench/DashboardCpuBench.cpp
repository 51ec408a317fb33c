// The program's share of a core with the dashboard open, then with its window
// minimised, end to end: the program of this build on a private desktop (Xvfb,
// openbox, a tray, the screen-reader bridge on), Jane signed in against the backend
// double, past the first run, and a session warming up in a writing application
// while the pointer moves every few seconds. Each share is taken over 20 seconds of
// the program's processor time (/proc/<pid>/stat) and printed; the run fails when
// the open dashboard takes 3 % of a core or more.
// Usage: build-bench/bin/tamlo_dashboard_cpu_bench (after building the bench preset)
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

constexpr int kSeconds = 20;
constexpr double kGoalPercentOpen = 3.0;

// The program's processor time in seconds so far; nothing when it cannot be read.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString line = QString::fromLatin1(stat.readAll());
    // Fields after the command's closing parenthesis; utime and stime are 14 and 15.
    const QStringList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The share of one core the program used over the next seconds, in percent; -1 when
// its processor time cannot be read.
double cpuPercentOver(qint64 pid, int seconds)
{
    const std::optional<double> before = cpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    spinUntil([] { return false; }, seconds * 1000);
    const std::optional<double> after = cpuSeconds(pid);
    if (!before || !after)
        return -1;
    return 100.0 * (*after - *before) / (double(wall.elapsed()) / 1000.0);
}

class DashboardCpu : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped())
            return;
        desktop.addApplication("alpha", "Alpha Notes");
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("onboarding_completed_v2", true);
    }

    // A person at work: the pointer moves every few seconds for that long.
    void work(int seconds)
    {
        QDeadlineTimer until(seconds * 1000);
        int step = 0;
        while (!until.hasExpired()) {
            desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "300"});
            ++step;
            spinUntil([] { return false; }, 3000);
        }
    }
};

} // namespace

TEST_F(DashboardCpu, OpenAndMinimised)
{
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();
    ASSERT_TRUE(reader->waitFor(showing("page tab", "Dashboard"), 20000)) << reader->dump().toStdString();

    // A session warming up: the dashboard's flame pulses and its clock moves.
    ASSERT_TRUE(desktop.activate("alpha"));
    work(75);
    ASSERT_TRUE(reader->waitFor(showing("label", "Current Session"), 20000)) << reader->dump().toStdString();

    const double open = cpuPercentOver(tamlo.pid(), kSeconds);
    desktop.x11().run("xdotool", {"search", "--name", "^Tamlo$", "windowminimize", "%@"});
    spinUntil([] { return false; }, 1000);
    const double minimised = cpuPercentOver(tamlo.pid(), kSeconds);
    std::printf("Dashboard open, %d s: %.2f %% of a core (goal < %.0f %%)\n", kSeconds, open, kGoalPercentOpen);
    std::printf("Window minimised, %d s: %.2f %% of a core\n", kSeconds, minimised);
    EXPECT_GE(open, 0) << "the program's processor time could not be read";
    EXPECT_LT(open, kGoalPercentOpen);

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
