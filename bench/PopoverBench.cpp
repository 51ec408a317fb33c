// The popover's timing and footprint goals, offscreen: opening it to its first
// painted frame, the per-second refresh with 2,000 sessions in the history, the CPU
// it takes while open with the deep-3 flame animating and once closed, and its
// resident memory over 20 open/close cycles.
#include "BenchSessions.h"
#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include "insights/NotificationManager.h"
#include "platform/Scheduler.h"
#include "ui/components/ViewKit.h"
#include "ui/popover/MainPopoverView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPaintEvent>
#include <QTimer>

#include <sys/resource.h>

using namespace tamlo;

namespace {

// Counts the popover's paints, so a measure ends with the first painted frame.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The popover over an engine at deep 3 with a history of 2,000 sessions over 65
// days, today's included.
struct Scene
{
    Scene()
    {
        engine.clock.set(clock.now());
        QList<FocusSession> history;
        for (int i = 0; i < 2000; ++i)
            history << bench::heavySession(clock.now().addSecs(-qint64(i) * 2800), i);
        engine.setSessionHistory(history);
        engine.setSessionActive(true);
        engine.setElapsedSeconds(100 * 60);
        engine.setFocusLevel(FocusLevel::deep3);
        view = std::make_unique<MainPopoverView>(
            MainPopoverController::Services{Clock::system(), Scheduler::main(), &banners}, &engine, &tracker, nullptr);
        view->installEventFilter(&counter);
    }

    // Shows it and waits for its first frame.
    void open()
    {
        const int before = counter.paints;
        view->show();
        while (counter.paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void close()
    {
        view->hide();
        QCoreApplication::processEvents();
    }

    test::FakeClock clock;
    test::FakeFocusEngine engine;
    test::FakeAppTracker tracker;
    NotificationManager banners{Clock::system(), Scheduler::main()};
    PaintCounter counter;
    std::unique_ptr<MainPopoverView> view;
};

Scene &scene()
{
    static Scene shared;
    return shared;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// CPU share of one core while the event loop runs for that long.
double cpuShare(int milliseconds)
{
    const double start = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - start) / (double(wall.elapsed()) / 1000);
}

void BM_OpenToFirstFrame(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.close();
        state.ResumeTiming();
        s.open();
    }
    s.close();
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_SummaryRecompute(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        s.view->controller().dailySummary().calculateSummary(s.tracker, s.engine);
}
BENCHMARK(BM_SummaryRecompute)->Unit(benchmark::kMillisecond);

void BM_PerSecondRefresh(benchmark::State &state)
{
    Scene &s = scene();
    s.open();
    for (auto _ : state) {
        // The tick, the views' queued redraws (today's summary and sessions) and the
        // frame it asks for.
        s.view->controller().timerTick();
        QCoreApplication::sendPostedEvents();
        s.view->repaint();
    }
    s.close();
}
BENCHMARK(BM_PerSecondRefresh)->Unit(benchmark::kMillisecond);

// Not timed by the library: shares of a core over a few seconds, and memory.
void BM_CpuOpenWithDeep3FlameAndClosed(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        s.open();
        state.counters["open_cpu_percent"] = 100 * cpuShare(5000);
        s.close();
        state.counters["closed_cpu_percent"] = 100 * cpuShare(3000);
    }
}
BENCHMARK(BM_CpuOpenWithDeep3FlameAndClosed)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ResidentMemoryOverTwentyCycles(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        s.open();
        s.close();
        const double first = residentMiB();
        for (int i = 0; i < 19; ++i) {
            s.open();
            s.close();
        }
        state.counters["after_first_MiB"] = first;
        state.counters["growth_MiB"] = residentMiB() - first;
    }
}
BENCHMARK(BM_ResidentMemoryOverTwentyCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installViewKit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
