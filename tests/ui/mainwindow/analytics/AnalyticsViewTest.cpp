// The analytics page's widgets: what each section shows for an empty and a full
// period, the period pills, the pointer over the charts, and the words screen
// readers get.
#include "ui/mainwindow/analytics/AnalyticsView.h"

#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "MotionClock.h"
#include "ViewTest.h"
#include "ui/components/CrossFade.h"
#include "ui/components/PillSelector.h"
#include "ui/components/StatStrip.h"
#include "ui/components/TamloCard.h"
#include "ui/mainwindow/analytics/AnalyticsCharts.h"
#include "ui/mainwindow/analytics/CategoryChart.h"
#include "ui/mainwindow/analytics/SectionEmptyState.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Builds one session that starts at `start` and ends `seconds` later. All of its active time goes
// to the single app `app` and its final place is `place`. For example, 1800 seconds of "Xcode"
// gives a 30-minute session with a one-entry app breakdown. `timeToDeep1` is always set to 600.
FocusSession session(const QDateTime &start, double seconds, const QString &app, const QString &place)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = start.addSecs(qint64(seconds));
    s.activeDuration = seconds;
    s.timeToDeep1 = 600;
    s.appUsageBreakdown = QMap<QString, double>{{app, seconds}};
    s.finalPlaceName = place;
    return s;
}

class AnalyticsViewTest : public ViewTest
{
protected:
    // Fixes "now" at 15:00 local time on Sat Mar 14 2026, stored as UTC, and gives the engine the
    // same instant so the page and the engine agree on which days a period covers. The 7-day
    // period therefore runs Mar 8 to Mar 14.
    AnalyticsViewTest()
    {
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(15, 0)).toUTC());
        engine.clock.set(clock.now());
    }

    // The page is shown before it is returned because Qt's isVisible() is false for any widget in
    // a hidden window, and the tests read section visibility through it. The 900×680 size gives
    // the bar and trend charts real widths for the hit tests below.
    std::unique_ptr<AnalyticsView> makePage()
    {
        auto page = std::make_unique<AnalyticsView>(AnalyticsServices{clock, &engine});
        page->resize(900, 680);
        page->show();
        return page;
    }

    // The pointer moving over a widget, without a button.
    static void moveOver(QWidget *widget, const QPoint &point)
    {
        // Both the local point and its global mapping are given. sendEvent delivers synchronously,
        // so the tooltip and hover state can be checked on the very next line.
        QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }

    // Reads the metric strip's cell values in display order, so a whole strip compares as one
    // list.
    static QStringList metricValues(const AnalyticsView &page)
    {
        QStringList values;
        for (const StatCell *cell : page.metricStrip()->cells())
            values << cell->value();
        return values;
    }

    FakeClock clock;
    FakeFocusEngine engine;
};

} // namespace

// With no history, every metric reads zero and the category and top-apps sections swap their
// charts for empty states. The locations card is hidden outright. The trend still has one point
// per day of the period. With all days equal, the best day named is the first one, Mar 8.
TEST_F(AnalyticsViewTest, AnEmptyPeriodShowsZerosEmptyStatesAndAFlatTrend)
{
    auto page = makePage();
    EXPECT_EQ(metricValues(*page), (QStringList{"0m", "0%", "0", "0m"}));
    EXPECT_TRUE(page->categoriesEmptyState()->isVisible());
    EXPECT_FALSE(page->categoryChart()->isVisible());
    EXPECT_TRUE(page->topAppsEmptyState()->isVisible());
    EXPECT_FALSE(page->topAppsChart()->isVisible());
    EXPECT_FALSE(page->locationsCard()->isVisible());
    EXPECT_EQ(page->trendChart()->points().size(), 7);
    EXPECT_EQ(page->trendSummary()->values(), (QStringList{"0.0h", "0.0h", "0.0h — Mar 8"}));
}

