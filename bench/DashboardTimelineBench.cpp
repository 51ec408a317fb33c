// The dashboard's focus-depth timeline: building the 288 buckets for a day of 100
// saved sessions and a running one, and one pointer move over the chart (the hover
// mapping, the state change and the repaint of the rule and tooltip), offscreen.
#include "BenchUi.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "ManualScheduler.h"

#include "ui/components/ViewKit.h"
#include "ui/mainwindow/dashboard/DashboardViewModel.h"
#include "ui/mainwindow/dashboard/FocusDepthSection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

using namespace tamlo;

namespace {

const QDate kDay(2026, 3, 10);

// 100 sessions of 10 minutes, one every 14 minutes from midnight, newest first.
QList<FocusSession> hundredSessions()
{
    QList<FocusSession> sessions;
    for (int i = 99; i >= 0; --i) {
        FocusSession session;
        session.id = QUuid::createUuid();
        session.startTime = QDateTime(kDay, QTime(0, 0)).addSecs(i * 14 * 60);
        session.endTime = session.startTime.addSecs(10 * 60);
        session.activeDuration = 540;
        session.timeToDeep1 = i % 3 == 0 ? std::nullopt : std::optional<double>(120);
        session.maxLevel = FocusLevel(1 + i % 4);
        sessions << session;
    }
    return sessions;
}

const QDateTime kNow(kDay, QTime(23, 40));

void BM_BuildTimelineBucketsForHundredSessions(benchmark::State &state)
{
    const QList<FocusSession> sessions = hundredSessions();
    const RunningTimelineSession running{QDateTime(kDay, QTime(23, 25)), FocusLevel::deep1};
    for (auto _ : state)
        benchmark::DoNotOptimize(buildTimelineBuckets(sessions, running, kNow));
}
BENCHMARK(BM_BuildTimelineBucketsForHundredSessions)->Unit(benchmark::kMillisecond);

void BM_TimelineHoverMove(benchmark::State &state)
{
    test::FakeClock clock(kNow);
    test::ManualScheduler scheduler(clock);
    test::FakeFocusEngine engine;
    engine.clock.set(kNow);
    engine.setSessionHistory(hundredSessions());
    DashboardServices services{clock, scheduler};
    services.focusViewModel = &engine;
    DashboardViewModel model(services);
    model.appear();
    FocusDepthChart chart(model);
    chart.resize(560, 170);
    chart.show();
    // Each frame painted into an image at the widget's density, so every move pays
    // for its paint; the curve and axes are drawn once, on the first.
    QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);
    chart.render(&frame);

    // A sweep across the plot, one move per iteration.
    int x = 0;
    for (auto _ : state) {
        x = (x + 7) % 500;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 80), chart.mapToGlobal(QPointF(x, 80)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        chart.render(&frame);
    }
}
BENCHMARK(BM_TimelineHoverMove)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    return bench::runViewBenchmarks(argc, argv);
}
