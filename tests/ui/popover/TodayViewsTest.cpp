// The session cards, today's summary section and the Today page inside the popover,
// with fakes: one card open at a time, five cards and the link to all, the folds,
// the running session's card, the figures both pages show, and extreme histories.
#include "ui/popover/MainPopoverView.h"

#include "engine/TextFormatting.h"
#include "ui/components/CardShadow.h"
#include "ui/components/Motion.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/popover/CurrentSessionCard.h"
#include "ui/popover/TodayPage.h"
#include "ui/popover/TodaysSessionsCard.h"
#include "ui/popover/TodaysSummarySection.h"
#include "ui/popover/TodaysSummaryStatsCard.h"
#include "ui/shared/CollapsibleSessionCard.h"
#include "ui/shared/SessionWidgets.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "ManualScheduler.h"
#include "MotionClock.h"
#include "ScopedTimeZone.h"
#include "ViewTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tamlo;
using namespace tamlo::test;

namespace {

FocusSession finished(const QDateTime &start, double active, std::optional<double> timeToDeep1 = 300,
                      FocusLevel level = FocusLevel::deep2)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = start;
    session.endTime = start.addSecs(qint64(active));
    session.activeDuration = active;
    session.timeToDeep1 = timeToDeep1;
    session.maxLevel = level;
    session.primaryCategory = AppCategory::coding;
    return session;
}

class TodayViewsTest : public ViewTest
{
protected:
    TodayViewsTest()
    {
        // Tuesday 10 March 2026, 16:00 in Berlin.
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(15, 0), QTimeZone::utc()));
        engine.clock.set(clock.now());
        view = std::make_unique<MainPopoverView>(MainPopoverController::Services{clock, scheduler}, &engine, &tracker,
                                                 nullptr);
    }

    // Sessions of 20 minutes today, one an hour from 8:00, newest last.
    QList<FocusSession> sessionsToday(int count)
    {
        QList<FocusSession> sessions;
        const QDateTime eight(QDate(2026, 3, 10), QTime(8, 0), Qt::LocalTime);
        for (int i = 0; i < count; ++i)
            sessions << finished(eight.addSecs(qint64(i) * 3600).toUTC(), 1200);
        return sessions;
    }

    void open()
    {
        view->show();
        QCoreApplication::processEvents();
    }

    TodaysSummarySection *section() const { return view->findChild<TodaysSummarySection *>(); }
    TodaysSessionsCard *sessionsCard() const { return section()->sessionsCard(); }
    TodayPage *todayPage() const { return qobject_cast<TodayPage *>(view->page(PopoverPage::today)); }

    ScopedTimeZone berlin; // the days and hours below are Berlin's
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeFocusEngine engine;
    FakeAppTracker tracker;
    std::unique_ptr<MainPopoverView> view;
};

} // namespace

TEST_F(TodayViewsTest, OneSessionCardOfAListIsOpenAtATime)
{
    SessionExpansion expansion;
    const QList<FocusSession> sessions = sessionsToday(2);
    CollapsibleSessionCard first(sessions[0], &expansion);
    CollapsibleSessionCard second(sessions[1], &expansion);
    first.show();
    second.show();
    EXPECT_FALSE(first.details());

    QTest::mouseClick(first.header(), Qt::LeftButton);
    EXPECT_TRUE(first.isExpanded());
    ASSERT_TRUE(first.details());
    // Deep after 5 minutes at deep 2, unfragmented: quick start is not below 300 s.
    ASSERT_EQ(first.badges().size(), 1);
    EXPECT_EQ(first.badges()[0]->type(), SessionBadgeType::focused);

    QTest::mouseClick(second.header(), Qt::LeftButton);
    EXPECT_FALSE(first.isExpanded());
    EXPECT_FALSE(first.details());
    EXPECT_TRUE(second.isExpanded());

    QTest::mouseClick(second.header(), Qt::LeftButton);
    EXPECT_EQ(expansion.id(), std::nullopt);
    EXPECT_FALSE(second.details());
}

