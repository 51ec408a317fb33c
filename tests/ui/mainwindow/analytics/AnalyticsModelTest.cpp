// The analytics page's state: the period, when the figures are worked out again, and
// what each chart's pointer highlights.
#include "ui/mainwindow/analytics/AnalyticsModel.h"

#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Builds a session whose wall span equals its active seconds, with a breakdown that splits those
// seconds 3:1 between Xcode and Slack. The donut test below reads that split as a coding slice of
// 270 degrees and a communication slice of 90.
FocusSession coding(const QDateTime &start, double seconds)
{
    FocusSession s;
    // Each call gets a fresh id, so two sessions built at the same start stay distinct.
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = start.addSecs(qint64(seconds));
    s.activeDuration = seconds;
    s.appUsageBreakdown =
        QMap<QString, double>{{QStringLiteral("Xcode"), seconds * 0.75}, {QStringLiteral("Slack"), seconds * 0.25}};
    return s;
}

class AnalyticsModelTest : public ::testing::Test
{
protected:
    // Both clocks are pinned to 15:00 local on 14 March 2026, so the model and the engine agree on
    // today. The one-hour session from a day back falls within seven days, but the two-hour one
    // from ten days back only falls within fourteen or more.
    AnalyticsModelTest()
    {
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(15, 0)).toUTC());
        engine.clock.set(clock.now());
        engine.setSessionHistory({coding(clock.now().addDays(-1), 3600), coding(clock.now().addDays(-10), 7200)});
    }

    FakeClock clock;
    FakeFocusEngine engine;
};

} // namespace

TEST_F(AnalyticsModelTest, ThePeriodDecidesTheSessionsAndTheSeriesLength)
{
    AnalyticsModel model({clock, &engine});
    EXPECT_EQ(model.selectedPeriod(), AnalyticsPeriod::sevenDays);
    EXPECT_EQ(model.snapshot().sessionCount, 1);
    EXPECT_EQ(model.snapshot().points.size(), 7);
    // The first metric is total focus, so the single 3600-second session reads "1h 0m".
    EXPECT_EQ(model.snapshot().metrics[0].value, "1h 0m");

    QSignalSpy changed(&model, &AnalyticsModel::changed);
    model.setSelectedPeriod(AnalyticsPeriod::fourteenDays);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.snapshot().sessionCount, 2);
    EXPECT_EQ(model.snapshot().points.size(), 14);
    // Fourteen days bring in the older session: 3600 + 7200 = 10800 seconds, "3h 0m".
    EXPECT_EQ(model.snapshot().metrics[0].value, "3h 0m");
    ASSERT_EQ(model.snapshot().apps.size(), 2);
    // Each breakdown sums to its session's active time, so the app total is also 10800.
    EXPECT_DOUBLE_EQ(model.snapshot().appsTotal, 10800);
}

TEST_F(AnalyticsModelTest, FiguresFollowTheHistoryAndTheClockOnlyWhenTheWindowChanges)
{
    AnalyticsModel model({clock, &engine});
    QSignalSpy changed(&model, &AnalyticsModel::changed);

    // A tick within the same day and window: nothing to work out again.
    clock.advance(60);
    // The engine's clock must move with the fixture's. The elapsed change is the tick the model
    // hears, and at 15:01 neither the day nor the window has changed.
    engine.clock.set(clock.now());
    engine.setElapsedSeconds(60);
    EXPECT_EQ(changed.size(), 0);

    // A finished session joins the history.
    QList<FocusSession> history = engine.sessionHistory();
    // The session is prepended because the history runs newest first. Since it starts now, it
    // joins the one-day-old session in the seven-day window.
    history.prepend(coding(clock.now(), 600));
    engine.setSessionHistory(history);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.snapshot().sessionCount, 2);

    // Past midnight the series moves on by a day.
    clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 0, 5)).toUTC());
    // This is five seconds past midnight on 15 March. The next elapsed tick is what lets the model
    // notice the new day and emit a second time.
    engine.clock.set(clock.now());
    engine.setElapsedSeconds(61);
    EXPECT_EQ(changed.size(), 2);
    // The series now ends at the new local midnight, expressed in UTC.
    EXPECT_EQ(model.snapshot().points.last().date, QDate(2026, 3, 15).startOfDay().toUTC());
}