TEST_F(AnalyticsViewTest, SessionsFillEverySectionAndThePillsSwitchThePeriod)
{
    // Two sessions fall in the last 7 days: 30 minutes an hour ago and 90 minutes two days ago.
    // The third, 20 days back, only counts once the 30-day pill is chosen.
    engine.setSessionHistory({session(clock.now().addSecs(-3600), 1800, "Xcode", "Home"),
                              session(clock.now().addDays(-2), 5400, "Pages", "Office"),
                              session(clock.now().addDays(-20), 3600, "Slack", "Home")});
    auto page = makePage();
    // The total is 1800 + 5400 = 7200 seconds, shown as "2h 0m", over 2 sessions. That makes 3600
    // seconds per session, shown as "1h 0m".
    EXPECT_EQ(metricValues(*page), (QStringList{"2h 0m", "83%", "2", "1h 0m"}));
    EXPECT_TRUE(page->categoryChart()->isVisible());
    ASSERT_EQ(page->categoryChart()->legendRows().size(), 2);
    // Pages counts as Writing and Xcode as Coding: 5400/7200 is 75% and 1800/7200 is 25%. The
    // larger share is listed first.
    EXPECT_EQ(page->categoryChart()->donut()->accessibleDescription(),
              "Total 2 hours. Writing 75%, 1 hour 30 minutes; Coding 25%, 30 minutes");
    ASSERT_EQ(page->topAppsChart()->bars().size(), 2);
    // The bar chart's height follows its bar count: 36 per bar plus 40.
    EXPECT_EQ(page->topAppsChart()->height(), 2 * 36 + 40);
    EXPECT_TRUE(page->locationsCard()->isVisible());
    // Places are ordered by focus time, so Office (90 minutes) comes before Home (30 minutes).
    EXPECT_EQ(page->locationsChart()->accessibleDescription(),
              "Office 1 hour 30 minutes, 1 session; Home 30 minutes, 1 session");
    // Said in words, the figures drawn as "1h 30m" and "0m".
    EXPECT_TRUE(page->trendChart()->accessibleDescription().endsWith(
        "Mar 12: 1 hour 30 minutes; Mar 13: 0 minutes; Mar 14: 30 minutes"))
        << page->trendChart()->accessibleDescription().toStdString();
    // The summary row as it is drawn ("2.0h", "0.3h", "1.5h — Mar 12"), in words.
    EXPECT_EQ(page->trendSummary()->accessibleDescription(),
              "Total 2.0 hours; Daily avg 0.3 hours; Best day 1.5 hours, Mar 12");

    // The 30-day pill, pressed as a screen reader or the keyboard presses it.
    const QList<QAbstractButton *> pills = page->periodPicker()->pillButtons();
    ASSERT_EQ(pills.size(), 3);
    // Drawn "7d", "14d", "30d"; said "7 days".
    EXPECT_EQ(pills[2]->text(), "30d");
    EXPECT_EQ(pills[0]->accessibleName(), "7 days");
    EXPECT_EQ(pills[2]->accessibleName(), "30 days");
    EXPECT_TRUE(pills[0]->isChecked());
    // click() goes through the button as keyboard or assistive activation would. The pill then
    // becomes checked and exclusive of the others. The Slack session of day −20 joins the figures:
    // 3 sessions and 3 app bars.
    pills[2]->click();
    EXPECT_EQ(page->model()->selectedPeriod(), AnalyticsPeriod::thirtyDays);
    EXPECT_TRUE(pills[2]->isChecked());
    EXPECT_FALSE(pills[0]->isChecked());
    EXPECT_EQ(page->trendChart()->points().size(), 30);
    EXPECT_EQ(metricValues(*page)[2], "3");
    EXPECT_EQ(page->topAppsChart()->bars().size(), 3);
}

// Tooltips come from hit tests on the top-apps bars and the trend's days. A Leave event clears the
// bar tooltip.
TEST_F(AnalyticsViewTest, ThePointerOverABarOrADayShowsItsTooltipUntilItLeaves)
{
    engine.setSessionHistory({session(clock.now().addSecs(-3600), 1800, "Xcode", "Home"),
                              session(clock.now().addDays(-2), 5400, "Pages", "Office")});
    auto page = makePage();
    HorizontalBarChart *apps = page->topAppsChart();
    // Pages leads: the top band names it.
    QPoint overFirst(apps->width() / 2, 0);
    while (overFirst.y() < apps->height() && apps->barAt(overFirst) != "Pages")
        overFirst.ry() += 1;
    overFirst.ry() += 4;
    ASSERT_EQ(apps->barAt(overFirst), "Pages");
    // The first pixel rows above the first band hit no bar.
    EXPECT_FALSE(apps->barAt(QPoint(apps->width() / 2, 1)));
    moveOver(apps, overFirst);
    ASSERT_TRUE(apps->tooltip());
    EXPECT_EQ(apps->tooltip()->title, "Pages");
    // The detail joins duration, category and share: 5400 seconds is "1h 30m", in Writing, 75% of
    // 7200.
    EXPECT_EQ(apps->tooltip()->detail, "1h 30m · Writing · 75%");
    EXPECT_EQ(page->model()->hoveredApp(), "Pages");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(apps, &leave);
    EXPECT_FALSE(apps->tooltip());

    DailyTrendChart *trend = page->trendChart();
    // 60 pixels in from the right edge, at mid-height, lands on the last day, Mar 14. Its 1800
    // seconds read "0.5h focus".
    const QPoint overLastDay(trend->width() - 60, trend->height() / 2);
    ASSERT_TRUE(trend->dayAt(overLastDay));
    moveOver(trend, overLastDay);
    ASSERT_TRUE(trend->tooltip());
    EXPECT_EQ(trend->tooltip()->title, "Sat, Mar 14");
    EXPECT_EQ(trend->tooltip()->detail, "0.5h focus");
    // The hovered day stays across a change of period.
    page->periodPicker()->pillButtons()[1]->click();
    ASSERT_TRUE(trend->tooltip());
    EXPECT_EQ(trend->tooltip()->title, "Sat, Mar 14");
}