// Opening a session card folds its details in on a spring, fading them in; closing
// folds them away, and they go once the fold has ended.
TEST_F(TodayViewsTest, ASessionCardOpensAndClosesOnASpring)
{
    MotionClock motion;
    SessionExpansion expansion;
    QWidget list;
    auto *column = new QVBoxLayout(&list);
    auto *card = new CollapsibleSessionCard(sessionsToday(1)[0], &expansion, &list);
    column->addWidget(card);
    column->addStretch(1);
    list.resize(360, 400);
    list.show();
    QCoreApplication::processEvents();
    const int closedHeight = card->height();

    QTest::mouseClick(card->header(), Qt::LeftButton);
    ASSERT_TRUE(card->details());
    FoldReveal *fold = card->detailsFold();
    ASSERT_TRUE(fold);
    EXPECT_TRUE(fold->isMoving());
    motion.advance(0.12);
    QCoreApplication::processEvents();
    EXPECT_GT(fold->fraction(), 0);
    EXPECT_LT(fold->fraction(), 1);
    EXPECT_TRUE(card->details()->graphicsEffect()); // fading in
    EXPECT_GT(card->height(), closedHeight);
    motion.advance(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(fold->fraction(), 1);
    EXPECT_FALSE(card->details()->graphicsEffect());
    const int openHeight = card->height();
    EXPECT_EQ(motion.pendingFrames(), 0);

    // Closing: the details stay while they fold away, then go.
    QTest::mouseClick(card->header(), Qt::LeftButton);
    EXPECT_FALSE(card->isExpanded());
    ASSERT_TRUE(card->details());
    motion.advance(0.12);
    QCoreApplication::processEvents();
    EXPECT_TRUE(card->details()->isVisible());
    EXPECT_TRUE(card->details()->graphicsEffect()); // fading out
    EXPECT_LT(card->height(), openHeight);
    motion.advance(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->details());
    EXPECT_FALSE(card->detailsFold());
    EXPECT_EQ(card->height(), closedHeight);
    EXPECT_EQ(motion.pendingFrames(), 0);
}

// Today's summary card, today's sessions card and the running session's card each
// cast a faint shadow, black at 5 %, blur radius 4, 2 down, with room for all of it.
TEST_F(TodayViewsTest, TheCardsCastAFaintShadowWithRoomForIt)
{
    engine.setSessionHistory(sessionsToday(2));
    engine.setSessionActive(true);
    open();
    const QWidget *cards[] = {section()->statsCard(), sessionsCard(), sessionsCard()->currentSessionCard()};
    for (const QWidget *card : cards) {
        SCOPED_TRACE(card->accessibleName().toStdString());
        const auto *shadow = card->findChild<CardShadow *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(shadow);
        const ShadowLook look = shadow->look();
        EXPECT_EQ(look.color.rgb(), QColor(Qt::black).rgb());
        EXPECT_NEAR(look.color.alphaF(), 0.05, 0.002);
        EXPECT_EQ(look.radius, 4);
        EXPECT_EQ(look.y, 2);
        const QWidget *painter = shadow->painter();
        ASSERT_TRUE(painter);
        EXPECT_TRUE(painter->isVisible());
        const QWidget *host = painter->parentWidget();
        EXPECT_TRUE(painter->geometry().contains(QRect(card->mapTo(host, QPoint()), card->size())));
        EXPECT_TRUE(host->rect().contains(painter->geometry())) << "cut by its host";
    }
}

// A long second line elides its application: the card never asks for more than
// the popover's list gives it.
TEST_F(TodayViewsTest, ALongHeaderElidesItsApplicationRatherThanWideningTheList)
{
    FocusSession session = finished(sessionsToday(1)[0].startTime, 1200, 300, FocusLevel::deep2);
    session.primaryApp = QStringLiteral("Visual Studio Code");
    session.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Visual Studio Code"), 1200}};
    SessionExpansion expansion;
    CollapsibleSessionCard card(session, &expansion);
    ASSERT_EQ(sessionCardPresentation(session).summaryText(), "Coding, Sustained deep focus, Visual Studio Code");
    EXPECT_LE(card.minimumSizeHint().width(), MainPopoverView::kWidth - 2 * 20 - 2 * 16);
}

TEST_F(TodayViewsTest, FiveCardsThenTheLinkToAllThatSelectsHistory)
{
    engine.setSessionHistory(sessionsToday(5));
    open();
    ASSERT_TRUE(section()->isVisible());
    EXPECT_EQ(sessionsCard()->sessionCards().size(), 5);
    EXPECT_FALSE(sessionsCard()->viewAllButton()->isVisible());
    EXPECT_EQ(sessionsCard()->completedHeader()->title(), "Completed Sessions (5)");

    const QList<FocusSession> six = sessionsToday(6);
    engine.setSessionHistory(six);
    QCoreApplication::processEvents();
    ASSERT_EQ(sessionsCard()->sessionCards().size(), 5);
    // Newest first: the 13:00 session leads, the 8:00 one is left out.
    EXPECT_EQ(sessionsCard()->sessionCards().first()->session().id, six.last().id);
    ASSERT_TRUE(sessionsCard()->viewAllButton()->isVisible());
    EXPECT_EQ(sessionsCard()->viewAllLabel()->text(), "View All 6 Sessions");

    // The open card of the list is the popover's.
    QTest::mouseClick(sessionsCard()->sessionCards()[1]->header(), Qt::LeftButton);
    EXPECT_EQ(view->controller().expandedTodaysSessionId(), six[4].id);

    // Folding the list hides the cards and the link; the count stays.
    QTest::mouseClick(sessionsCard()->completedHeader(), Qt::LeftButton);
    EXPECT_FALSE(sessionsCard()->sessionCards().first()->isVisible());
    EXPECT_FALSE(sessionsCard()->viewAllButton()->isVisible());
    EXPECT_EQ(sessionsCard()->completedHeader()->title(), "Completed Sessions (6)");
    QTest::mouseClick(sessionsCard()->completedHeader(), Qt::LeftButton);

    // "View All" shows the Today page with no tab highlighted.
    QTest::mouseClick(sessionsCard()->viewAllButton(), Qt::LeftButton);
    EXPECT_EQ(view->controller().selectedTab(), Tab::history);
    EXPECT_TRUE(todayPage()->isVisible());
    for (Tab tab : tabBarTabs())
        EXPECT_FALSE(view->tabButton(tab)->isChecked());
    EXPECT_EQ(todayPage()->sessionRows().size(), 5);
}

TEST_F(TodayViewsTest, TheRunningSessionAndTheEmptyDay)
{
    open();
    EXPECT_TRUE(sessionsCard()->emptyText()->isVisible());
    EXPECT_FALSE(sessionsCard()->currentSessionCard()->isVisible());

    TrackedApp editor;
    editor.name = QStringLiteral("Editor");
    editor.category = AppCategory::coding;
    tracker.setCurrentApp(editor);
    // The engine's effective activity is not what row 2 names: that is the tracker's.
    engine.setEffectiveDisplay(QStringLiteral("Notes"), AppCategory::writing);
    engine.setSessionActive(true);
    // The clock is the elapsed time, not the fewer weighted active seconds; 25 of
    // the elapsed seconds went to no application.
    engine.setElapsedSeconds(3750);
    engine.setActiveSeconds(3100);
    engine.setFocusLevel(FocusLevel::deep3);
    engine.setCurrentSessionActivityBreakdown({{AppCategory::coding, 2000}, {AppCategory::writing, 1725}});
    engine.setTimeToNextLevel(std::nullopt);
    QCoreApplication::processEvents();
    CurrentSessionCard *card = sessionsCard()->currentSessionCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_FALSE(sessionsCard()->emptyText()->isVisible());
    EXPECT_EQ(card->elapsedLabel()->text(), "1h 2m 30s");
    EXPECT_EQ(card->activityTexts(), (QStringList{"Coding", "in", "Editor"}));
    EXPECT_EQ(card->levelLabel()->text(), displayName(FocusLevel::deep3));
    EXPECT_EQ(card->progressBar()->level(), FocusLevel::deep3);
    EXPECT_EQ(card->progressBar()->progress(), 1.0);
    // Each category's own seconds and their share of the elapsed time.
    EXPECT_EQ(card->activityRows(), (QList<QStringList>{{"Coding", "53%", "33m 20s"}, {"Writing", "46%", "28m 45s"}}));
    EXPECT_EQ(card->outlookText()->isVisible(), false);
    EXPECT_TRUE(card->outlookRow()->isVisible()); // "In Peak State"

    engine.setTimeToNextLevel(90);
    QCoreApplication::processEvents();
    EXPECT_EQ(card->outlookText()->text(), "1m 30s");

    // Another application in front: row 2 follows the tracker.
    TrackedApp mail;
    mail.name = QStringLiteral("Mail");
    mail.category = AppCategory::communication;
    tracker.setCurrentApp(mail);
    QCoreApplication::processEvents();
    EXPECT_EQ(card->activityTexts(), (QStringList{"Communication", "in", "Mail"}));

    // Folding the section hides the card; folding the whole card hides the body.
    QTest::mouseClick(sessionsCard()->currentHeader(), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
    QTest::mouseClick(sessionsCard()->cardHeader(), Qt::LeftButton);
    EXPECT_FALSE(sessionsCard()->body()->isVisible());
    QTest::mouseClick(sessionsCard()->cardHeader(), Qt::LeftButton);
    EXPECT_TRUE(sessionsCard()->currentHeader()->isVisible());
    EXPECT_FALSE(card->isVisible()); // the section keeps its fold
}

// The card's three folds move on their spring, fading with it, only on screen: the
// cards of a closing list stay until the fold has closed, a fold of a closed popover
// ends at once, and a popover being made takes its folds' state without motion.
TEST_F(TodayViewsTest, TheCardsFoldsMoveOnScreenAndKeepTheirContentUntilClosed)
{
    MotionClock motion;
    engine.setSessionHistory(sessionsToday(6));
    engine.setSessionActive(true);
    TodaysSessionsCard *card = sessionsCard();
    EXPECT_FALSE(card->listFold()->isMoving());
    EXPECT_EQ(card->listFold()->fraction(), 1);
    open();

    QTest::mouseClick(card->completedHeader(), Qt::LeftButton);
    FoldReveal *list = card->listFold();
    EXPECT_TRUE(list->isMoving());
    EXPECT_FALSE(list->isOpen());
    EXPECT_TRUE(card->sessionCards().first()->isVisible()); // it folds away from where it was
    EXPECT_TRUE(card->viewAllButton()->isVisible());
    motion.advance(0.12);
    EXPECT_GT(list->fraction(), 0);
    EXPECT_LT(list->fraction(), 1);
    EXPECT_TRUE(card->sessionCards().first()->isVisible());
    EXPECT_TRUE(card->viewAllButton()->parentWidget()->graphicsEffect()); // fading with the fold
    motion.advance(2);
    EXPECT_FALSE(list->isMoving());
    EXPECT_EQ(list->fraction(), 0);
    EXPECT_FALSE(card->sessionCards().first()->isVisible());
    EXPECT_FALSE(card->viewAllButton()->isVisible());
    EXPECT_FALSE(card->viewAllButton()->parentWidget()->graphicsEffect());
    EXPECT_EQ(motion.pendingFrames(), 0);

    // Opening again, then the whole card and the running session's card.
    QTest::mouseClick(card->completedHeader(), Qt::LeftButton);
    QTest::mouseClick(card->currentHeader(), Qt::LeftButton);
    QTest::mouseClick(card->cardHeader(), Qt::LeftButton);
    EXPECT_TRUE(card->bodyFold()->isMoving());
    EXPECT_TRUE(card->currentFold()->isMoving());
    motion.advance(2);
    EXPECT_EQ(list->fraction(), 1);
    EXPECT_EQ(card->currentFold()->fraction(), 0);
    EXPECT_EQ(card->bodyFold()->fraction(), 0);
    EXPECT_FALSE(card->body()->isVisible());

    // The popover closing mid-fold: the fold ends at once.
    QTest::mouseClick(card->cardHeader(), Qt::LeftButton);
    motion.advance(0.05);
    EXPECT_TRUE(card->bodyFold()->isMoving());
    view->hide();
    EXPECT_FALSE(card->bodyFold()->isMoving());
    EXPECT_EQ(card->bodyFold()->fraction(), 1);
    EXPECT_FALSE(card->body()->graphicsEffect());
    EXPECT_EQ(motion.pendingFrames(), 0);
}

TEST_F(TodayViewsTest, TheSummaryCardCountsTodaysSessionsAndTheTodayPageShowsTheSummarysTotals)
{
    // Four productive applications in the tracker: the summary counts them as its
    // "sessions", and their time as its deep work.
    QList<TrackedApp> apps;
    for (int i = 0; i < 4; ++i) {
        TrackedApp app;
        app.id = QStringLiteral("app.%1").arg(i);
        app.name = QStringLiteral("App %1").arg(i);
        app.category = AppCategory::coding;
        app.totalTime = 20000;
        apps << app;
    }
    tracker.setTrackedApps(apps);
    // Two sessions today: 20 minutes each, 15 of them deep.
    engine.setSessionHistory(sessionsToday(2));
    open();
    const std::optional<DailySummary> summary = view->controller().dailySummary().summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->sessionCount, 4);
    EXPECT_GT(summary->deepWorkTime, summary->totalFocusTime);

    TodaysSummaryStatsCard *stats = section()->statsCard();
    EXPECT_EQ(stats->totalFocus()->value(), "40m");
    EXPECT_EQ(stats->deepWork()->value(), "30m");
    EXPECT_FALSE(stats->details()->isVisible());
    QTest::mouseClick(stats->summaryRow(), Qt::LeftButton);
    ASSERT_TRUE(stats->details()->isVisible());
    EXPECT_EQ(stats->sessionCount()->text(), "2");
    EXPECT_EQ(stats->qualityText()->text(), "High");
    EXPECT_FALSE(stats->appsRow()->isVisible());
    // Nothing deep yesterday and deep work today.
    EXPECT_EQ(stats->comparisonText()->text(), "Deep work: +100% vs yesterday");

    QTest::mouseClick(view->tabButton(Tab::today), Qt::LeftButton);
    QCoreApplication::processEvents();
    TodayPage *page = todayPage();
    ASSERT_TRUE(page->isVisible());
    // The Today page's totals are the summary's: its count of productive
    // applications under "Sessions" and their time as the deep work, larger here
    // than the focus time.
    EXPECT_EQ(page->totalFocus()->value(), "40m");
    EXPECT_EQ(page->sessions()->value(), "4");
    EXPECT_EQ(page->deepWork()->value(), formatDuration(summary->deepWorkTime));
    EXPECT_EQ(page->deepWork()->value(), "22h 13m");
    EXPECT_EQ(page->sessionRows().size(), 2);
    EXPECT_EQ(page->streakText()->text(), "1-day streak");
    EXPECT_FALSE(page->emptyState()->isVisible());

    // The running session's elapsed time joins the total and, while it is deep, its
    // deep-work total the deep work: 25 minutes elapsed (20 of them weighted), 7m42s
    // of deep work.
    const QDateTime start = clock.now().addSecs(-1500);
    engine.setSessionStartTime(start);
    engine.setSessionActive(true);
    engine.setElapsedSeconds(1500);
    engine.setActiveSeconds(1200);
    engine.setFocusLevel(FocusLevel::deep1);
    engine.setDeep1ReachedTime(start.addSecs(600));
    engine.setCurrentDeepWorkTotal(462);
    scheduler.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->totalFocus()->value(), "1h 5m");
    EXPECT_EQ(page->deepWork()->value(), formatDuration(view->controller().dailySummary().summary()->deepWorkTime));
}

