// The quit's work on the main thread with a history of 100,000 sessions: the running
// session ended and handed to the store, with the popover made and opened once, so
// that its session-end handler (the banner, the experiment suggestion and yesterday's
// score) and its views follow the engine as in the program. Goal: well under the
// quit's 5 s bound for the store (under 0.5 s), whatever the history's size. Beside
// it, the same session ended by power-off, which the program may outlive: the
// handler runs.
#include "BenchSessions.h"
#include "BenchUi.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeInputActivityMonitor.h"
#include "FakeSessionFetch.h"
#include "FakeSessionStore.h"
#include "FakeWebsiteTracker.h"
#include "ManualScheduler.h"

#include "engine/FocusViewModel.h"
#include "insights/NotificationManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/popover/MainPopoverController.h"
#include "ui/popover/MainPopoverView.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tamlo;

namespace {

constexpr int kHistorySize = 100000;

// 100,000 sessions over the 65 days the history keeps, newest first, at three
// places and in three categories, as the launch sync hands them over.
const QList<FocusSession> &longHistory(const QDateTime &now)
{
    static const QList<FocusSession> history = [&] {
        QList<FocusSession> sessions;
        sessions.reserve(kHistorySize);
        const QString places[] = {QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Library")};
        const AppCategory categories[] = {AppCategory::coding, AppCategory::writing, AppCategory::research};
        const qint64 step = 65LL * 86400 / kHistorySize;
        for (int i = 0; i < kHistorySize; ++i) {
            FocusSession s = bench::heavySession(now.addSecs(-(qint64(i) + 1) * step - 2400), i);
            s.location = places[i % 3];
            s.primaryCategory = categories[(i / 3) % 3];
            s.activeDuration = 600 + (i * 37) % 3000;
            sessions << s;
        }
        return sessions;
    }();
    return history;
}

// The engine with that history and a session of five minutes running, its
// session-end handler installed as at launch, and the popover opened and closed once.
struct Program
{
    Program()
    {
        auto monitor = std::make_unique<test::FakeInputActivityMonitor>();
        input = monitor.get();
        engine = std::make_unique<FocusViewModel>(FocusViewModel::Services{clock, scheduler, store, cloud, center},
                                                  std::move(monitor));
        tracker.setCurrentApp(TrackedApp{QStringLiteral("com.microsoft.VSCode"),
                                         QStringLiteral("Code"),
                                         QStringLiteral("com.microsoft.VSCode"),
                                         AppCategory::coding,
                                         {},
                                         0});
        engine->configure(&tracker, nullptr, &websites);
        scheduler.runDue();
        engine->setSessionHistory(longHistory(clock.now()));
        MainPopoverController::installSessionEndHandler(*engine, &banners);
        popover = std::make_unique<MainPopoverView>(MainPopoverController::Services{clock, scheduler, &banners},
                                                    engine.get(), &tracker, nullptr);
        popover->show();
        QCoreApplication::processEvents();
        popover->hide();
        QCoreApplication::processEvents();
        for (int second = 0; second < 300; ++second) {
            input->lastInput = clock.now().addSecs(1);
            scheduler.advance(1);
        }
    }
    ~Program()
    {
        popover.reset();
        engine.reset();
    }

    test::FakeClock clock{test::localTime(2026, 3, 10, 15, 0)};
    test::ManualScheduler scheduler{clock};
    NotificationCenter center;
    test::FakeAppTracker tracker;
    test::FakeWebsiteTracker websites;
    test::FakeSessionStore store; // the store's own cost is the store benchmark's
    test::FakeSessionFetch cloud;
    NotificationManager banners{clock, scheduler};
    test::FakeInputActivityMonitor *input = nullptr;
    std::unique_ptr<FocusViewModel> engine;
    std::unique_ptr<MainPopoverView> popover;
};

// The end of the running session with the whole history loaded: on the quit, what
// applicationWillTerminate does on the main thread before it waits for the store
// (tracking stops first); otherwise a power-off, which the program may outlive, so
// the session-end handler runs.
void endTheSession(benchmark::State &state, bool quitting)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        state.ResumeTiming();
        if (quitting)
            program->engine->stopTracking();
        program->engine->endCurrentSessionIfActive();
        QCoreApplication::processEvents(); // what the views queued
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}

void BM_QuitWithALongHistory(benchmark::State &state)
{
    endTheSession(state, true);
}
BENCHMARK(BM_QuitWithALongHistory)->Unit(benchmark::kMillisecond);

void BM_SessionEndWithALongHistory(benchmark::State &state)
{
    endTheSession(state, false);
}
BENCHMARK(BM_SessionEndWithALongHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    log::setSink([](const QString &, bool) {}); // the save path's printed lines
    return bench::runViewBenchmarks(argc, argv);
}
