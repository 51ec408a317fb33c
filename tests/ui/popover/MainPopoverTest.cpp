// The popover's controller and shell with fakes: the tick that runs only while
// shown, the appearance steps, the session-end handler, the pager, the place button
// and the insights request; and the shell's tabs and requests.
#include "ui/popover/MainPopoverView.h"

#include "ui/components/Announcement.h"
#include "ui/components/TextLabel.h"
#include "ui/popover/CurrentSessionCard.h"
#include "ui/popover/FlameVisualization.h"
#include "ui/popover/LiveFocusCard.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "FakeLocationSettings.h"
#include "FakeUpdateBannerSource.h"
#include "KeyboardWalk.h"
#include "ManualScheduler.h"
#include "MotionClock.h"
#include "ViewTest.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <vector>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class FakePlaces final : public PopoverPlaceSource
{
public:
    LocationAuthorizationStatus authorizationStatus() const override { return status; }
    std::optional<QString> displayLocation() const override { return place; }
    bool isBusy() const override { return busy; }
    void requestPermission() override { ++permissionRequests; }

    LocationAuthorizationStatus status = LocationAuthorizationStatus::authorizedWhenInUse;
    std::optional<QString> place;
    bool busy = false;
    int permissionRequests = 0;
};

FocusSession finishedSession(const QDateTime &start, double seconds)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = start;
    session.endTime = start.addSecs(qint64(seconds));
    session.activeDuration = seconds;
    session.maxLevel = FocusLevel::deep1;
    return session;
}

class MainPopoverTest : public ViewTest
{
protected:
    MainPopoverTest()
    {
        engine.clock.set(clock.now());
        places = new FakePlaces;
        view = std::make_unique<MainPopoverView>(
            MainPopoverController::Services{clock, scheduler, &banners, &center, &settings}, &engine, &tracker, places);
    }

    MainPopoverController &controller() { return view->controller(); }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    NotificationCenter center;
    NotificationManager banners{clock, scheduler, [](int) { return 0; }};
    FakeLocationSettings settings;
    FakeFocusEngine engine;
    FakeAppTracker tracker;
    FakePlaces *places = nullptr;
    std::unique_ptr<MainPopoverView> view;
};

} // namespace

TEST_F(MainPopoverTest, TheTickRunsOnlyWhileShownAndRefreshesEverySecond)
{
    QSignalSpy summaries(&controller().dailySummary(), &DailySummaryViewModel::summaryChanged);
    scheduler.advance(5);
    EXPECT_EQ(summaries.count(), 0);
    EXPECT_FALSE(controller().isTicking());

    view->show();
    EXPECT_TRUE(controller().isTicking());
    EXPECT_EQ(summaries.count(), 1); // on appear
    scheduler.advance(3);
    EXPECT_EQ(summaries.count(), 4); // once per second
    EXPECT_EQ(controller().timeUpdate(), clock.now());

    // The gentle reminder is checked by the tick alone: 150 minutes at deep2.
    engine.setSessionActive(true);
    engine.setElapsedSeconds(150 * 60 + 5);
    engine.setFocusLevel(FocusLevel::deep2);
    EXPECT_FALSE(banners.currentNotification());
    scheduler.advance(1);
    ASSERT_TRUE(banners.currentNotification());
    EXPECT_EQ(banners.currentNotification()->type, NotificationType::gentleReminder);

    view->hide();
    EXPECT_FALSE(controller().isTicking());
    const int before = int(summaries.count());
    scheduler.advance(10);
    EXPECT_EQ(summaries.count(), before);
}

