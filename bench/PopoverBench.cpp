// The popover's timing and footprint goals, offscreen: opening it to its first
// painted frame, the per-second refresh with 2,000 sessions in the history, the CPU
// it takes while open with the deep-3 flame animating, while its tab changes fade,
// while a session card opens and closes, and once closed, and its resident memory
// over 20 open/close cycles.
#include "BenchSessions.h"
#include "BenchUi.h"
#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include "insights/NotificationManager.h"
#include "platform/Scheduler.h"
#include "ui/components/Motion.h"
#include "ui/components/PlainButton.h"
#include "ui/components/ViewKit.h"
#include "ui/popover/MainPopoverView.h"
#include "ui/shared/CollapsibleSessionCard.h"
#include "ui/shared/SessionWidgets.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QScrollArea>
#include <QTimer>

using namespace tamlo;

namespace {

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
        counter.waitForFrame(before);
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
    bench::PaintCounter counter;
    std::unique_ptr<MainPopoverView> view;
};

Scene &scene()
{
    static Scene shared;
    return shared;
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
        state.counters["open_cpu_percent"] = 100 * bench::cpuShare(5000);
        s.close();
        state.counters["closed_cpu_percent"] = 100 * bench::cpuShare(3000);
    }
}
BENCHMARK(BM_CpuOpenWithDeep3FlameAndClosed)->Iterations(1)->Unit(benchmark::kSecond);

// The motions of the shell while it is used: a tab change every second (the pages'
// cross-fade, the highlight's ease-out) over the deep-3 flame, then closed mid-fade:
// nothing may run once it is closed.
void BM_CpuWhileMotionsRunAndClosed(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        s.open();
        int next = 0;
        QTimer changes;
        QObject::connect(&changes, &QTimer::timeout, [&] {
            next = (next + 1) % int(tabBarTabs().size());
            s.view->tabButton(tabBarTabs()[size_t(next)])->click();
        });
        changes.start(1000);
        state.counters["animating_cpu_percent"] = 100 * bench::cpuShare(6000);
        changes.stop();
        s.view->tabButton(tabBarTabs()[0])->click();
        s.close();
        state.counters["moving_after_close"] = Motion::movingCount();
        state.counters["closed_cpu_percent"] = 100 * bench::cpuShare(3000);
    }
}
BENCHMARK(BM_CpuWhileMotionsRunAndClosed)->Iterations(1)->Unit(benchmark::kSecond);

// One of today's session cards, scrolled into view, opened and closed every second
// over the deep-3 flame; nothing may run once the popover is closed.
void BM_CpuWhileASessionCardOpensAndCloses(benchmark::State &state)
{
    Scene &s = scene();
    // Three sessions today by the popover's clock (the program's), the newest first.
    const QList<FocusSession> history = s.engine.sessionHistory();
    QList<FocusSession> withToday = history;
    const QDateTime dayStart = QDateTime(QDate::currentDate(), QTime(0, 0)).toUTC();
    for (int i = 0; i < 3; ++i)
        withToday.prepend(bench::heavySession(dayStart.addSecs(qint64(i) * 600), i));
    s.engine.setSessionHistory(withToday);
    for (auto _ : state) {
        s.open();
        auto *card = s.view->findChild<CollapsibleSessionCard *>();
        if (!card) {
            state.SkipWithError("no session card on the Focus page");
            break;
        }
        for (QWidget *up = card->parentWidget(); up; up = up->parentWidget()) {
            if (auto *page = qobject_cast<QScrollArea *>(up)) {
                page->ensureWidgetVisible(card);
                break;
            }
        }
        QTimer toggles;
        QObject::connect(&toggles, &QTimer::timeout, card, [card] { card->header()->click(); });
        toggles.start(1000);
        state.counters["toggling_cpu_percent"] = 100 * bench::cpuShare(6000);
        toggles.stop();
        if (card->isExpanded())
            card->header()->click();
        s.close();
        state.counters["moving_after_close"] = Motion::movingCount();
    }
    s.engine.setSessionHistory(history);
}
BENCHMARK(BM_CpuWhileASessionCardOpensAndCloses)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ResidentMemoryOverTwentyCycles(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        s.open();
        s.close();
        const double first = bench::residentMiB();
        for (int i = 0; i < 19; ++i) {
            s.open();
            s.close();
        }
        state.counters["after_first_MiB"] = first;
        state.counters["growth_MiB"] = bench::residentMiB() - first;
    }
}
BENCHMARK(BM_ResidentMemoryOverTwentyCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runViewBenchmarks(argc, argv);
}