// On screen, a new period cross-fades the column over 0.3 s with ease-in-out and a
// tooltip fades in and out over 0.15 s with ease-out; hidden, both are immediate.
TEST_F(AnalyticsViewTest, APeriodChangeFadesTheColumnAndTooltipsFadeOnlyOnScreen)
{
    // The fades in this test advance only through motion.advance, in seconds.
    MotionClock motion;
    engine.setSessionHistory({session(clock.now().addSecs(-3600), 1800, "Xcode", "Home"),
                              session(clock.now().addDays(-2), 5400, "Pages", "Office")});
    auto page = makePage();
    CrossFade *fade = page->periodFade();
    EXPECT_FALSE(fade->isFading());
    page->periodPicker()->pillButtons()[2]->click();
    EXPECT_TRUE(fade->isFading());
    EXPECT_EQ(fade->progress(), 0);
    // The new figures are already in place; the fade draws a picture of the scroll area's content
    // over them while it runs.
    EXPECT_TRUE(fade->drawsPictureOf(page->scrollArea()->widget())); // the new figures as a picture
    EXPECT_EQ(page->trendChart()->points().size(), 30);              // the figures change at once
    // 0.15 s is half of the 0.3 s cross-fade. On a symmetric ease-in-out curve that is near 0.5,
    // checked loosely between 0.3 and 0.6.
    motion.advance(0.15);
    EXPECT_GT(fade->progress(), 0.3); // about half way on the symmetric curve
    EXPECT_LT(fade->progress(), 0.6);
    // 0.35 s in all passes the 0.3 s length. The fade ends at exactly 1 and leaves neither the
    // picture nor a graphics effect on the content.
    motion.advance(0.2);
    EXPECT_FALSE(fade->isFading());
    EXPECT_EQ(fade->progress(), 1);
    EXPECT_FALSE(fade->drawsPictureOf(page->scrollArea()->widget()));
    EXPECT_FALSE(page->scrollArea()->widget()->graphicsEffect());

    HorizontalBarChart *apps = page->topAppsChart();
    // Setting a tooltip starts a 0.15 s fade-in from opacity 0. Half way, at 0.075 s, ease-out is
    // already past 0.5. At 0.175 s in all, it is fully opaque.
    apps->setTooltip(ChartTooltip{"Pages", "1h 30m", {}});
    EXPECT_TRUE(apps->isFadingTooltip());
    EXPECT_EQ(apps->tooltipOpacity(), 0);
    motion.advance(0.075);
    EXPECT_GT(apps->tooltipOpacity(), 0.5);
    motion.advance(0.1);
    EXPECT_EQ(apps->tooltipOpacity(), 1);
    // Clearing hides the tooltip's content at once but starts the fade-out from full opacity. 0.2
    // s later it reaches 0 and no frames are left queued.
    apps->setTooltip(std::nullopt);
    EXPECT_FALSE(apps->tooltip());
    EXPECT_EQ(apps->tooltipOpacity(), 1); // fading out as it was shown
    motion.advance(0.2);
    EXPECT_EQ(apps->tooltipOpacity(), 0);
    EXPECT_EQ(motion.pendingFrames(), 0);

    // Mid-way when the page goes: both end at once; hidden, nothing moves.
    page->periodPicker()->pillButtons()[0]->click();
    apps->setTooltip(ChartTooltip{"Pages", "1h 30m", {}});
    EXPECT_TRUE(fade->isFading());
    EXPECT_TRUE(apps->isFadingTooltip());
    page->hide();
    EXPECT_FALSE(fade->isFading());
    EXPECT_FALSE(apps->isFadingTooltip());
    EXPECT_EQ(apps->tooltipOpacity(), 1);
    apps->setTooltip(std::nullopt);
    EXPECT_EQ(apps->tooltipOpacity(), 0);
    page->periodPicker()->pillButtons()[1]->click();
    EXPECT_FALSE(fade->isFading());
    EXPECT_EQ(motion.pendingFrames(), 0);
}