TEST_F(MainPopoverTest, AppearingInstallsTheSessionEndHandlerAndKeepsAPendingSuggestion)
{
    // A pending suggestion stays through the appearance.
    ExperimentSuggestion pending;
    pending.message = QStringLiteral("Pending");
    banners.setCurrentExperiment(pending);
    view->show();
    ASSERT_TRUE(engine.onSessionEnd);
    ASSERT_TRUE(banners.currentExperiment());
    EXPECT_EQ(banners.currentExperiment()->message, "Pending");

    // Five recent sessions of 10 minutes, then a session of 20: the session banner.
    QList<FocusSession> history;
    for (int day = 1; day <= 5; ++day)
        history << finishedSession(clock.now().addDays(-day), 600);
    const FocusSession finished = finishedSession(clock.now().addSecs(-1200), 1200);
    history << finished;
    engine.setSessionHistory(history);
    engine.onSessionEnd(finished);
    ASSERT_TRUE(banners.currentNotification());
    EXPECT_EQ(banners.currentNotification()->title, "Session insight");
    EXPECT_TRUE(banners.isVisible());

    // The handler holds everything weakly: with the banner manager gone it does nothing.
    const FocusEngineInterface::SessionEndHandler handler = engine.onSessionEnd;
    view.reset();
    handler(finished);
}

// The program installs the handler at launch: a session that ends before the popover
// was ever shown still brings its banner.
TEST_F(MainPopoverTest, TheHandlerInstalledAtLaunchAnnouncesSessionsBeforeAnyPopover)
{
    FakeFocusEngine launched;
    launched.clock.set(clock.now());
    MainPopoverController::installSessionEndHandler(launched, &banners);
    ASSERT_TRUE(launched.onSessionEnd);
    QList<FocusSession> history;
    for (int day = 1; day <= 5; ++day)
        history << finishedSession(clock.now().addDays(-day), 600);
    const FocusSession finished = finishedSession(clock.now().addSecs(-1200), 1200);
    history << finished;
    launched.setSessionHistory(history);
    launched.onSessionEnd(finished);
    ASSERT_TRUE(banners.currentNotification());
    EXPECT_EQ(banners.currentNotification()->title, "Session insight");
}

TEST_F(MainPopoverTest, TheSessionEndHandlerIsANoOpWithoutItsObjects)
{
    const FocusSession finished = finishedSession(clock.now().addSecs(-1200), 1200);
    MainPopoverController::handleSessionEnd(nullptr, &engine, nullptr, finished);
    MainPopoverController::handleSessionEnd(&banners, nullptr, nullptr, finished);
    EXPECT_FALSE(banners.currentNotification());
}

TEST_F(MainPopoverTest, TabsViewAllAndTheHighlight)
{
    view->show();
    EXPECT_TRUE(view->tabButton(Tab::focus)->isChecked());
    EXPECT_EQ(view->tabButton(Tab::focus)->accessibleName(), "Focus");

    QTest::mouseClick(view->tabButton(Tab::insights), Qt::LeftButton);
    EXPECT_EQ(controller().selectedTab(), Tab::insights);
    EXPECT_TRUE(view->tabButton(Tab::insights)->isChecked());
    EXPECT_FALSE(view->tabButton(Tab::focus)->isChecked());
    EXPECT_TRUE(view->page(PopoverPage::insights)->isVisible());
    EXPECT_FALSE(view->liveFocusCard()->isVisible());

    // "View All" selects history: the Today page with no button highlighted.
    controller().selectTab(Tab::history);
    for (Tab tab : tabBarTabs())
        EXPECT_FALSE(view->tabButton(tab)->isChecked());
    EXPECT_TRUE(view->page(PopoverPage::today)->isVisible());
    QTest::mouseClick(view->tabButton(Tab::focus), Qt::LeftButton);
    EXPECT_TRUE(view->tabButton(Tab::focus)->isChecked());
    EXPECT_TRUE(view->liveFocusCard()->isVisible());
}