// Today's summary card: the summary's total, which holds the running session's
// elapsed time while it runs, and the deep work of today's sessions plus the running
// session's deep-work total while it runs in deep focus.
TEST_F(TodayViewsTest, TheSummaryCountsTheRunningSessionAsTheEngineHoldsIt)
{
    // Two sessions today: 40 minutes, 30 of them deep.
    engine.setSessionHistory(sessionsToday(2));
    open();
    TodaysSummaryStatsCard *stats = section()->statsCard();
    const struct
    {
        const char *what;
        bool running;
        FocusLevel level;
        double deepTotal;
        QString total;
        QString deep;
    } cases[] = {
        {"warming up", true, FocusLevel::warmUp, 0, "1h 0m", "30m"},
        {"deep focus", true, FocusLevel::deep1, 462, "1h 0m", "37m"},
        {"sustained deep focus", true, FocusLevel::deep2, 1500, "1h 0m", "55m"},
        {"paused at deep focus", false, FocusLevel::deep1, 462, "40m", "30m"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        engine.setSessionStartTime(clock.now().addSecs(-1200));
        engine.setSessionActive(c.running);
        engine.setElapsedSeconds(1200);
        engine.setActiveSeconds(900);
        engine.setFocusLevel(c.level);
        engine.setDeep1ReachedTime(clock.now().addSecs(-600));
        engine.setCurrentDeepWorkTotal(c.deepTotal);
        scheduler.advance(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(stats->totalFocus()->value(), c.total);
        EXPECT_EQ(stats->deepWork()->value(), c.deep);
    }
}

// The running session's bar fills the level's number over 4 at any time within the
// level.
TEST_F(TodayViewsTest, TheRunningSessionsBarFillsAQuarterPerLevel)
{
    open();
    engine.setSessionActive(true);
    const struct
    {
        FocusLevel level;
        double active;
        double fill;
    } cases[] = {
        {FocusLevel::warmUp, 6, 0.25},  {FocusLevel::warmUp, 1400, 0.25}, {FocusLevel::deep1, 1500, 0.5},
        {FocusLevel::deep1, 2600, 0.5}, {FocusLevel::deep2, 2700, 0.75},  {FocusLevel::deep2, 5000, 0.75},
        {FocusLevel::deep3, 5400, 1.0}, {FocusLevel::idle, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.active);
        engine.setActiveSeconds(c.active);
        engine.setElapsedSeconds(c.active * 1.5);
        engine.setFocusLevel(c.level);
        QCoreApplication::processEvents();
        EXPECT_EQ(sessionsCard()->currentSessionCard()->progressBar()->progress(), c.fill);
    }
}

// Today's summary card enters the view folded each time: after another page, and
// after the popover was closed.
TEST_F(TodayViewsTest, TheSummaryCardEntersTheViewFolded)
{
    engine.setSessionHistory(sessionsToday(2));
    open();
    TodaysSummaryStatsCard *stats = section()->statsCard();
    QTest::mouseClick(stats->summaryRow(), Qt::LeftButton);
    ASSERT_TRUE(stats->isExpanded());

    QTest::mouseClick(view->tabButton(Tab::today), Qt::LeftButton);
    QTest::mouseClick(view->tabButton(Tab::focus), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(stats->isExpanded());
    EXPECT_FALSE(stats->details()->isVisible());

    QTest::mouseClick(stats->summaryRow(), Qt::LeftButton);
    ASSERT_TRUE(stats->isExpanded());
    view->hide();
    view->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(stats->isExpanded());
}

TEST_F(TodayViewsTest, EmptyTodayPage)
{
    view->controller().selectTab(Tab::today);
    open();
    TodayPage *page = todayPage();
    EXPECT_TRUE(page->totalsCard()->isVisible());
    EXPECT_EQ(page->sessions()->value(), "0");
    EXPECT_FALSE(page->streakCard()->isVisible());
    EXPECT_TRUE(page->emptyState()->isVisible());
    EXPECT_TRUE(page->sessionRows().isEmpty());

    QSignalSpy dashboard(view.get(), &MainPopoverView::openDashboardRequested);
    QTest::mouseClick(page->dashboardLink(), Qt::LeftButton);
    EXPECT_EQ(dashboard.count(), 1);
}

TEST_F(TodayViewsTest, ExtremeHistoriesStaySane)
{
    // 10,000 sessions over 65 days, one of 20 hours that started yesterday, and one
    // across midnight into today.
    QList<FocusSession> history;
    for (int i = 0; i < 10000; ++i)
        history << finished(clock.now().addSecs(-qint64(i) * 560 - 60), 500,
                            i % 2 ? std::optional<double>(100) : std::nullopt);
    const QDateTime midnight(QDate(2026, 3, 10), QTime(0, 0), Qt::LocalTime);
    history << finished(midnight.addSecs(-20 * 3600).toUTC(), 20 * 3600, 600, FocusLevel::deep3);
    history << finished(midnight.addSecs(-1800).toUTC(), 3600, 300);
    engine.setSessionHistory(history);
    open();

    const TodaysHistory &today = view->controller().todaysHistory();
    EXPECT_GT(today.todaysSessions.size(), 5);
    for (const FocusSession &session : today.todaysSessions)
        EXPECT_EQ(session.startTime.toLocalTime().date(), QDate(2026, 3, 10));
    EXPECT_EQ(sessionsCard()->sessionCards().size(), 5);
    EXPECT_EQ(sessionsCard()->viewAllLabel()->text(),
              QStringLiteral("View All %1 Sessions").arg(today.todaysSessions.size()));
    const std::optional<TodaysSummaryFigures> figures = view->controller().todaysFigures();
    ASSERT_TRUE(figures);
    EXPECT_GE(figures->deepWorkTime, 0);
    EXPECT_LE(figures->deepWorkTime, figures->totalFocusTime);
    // From 4 January (64.8 days back) to today: 66 calendar days.
    EXPECT_EQ(today.dayStreak, 66);

    // The 20-hour session's card opens without breaking.
    SessionExpansion expansion;
    CollapsibleSessionCard card(history[10000], &expansion);
    expansion.toggle(history[10000].id);
    ASSERT_TRUE(card.details());
    EXPECT_EQ(sessionCardPresentation(history[10000]).duration, "20h 0m");
}

// Every folding control is a button that screen readers hear as expandable, with
// its expanded state, which follows each fold and unfold.
TEST_F(TodayViewsTest, FoldingControlsTellScreenReadersWhetherTheyAreOpen)
{
    engine.setSessionHistory(sessionsToday(2));
    open();
    const struct
    {
        const char *what;
        QAbstractButton *button;
    } folds[] = {
        {"session card", sessionsCard()->sessionCards().first()->header()},
        {"completed sessions", sessionsCard()->completedHeader()},
        {"today's sessions", sessionsCard()->cardHeader()},
        {"today's summary", section()->statsCard()->summaryRow()},
    };
    for (const auto &fold : folds) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(fold.button);
        ASSERT_TRUE(face) << fold.what;
        EXPECT_EQ(face->role(), QAccessible::Button) << fold.what;
        EXPECT_TRUE(face->state().expandable) << fold.what;
        const bool before = face->state().expanded;
        fold.button->click();
        QCoreApplication::processEvents();
        EXPECT_NE(face->state().expanded, before) << fold.what;
        ASSERT_TRUE(face->actionInterface()) << fold.what;
        EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << fold.what;
    }
}
