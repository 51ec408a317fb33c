// The Analytics page's period switch, offscreen: with 2,000 sessions over 65 days in
// the history, a press of the next period's pill works the page's figures out again
// and ends with the repainted frame.
#include "BenchSessions.h"
#include "BenchUi.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include "ui/components/PillSelector.h"
#include "ui/components/ViewKit.h"
#include "ui/mainwindow/analytics/AnalyticsView.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>

using namespace tamlo;

namespace {

void BM_PeriodSwitchToFirstFrame(benchmark::State &state)
{
    test::FakeClock clock;
    test::FakeFocusEngine engine;
    engine.clock.set(clock.now());
    QList<FocusSession> history;
    for (int i = 0; i < 2000; ++i)
        history << bench::heavySession(clock.now().addSecs(-qint64(i) * 2800), i);
    engine.setSessionHistory(history);

    AnalyticsView page(AnalyticsServices{clock, &engine});
    page.resize(800, 680);
    page.show();
    bench::PaintCounter counter;
    qApp->installEventFilter(&counter);
    counter.waitForFrame(counter.paints);

    const QList<QAbstractButton *> pills = page.periodPicker()->pillButtons();
    qsizetype next = 0;
    for (auto _ : state) {
        next = (next + 1) % pills.size();
        const int before = counter.paints;
        pills[next]->click();
        counter.waitForFrame(before);
    }
    qApp->removeEventFilter(&counter);
    state.counters["sessions_30d"] = double(engine.sessionsInPeriod(AnalyticsPeriod::thirtyDays).size());
}
BENCHMARK(BM_PeriodSwitchToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runViewBenchmarks(argc, argv);
}