TEST_F(MainPopoverTest, TheFocusPageLocksWhileItFitsAndTheHeightsFollowOnlyTheFocusTab)
{
    controller().reportViewportHeight(340);
    controller().reportContentHeight(300);
    EXPECT_TRUE(controller().isScrollLocked());
    controller().reportContentHeight(300.5); // a point or less is not kept
    EXPECT_EQ(controller().focusContentHeight(), 300);
    controller().reportContentHeight(360);
    EXPECT_FALSE(controller().isScrollLocked());

    // Another tab measures without keeping; back on Focus the last viewport counts.
    controller().selectTab(Tab::today);
    controller().reportViewportHeight(380);
    controller().reportContentHeight(200);
    EXPECT_EQ(controller().focusViewportHeight(), 340);
    EXPECT_EQ(controller().focusContentHeight(), 360);
    controller().selectTab(Tab::focus);
    EXPECT_EQ(controller().focusViewportHeight(), 380);
    EXPECT_TRUE(controller().isScrollLocked());
}

TEST_F(MainPopoverTest, ThePlaceButtonRequestsOrOpensTheSettingsOrExplains)
{
    view->show();
    places->status = LocationAuthorizationStatus::notDetermined;
    emit places->changed();
    EXPECT_EQ(view->liveFocusCard()->placePill()->text(), "Enable location");
    QTest::mouseClick(view->liveFocusCard()->placePill(), Qt::LeftButton);
    EXPECT_EQ(places->permissionRequests, 1);
    EXPECT_EQ(settings.openCalls, 0);

    // Denied: the desktop's settings open.
    places->status = LocationAuthorizationStatus::denied;
    emit places->changed();
    QTest::mouseClick(view->liveFocusCard()->placePill(), Qt::LeftButton);
    EXPECT_EQ(settings.openCalls, 1);
    EXPECT_FALSE(controller().isShowingLocationHelp());

    // Where the desktop has none, the popover explains how to allow location.
    settings.available = false;
    QTest::mouseClick(view->liveFocusCard()->placePill(), Qt::LeftButton);
    EXPECT_TRUE(controller().isShowingLocationHelp());
    EXPECT_TRUE(view->liveFocusCard()->locationHelp()->isVisible());
    controller().dismissLocationHelp();
    EXPECT_FALSE(view->liveFocusCard()->locationHelp()->isVisible());
    EXPECT_EQ(places->permissionRequests, 1);

    // Authorized with a place: the pill shows it and presses nothing.
    places->status = LocationAuthorizationStatus::authorizedAlways;
    places->place = QStringLiteral("Library");
    emit places->changed();
    EXPECT_EQ(view->liveFocusCard()->placePill()->text(), "Library");
    EXPECT_FALSE(view->liveFocusCard()->placePill()->isEnabled());
}