TEST_F(AnalyticsModelTest, TheRingAndTheLegendHighlightACategory)
{
    AnalyticsModel model({clock, &engine});
    ASSERT_EQ(model.snapshot().slices.size(), 2); // coding 75 %, communication 25 %
    // A 200 by 200 chart puts the centre at (100, 100), with an outer radius of 100 and an inner
    // one of 55, the same radii the rules test derives from a smaller side of 200.
    model.setDonutChartSize(QSizeF(200, 200));

    // On the ring on the right (coding runs from 0 to 270 degrees).
    model.moveOverDonut(QPointF(180, 100));
    // (180, 100) is 80 from the centre, which lies between 55 and 100. It sits 90 degrees
    // clockwise from the top, inside coding's 0 to 270.
    EXPECT_TRUE(model.isWithinDonutRing());
    EXPECT_EQ(model.hoveredCategory(), AppCategory::coding);
    // On the ring on the upper left: communication.
    model.moveOverDonut(QPointF(40, 40));
    // (40, 40) is about 85 from the centre at 315 degrees, which is within communication's 270 to
    // 360.
    EXPECT_EQ(model.hoveredCategory(), AppCategory::communication);
    // In the hole: nothing.
    model.moveOverDonut(QPointF(110, 100));
    // (110, 100) is only 10 from the centre, so it lies in the hole.
    EXPECT_FALSE(model.isWithinDonutRing());
    EXPECT_FALSE(model.hoveredCategory());
    // One pixel below the first point is about 90.7 degrees, still coding, so the hover returns
    // after the hole.
    model.moveOverDonut(QPointF(180, 101));
    EXPECT_EQ(model.hoveredCategory(), AppCategory::coding);
    // Leaving the ring clears both the hover and the selected slice.
    model.leaveDonut();
    EXPECT_FALSE(model.hoveredCategory());
    EXPECT_FALSE(model.selectedSlice());

    // A legend row sets the same hovered category as the ring does.
    model.enterLegendRow(AppCategory::communication);
    EXPECT_EQ(model.hoveredCategory(), AppCategory::communication);
    model.leaveLegendRow();
    EXPECT_FALSE(model.hoveredCategory());
}

TEST_F(AnalyticsModelTest, APositionWithoutAValueKeepsTheHoverAndLeavingEmptiesIt)
{
    AnalyticsModel model({clock, &engine});
    QSignalSpy hover(&model, &AnalyticsModel::hoverChanged);

    model.hoverApp(QStringLiteral("Xcode"));
    // An empty position keeps the last app; only leaveApps clears it.
    model.hoverApp(std::nullopt);
    EXPECT_EQ(model.hoveredApp(), "Xcode");
    model.leaveApps();
    EXPECT_FALSE(model.hoveredApp());

    // A time is kept as the start of its local day, so 17:40 on 12 March reads back as that
    // midnight.
    model.hoverDay(QDateTime(QDate(2026, 3, 12), QTime(17, 40)).toUTC());
    model.hoverDay(std::nullopt);
    EXPECT_EQ(model.timelineHoverDate(), QDate(2026, 3, 12).startOfDay().toUTC());
    // The hovered day stays when the period changes.
    model.setSelectedPeriod(AnalyticsPeriod::thirtyDays);
    EXPECT_EQ(model.timelineHoverDate(), QDate(2026, 3, 12).startOfDay().toUTC());
    model.leaveTrend();
    EXPECT_FALSE(model.timelineHoverDate());

    model.hoverLocation(QStringLiteral("Home"));
    // Hovering the same place again must not emit, because hover only signals a real change.
    model.hoverLocation(QStringLiteral("Home"));
    // Five signals so far: one each for Xcode, leaving the apps, the day, leaving the trend and
    // Home. The empty positions, the period switch and the repeated Home add none.
    EXPECT_EQ(hover.size(), 5);
    model.leaveLocations();
    // A second leave, with nothing hovered, emits nothing.
    model.leaveLocations();
    EXPECT_EQ(hover.size(), 6);
}

TEST_F(AnalyticsModelTest, AnEngineThatGoesAwayLeavesAnEmptyPage)
{
    // The engine is allocated on the heap so the test can delete it while the model still refers
    // to it.
    auto *gone = new FakeFocusEngine;
    gone->clock.set(clock.now());
    gone->setSessionHistory({coding(clock.now().addDays(-1), 3600)});
    AnalyticsModel model({clock, gone});
    EXPECT_EQ(model.snapshot().sessionCount, 1);
    delete gone;
    // Evaluating after the engine is gone leaves no sessions, yet the series keeps one zero point
    // for each of the seven days.
    model.evaluate();
    EXPECT_EQ(model.snapshot().sessionCount, 0);
    EXPECT_EQ(model.snapshot().points.size(), 7);
}
