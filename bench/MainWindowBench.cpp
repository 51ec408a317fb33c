// The main window's timing and footprint goals, offscreen: a show to its first
// painted frame with 2,000 sessions in the history, a switch of the sidebar's tab to
// the new page's first frame, resident memory over 20 show/close cycles, and the
// CPU of the open dashboard over a running session (under a display server when
// QT_QPA_PLATFORM names one).
#include "BenchSessions.h"
#include "BenchUi.h"
#include "FakeAppTracker.h"
#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/components/ViewKit.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/MainWindowView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

using namespace tamlo;

namespace {

// A signed-in person past the first run, an engine with 2,000 sessions over 65 days.
struct Scene
{
    Scene()
    {
        engine.clock.set(clock.now());
        QList<FocusSession> history;
        for (int i = 0; i < 2000; ++i)
            history << bench::heavySession(clock.now().addSecs(-qint64(i) * 2800), i);
        engine.setSessionHistory(history);
        auth.setAuthenticated(true);
        onboarding.setHasCompletedOnboarding(true);
        MainWindowServices program{Clock::system(), Scheduler::main(), defaults};
        program.authManager = &auth;
        program.onboardingManager = &onboarding;
        controller = std::make_unique<MainWindowController>(program);
        qApp->installEventFilter(&counter);
    }

    // Shows the window and waits for its first frame.
    void show()
    {
        const int before = counter.paints;
        controller->show(&engine, &tracker, nullptr, nullptr, nullptr, nullptr, nullptr);
        counter.waitForFrame(before);
    }
    // Closes the window and lets everything in it go.
    void close()
    {
        if (QWidget *window = controller->window())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    test::FakeClock clock;
    test::FakeFocusEngine engine;
    test::FakeAppTracker tracker;
    test::FakeAuthManager auth;
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    OnboardingManager onboarding{defaults};
    bench::PaintCounter counter;
    std::unique_ptr<MainWindowController> controller;
};

Scene &scene()
{
    static Scene shared;
    return shared;
}

void BM_ShowToFirstFrame(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.close();
        state.ResumeTiming();
        s.show();
    }
    s.close();
}
BENCHMARK(BM_ShowToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TabSwitchToFirstFrame(benchmark::State &state)
{
    Scene &s = scene();
    s.show();
    MainWindowState *view = s.controller->rootView()->state();
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % kAllWindowTabs.size();
        const int before = s.counter.paints;
        view->setSelectedTab(kAllWindowTabs[next]);
        s.counter.waitForFrame(before);
        // The page that went away is deleted when the program's event loop turns, which
        // waiting for a frame here does not do.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    s.close();
}
BENCHMARK(BM_TabSwitchToFirstFrame)->Unit(benchmark::kMillisecond);

// Not timed by the library: resident memory after the first and the twentieth cycle.
void BM_ResidentMemoryOverTwentyShowCloseCycles(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        s.show();
        s.close();
        const double first = bench::residentMiB();
        for (int i = 0; i < 19; ++i) {
            s.show();
            s.close();
        }
        state.counters["after_first_MiB"] = first;
        state.counters["growth_MiB"] = bench::residentMiB() - first;
    }
}
BENCHMARK(BM_ResidentMemoryOverTwentyShowCloseCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

// Not timed by the library: shares of a core over 30 s with the dashboard open over
// a warm-up session (the flame pulsing, the engine's clock once a second), then over
// 10 s with the window closed.
void BM_DashboardCpuOpenAndClosed(benchmark::State &state)
{
    Scene &s = scene();
    s.engine.setSessionActive(true);
    s.engine.setFocusLevel(FocusLevel::warmUp);
    s.engine.setTimeToNextLevel(600);
    double elapsed = 12 * 60;
    QTimer engineClock;
    QObject::connect(&engineClock, &QTimer::timeout, [&] { s.engine.setElapsedSeconds(++elapsed); });
    engineClock.start(1000);
    for (auto _ : state) {
        s.show();
        state.counters["open_cpu_percent"] = 100 * bench::cpuShare(30000);
        s.close();
        state.counters["closed_cpu_percent"] = 100 * bench::cpuShare(10000);
    }
    engineClock.stop();
    s.engine.setSessionActive(false);
}
BENCHMARK(BM_DashboardCpuOpenAndClosed)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runViewBenchmarks(argc, argv);
}