TEST_F(MainPopoverTest, TheCardFollowsTheEngineAndTheToastTheBannerManager)
{
    view->show();
    engine.setFocusLevel(FocusLevel::deep3);
    engine.setPlateau(true);
    EXPECT_EQ(view->liveFocusCard()->levelLabel()->text(), "Extended deep focus");
    EXPECT_TRUE(view->liveFocusCard()->plateauLabel()->isVisible());
    EXPECT_EQ(view->liveFocusCard()->flame()->accessibleDescription(), "Extended deep focus");
    engine.setPlateau(false);
    EXPECT_FALSE(view->liveFocusCard()->plateauLabel()->isVisible());

    EXPECT_FALSE(view->insightToast());
    banners.showNotification(
        {QUuid::createUuid(), NotificationType::sessionInsight, "Title", "Message", clock.now(), {}});
    ASSERT_TRUE(view->insightToast());
    EXPECT_TRUE(view->insightToast()->isVisible());
    QTest::mouseClick(view->insightToast()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(banners.isVisible());
    EXPECT_FALSE(view->insightToast());
}

TEST_F(MainPopoverTest, TheButtonsRequestTheWindowsAndRegenerationReachesTheInsightsHook)
{
    QSignalSpy settingsRequests(view.get(), &MainPopoverView::openSettingsRequested);
    QSignalSpy dashboardRequests(view.get(), &MainPopoverView::openDashboardRequested);
    view->show();
    QTest::mouseClick(view->settingsButton(), Qt::LeftButton);
    QTest::mouseClick(view->dashboardButton(), Qt::LeftButton);
    EXPECT_EQ(settingsRequests.count(), 1);
    EXPECT_EQ(dashboardRequests.count(), 1);
    EXPECT_EQ(view->dashboardButton()->accessibleName(), "Open Dashboard");
    EXPECT_EQ(view->dashboardButton()->toolTip(), "Open Dashboard");

    // Nothing happens until the Insights page installs its regeneration.
    center.post(MainPopoverController::kClearAndRegenerateInsights);
    int regenerations = 0;
    controller().setRegenerateInsights([&regenerations] { ++regenerations; });
    center.post(MainPopoverController::kClearAndRegenerateInsights);
    EXPECT_EQ(regenerations, 1);
}

TEST_F(MainPopoverTest, TheUpdateBannerSlotShowsWhileTheBannerDoes)
{
    view->show();
    auto *banner = new QWidget;
    view->setUpdateBanner(banner);
    EXPECT_TRUE(banner->isVisible());
    banner->hide();
    EXPECT_FALSE(banner->parentWidget()->isVisible());
    banner->show();
    EXPECT_TRUE(banner->parentWidget()->isVisible());
    view->setUpdateBanner(nullptr);
    EXPECT_FALSE(view->updateBanner());
}

// The live card is a named keyboard stop that says the level and the session in
// words; a level change changes its name; its description is made when a screen
// reader reads it, so a look at any second reads that second, and nothing of it is
// set while the seconds tick; and the ticking clocks are read as they show but
// announce no change.
TEST_F(MainPopoverTest, TheLiveCardSaysTheSessionAndTheClocksTickQuietly)
{
    view->show();
    LiveFocusCard *card = view->findChild<LiveFocusCard *>();
    ASSERT_TRUE(card);
    const auto read = [card](QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(card)->text(text);
    };
    EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(read(QAccessible::Name), "Focus level: Idle");
    EXPECT_EQ(read(QAccessible::Description), "No session running. Yesterday's score: none");

    // The session card draws its elapsed time and the wait; the live card says them
    // (not the weighted active time, which is less).
    engine.setSessionActive(true);
    engine.setFocusLevel(FocusLevel::warmUp);
    engine.setElapsedSeconds(19 * 60 + 13);
    engine.setActiveSeconds(18 * 60);
    engine.setTimeToNextLevel(5 * 60 + 47);
    scheduler.advance(1);
    settle();
    const CurrentSessionCard *sessionCard = view->findChild<CurrentSessionCard *>();
    ASSERT_TRUE(sessionCard);
    EXPECT_EQ(sessionCard->elapsedLabel()->text(), "19m 13s");
    EXPECT_EQ(sessionCard->outlookText()->text(), "5m 47s");
    EXPECT_EQ(read(QAccessible::Name), "Focus level: Warming up");
    EXPECT_EQ(read(QAccessible::Description),
              "Session 19 minutes 13 seconds. Next level in 5 minutes 47 seconds. Yesterday's score: none");
    QApplication::setActiveWindow(view.get());
    card->setFocus(Qt::TabFocusReason);

    // The ticks of the rest of the minute set nothing (each set is an event to every
    // screen reader); a look at the last one reads that second.
    for (int second = 14; second < 60; ++second) {
        engine.setElapsedSeconds(19 * 60 + second);
        engine.setActiveSeconds(18 * 60 + second);
        engine.setTimeToNextLevel(6 * 60 - second);
        scheduler.advance(1);
    }
    EXPECT_EQ(card->accessibleDescription(), QString());
    EXPECT_EQ(read(QAccessible::Description),
              "Session 19 minutes 59 seconds. Next level in 5 minutes 1 second. Yesterday's score: none");
    // The clock: a name of its own keeps its text changes from being sent; a screen
    // reader that looks reads what it shows.
    TextLabel *clockLabel = view->findChild<CurrentSessionCard *>()->elapsedLabel();
    EXPECT_TRUE(clockLabel->isTicking());
    EXPECT_FALSE(clockLabel->accessibleName().isEmpty());
    QAccessibleInterface *clockFace = QAccessible::queryAccessibleInterface(clockLabel);
    ASSERT_TRUE(clockFace);
    EXPECT_EQ(clockFace->text(QAccessible::Name), clockLabel->text());
    EXPECT_EQ(clockFace->role(), QAccessible::StaticText);

    // The next minute and a new level: the description and the name follow.
    engine.setElapsedSeconds(25 * 60);
    engine.setActiveSeconds(24 * 60);
    engine.setTimeToNextLevel(25 * 60);
    engine.setFocusLevel(FocusLevel::deep1);
    scheduler.advance(1);
    EXPECT_EQ(read(QAccessible::Name), "Focus level: Deep focus");
    EXPECT_EQ(read(QAccessible::Description), "Session 25 minutes. Next level in 25 minutes. Yesterday's score: none");
    // Read as a panel (a screen reader speaks a panel's description, not a label's),
    // and the new level said to the person on the card.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::Client);
    EXPECT_TRUE(card->hasFocus());
    EXPECT_EQ(lastAnnouncement(view.get()), std::optional<QString>(QStringLiteral("Focus level: Deep focus")));
}

// A paused session (the computer asleep, the person away) goes on when the person is
// back: the card draws its level as before and says the session is paused, with the
// figures it stopped at; running again, it says them as it did; ended, no session.
TEST_F(MainPopoverTest, TheLiveCardSaysAPausedSessionIsPausedWithItsFigures)
{
    view->show();
    LiveFocusCard *card = view->findChild<LiveFocusCard *>();
    ASSERT_TRUE(card);
    const auto read = [card](QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(card)->text(text);
    };
    engine.setSessionStartTime(clock.now().addSecs(-20 * 60));
    engine.setSessionActive(true);
    engine.setFocusLevel(FocusLevel::warmUp);
    engine.setElapsedSeconds(19 * 60 + 13);
    engine.setTimeToNextLevel(5 * 60 + 47);
    scheduler.advance(1);
    const QString running =
        "Session 19 minutes 13 seconds. Next level in 5 minutes 47 seconds. Yesterday's score: none";
    EXPECT_EQ(read(QAccessible::Description), running);

    engine.setSessionActive(false);
    scheduler.advance(1);
    EXPECT_EQ(card->levelLabel()->text(), "Warming up");
    EXPECT_EQ(read(QAccessible::Name), "Focus level: Warming up");
    EXPECT_EQ(read(QAccessible::Description),
              "Session paused at 19 minutes 13 seconds. Next level in 5 minutes 47 seconds. Yesterday's score: none");

    engine.setSessionActive(true);
    scheduler.advance(1);
    EXPECT_EQ(read(QAccessible::Description), running);

    engine.setSessionActive(false);
    engine.setSessionStartTime(std::nullopt);
    engine.setFocusLevel(FocusLevel::idle);
    scheduler.advance(1);
    EXPECT_EQ(read(QAccessible::Description), "No session running. Yesterday's score: none");
}

// A tab change on screen: the new tab's highlight eases in over 0.15 s as the old
// one's eases out, and the pages cross-fade over 0.3 s as pictures, the new page live
// under its picture from the start (its controls take the focus, which ends the fade
// so the ring shows) and drawn itself when the fade ends; hidden, or with animations
// off, both take their end at once, and a popover closed mid-way ends them there.
TEST_F(MainPopoverTest, TabChangesFadeThePagesAndMoveTheHighlightOnlyOnScreen)
{
    MotionClock motion;
    EXPECT_EQ(view->tabHighlight(Tab::focus), 1);
    controller().selectTab(Tab::today); // not on screen yet
    EXPECT_EQ(view->tabHighlight(Tab::today), 1);
    EXPECT_EQ(view->tabHighlight(Tab::focus), 0);
    EXPECT_FALSE(view->isFadingPages());
    EXPECT_FALSE(view->isPageDrawnAsPicture(PopoverPage::today));

    view->show();
    view->tabButton(Tab::focus)->click();
    EXPECT_TRUE(view->isFadingPages());
    EXPECT_EQ(view->pageFadeProgress(), 0);
    EXPECT_TRUE(view->isPageDrawnAsPicture(PopoverPage::focus));
    // The new page is there for the screen reader at once, the old one gone.
    EXPECT_TRUE(view->page(PopoverPage::focus)->isVisible());
    EXPECT_FALSE(view->page(PopoverPage::today)->isVisible());
    QAccessibleInterface *focusPage = QAccessible::queryAccessibleInterface(view->page(PopoverPage::focus));
    ASSERT_TRUE(focusPage);
    EXPECT_FALSE(focusPage->state().invisible);
    EXPECT_EQ(view->tabHighlight(Tab::focus), 0);
    EXPECT_EQ(view->tabHighlight(Tab::today), 1);
    motion.advance(0.075);
    EXPECT_GT(view->tabHighlight(Tab::focus), 0.5); // easing out: fast first
    EXPECT_LT(view->tabHighlight(Tab::focus), 1);
    EXPECT_GT(view->pageFadeProgress(), 0);
    EXPECT_LT(view->pageFadeProgress(), 0.5);
    EXPECT_TRUE(view->isPageDrawnAsPicture(PopoverPage::focus));
    motion.advance(0.1);
    EXPECT_EQ(view->tabHighlight(Tab::focus), 1);
    EXPECT_EQ(view->tabHighlight(Tab::today), 0);
    EXPECT_TRUE(view->isFadingPages());
    motion.advance(0.15);
    EXPECT_FALSE(view->isFadingPages());
    EXPECT_EQ(view->pageFadeProgress(), 1);
    EXPECT_FALSE(view->isPageDrawnAsPicture(PopoverPage::focus));
    EXPECT_FALSE(view->page(PopoverPage::focus)->graphicsEffect()); // drawn live again
    EXPECT_EQ(motion.pendingFrames(), 0);

    // Closed while fading: everything at its end, nothing left running.
    view->tabButton(Tab::insights)->click();
    EXPECT_TRUE(view->isFadingPages());
    view->hide();
    EXPECT_FALSE(view->isFadingPages());
    EXPECT_EQ(view->tabHighlight(Tab::insights), 1);
    EXPECT_FALSE(view->isPageDrawnAsPicture(PopoverPage::insights));
    EXPECT_FALSE(view->page(PopoverPage::insights)->graphicsEffect());
    EXPECT_EQ(motion.pendingFrames(), 0);

    // The focus reaching a control of the new page mid-way ends the fade.
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->tabButton(Tab::focus)->click();
    motion.advance(0.05);
    ASSERT_TRUE(view->isFadingPages());
    QWidget *control = nullptr;
    for (auto *widget : view->page(PopoverPage::focus)->findChildren<QWidget *>()) {
        if (!control && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus))
            control = widget;
    }
    ASSERT_TRUE(control);
    control->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(control->hasFocus());
    EXPECT_FALSE(view->isFadingPages());
    EXPECT_FALSE(view->isPageDrawnAsPicture(PopoverPage::focus));

    // Animations off: on screen too, the change is immediate.
    Motion::setAnimationsEnabled(false);
    view->tabButton(Tab::today)->click();
    EXPECT_FALSE(view->isFadingPages());
    EXPECT_FALSE(view->isPageDrawnAsPicture(PopoverPage::today));
    EXPECT_EQ(view->tabHighlight(Tab::today), 1);
    EXPECT_EQ(view->tabHighlight(Tab::focus), 0);
}

// The update banner comes in from the top and fades in on its spring under the
// header, and leaves the same way; a popover closed mid-way ends the motion there,
// and a banner that comes while the popover is closed is simply in place.
TEST_F(MainPopoverTest, TheUpdateBannerSlidesAndSpringsOnlyOnScreen)
{
    MotionClock motion;
    FakeUpdateBannerSource source;
    view->setUpdateBannerSource(&source);
    UpdateBannerSlot *slot = view->updateBannerSlot();
    ASSERT_TRUE(slot);
    view->show();
    EXPECT_EQ(slot->height(), 0);
    const int headerBottom = slot->y();

    source.setHasAvailableUpdate(true);
    ASSERT_TRUE(view->updateBanner());
    EXPECT_EQ(slot->height(), 0); // it starts out of view
    EXPECT_TRUE(view->updateBanner()->graphicsEffect());
    motion.advance(0.1);
    EXPECT_GT(slot->height(), 0);
    EXPECT_LT(slot->height(), 40);
    motion.advance(2);
    EXPECT_EQ(slot->height(), 36 + 4);
    EXPECT_EQ(slot->y(), headerBottom);
    EXPECT_FALSE(view->updateBanner()->graphicsEffect());
    EXPECT_EQ(motion.pendingFrames(), 0);

    source.setBannerDismissedThisSession(true);
    motion.advance(0.05);
    EXPECT_GT(slot->height(), 0);
    view->hide();
    EXPECT_EQ(slot->height(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->updateBanner());
    EXPECT_EQ(motion.pendingFrames(), 0);

    source.setBannerDismissedThisSession(false);
    EXPECT_EQ(slot->height(), 40);
    EXPECT_FALSE(view->updateBanner()->graphicsEffect());
}

// Each tab's page, walked with Tab and with Shift+Tab round the whole popover: no
// stop without a name or without the focus ring. A finished session today puts the
// Today page's session rows and folds on the way.
TEST_F(MainPopoverTest, EveryTabHasOnlyNamedStopsWithTheRing)
{
    engine.setSessionHistory({finishedSession(clock.now().addSecs(-2 * 3600), 50 * 60)});
    view->show();
    for (const Tab tab : tabBarTabs()) {
        controller().selectTab(tab);
        QCoreApplication::processEvents();
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const QList<KeyboardStop> stops = walkFocusChain(view.get(), key);
            EXPECT_GE(stops.size(), 5) << rawValue(tab).toStdString(); // the header's stops at least
            EXPECT_EQ(faultyStops(stops), QString())
                << rawValue(tab).toStdString() << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        }
    }
}

// Each tab's page, scrolled to its end and walked with Tab, and to its top and walked
// with Shift+Tab, round the whole popover: each control that takes the focus is in
// sight when it does, also the first one the focus reaches from the tab bar.
TEST_F(MainPopoverTest, EveryPageShowsTheControlTheFocusReaches)
{
    const QDateTime now = clock.now();
    engine.setSessionHistory(
        {finishedSession(now.addSecs(-5 * 3600), 50 * 60), finishedSession(now.addSecs(-4 * 3600), 40 * 60),
         finishedSession(now.addSecs(-3 * 3600), 30 * 60), finishedSession(now.addSecs(-2 * 3600), 20 * 60)});
    view->show();
    bool scrolled = false;
    for (const Tab tab : tabBarTabs()) {
        controller().selectTab(tab);
        QCoreApplication::processEvents();
        QScrollBar *bar = view->pager()->verticalScrollBar();
        scrolled = scrolled || bar->maximum() > 0;
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            view->tabButton(tab)->setFocus(Qt::TabFocusReason);
            bar->setValue(key == Qt::Key_Tab ? bar->maximum() : 0);
            const QList<KeyboardStop> stops = walkFocusChain(view.get(), key);
            EXPECT_EQ(stopsOutOfSight(stops), QString())
                << rawValue(tab).toStdString() << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        }
    }
    EXPECT_TRUE(scrolled) << "a page scrolls";
}
