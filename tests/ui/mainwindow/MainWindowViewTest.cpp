// The root view: its faces and their order, the view state across a sign-out, the
// sidebar (rows, hover, badge, footer), the detail column (pages, open button,
// update banner slot), the keyboard, and the pending-request count.
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/DetailColumn.h"
#include "ui/mainwindow/MainLayout.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/mainwindow/WindowPages.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/onboarding/OnboardingButtons.h"
#include "ui/onboarding/OnboardingContainerView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingSteps.h"
#include "ui/popover/LoginView.h"

#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeFriendService.h"
#include "FakeUpdateBannerSource.h"
#include "ViewTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// isVisibleTo is measured against the given widget, so a label that is hidden inside it is left
// out even while the page itself is not on screen. findChildren searches nested labels too.
QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (label->isVisibleTo(widget))
            texts << label->text();
    return texts;
}

// Fixture for a signed-in, onboarded person with an update source. Each show() builds a new
// MainWindowView from the services. A test therefore changes the services or the fakes first and
// then shows.
class RootView : public ViewTest
{
protected:
    RootView()
    {
        auth.setAuthenticated(true);
        auth.setCurrentUserEmail(QStringLiteral("ana.bell@example.com"));
        onboarding.setHasCompletedOnboarding(true);
        services.authManager = &auth;
        services.onboardingManager = &onboarding;
        services.updateBanner = &updates;
    }

    // The 1000 × 680 size is the one the geometry checks below count on, for example a detail
    // column 1000 wide once the sidebar is hidden.
    MainWindowView &show()
    {
        view = std::make_unique<MainWindowView>(services);
        view->resize(1000, 680);
        view->show();
        settle();
        return *view;
    }

    MainLayout *layout() const { return view->mainLayout(); }
    Sidebar *sidebar() const { return layout()->sidebar(); }
    DetailColumn *detail() const { return layout()->detailColumn(); }
    MainWindowState &state() const { return *view->state(); }

    // A key press on the window, as the shortcuts see it.
    void press(QKeyCombination keys)
    {
        // The shortcuts act only in the active window, so the press waits for activation. If
        // activation fails, the ASSERT leaves press early and the test fails.
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), keys.key(), keys.keyboardModifiers());
        settle();
    }

    // The order of the members matters. The defaults exist before the onboarding manager and the
    // services that take them. The view is last, so it is destroyed first, before the fakes it
    // points at.
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    FakeAuthManager auth;
    OnboardingManager onboarding{defaults};
    FakeUpdateBannerSource updates;
    FakeClock clock;
    QtScheduler scheduler;
    MainWindowServices services{clock, scheduler, defaults};
    std::unique_ptr<MainWindowView> view;
};

} // namespace

TEST_F(RootView, ShowsTheFirstRunFaceUntilOnboardingIsDoneWhoeverIsSignedIn)
{
    onboarding.setHasCompletedOnboarding(false);
    show();
    EXPECT_EQ(view->face(), RootFace::onboarding);
    // While onboarding is unfinished, a sign-out does not change the face.
    auth.setAuthenticated(false);
    EXPECT_EQ(view->face(), RootFace::onboarding);

    // The flow's last step finishes onboarding; nobody is signed in: the sign-in view.
    auto *flow = qobject_cast<OnboardingContainerView *>(view->faceWidget());
    ASSERT_TRUE(flow);
    EXPECT_TRUE(qobject_cast<OnboardingWelcomeStep *>(flow->currentStepView()));
    // advance is called with each step index from 0 to 5 to bring the flow to its completion step.
    for (int step = 0; step < 6; ++step)
        flow->flow()->advance(step);
    settle();
    auto *complete = qobject_cast<OnboardingCompleteStep *>(flow->currentStepView());
    ASSERT_TRUE(complete);
    // Finishing completes onboarding and stores the flag in the defaults. Nobody is signed in at
    // that moment, so the face becomes the sign-in view.
    QTest::mouseClick(complete->finishButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(onboarding.hasCompletedOnboarding());
    EXPECT_TRUE(defaults.boolValue(OnboardingManager::kHasCompletedOnboardingKey));
    EXPECT_EQ(view->face(), RootFace::signIn);
    ASSERT_TRUE(view->faceWidget()->findChild<LoginView *>());
    EXPECT_GE(view->faceWidget()->width(), MainWindowView::kSignInMinimumSize.width());

    auth.setAuthenticated(true);
    EXPECT_EQ(view->face(), RootFace::mainLayout);
    ASSERT_TRUE(layout());
}

// The tab and the sidebar flag live in the state, not in the main layout. A sign-out destroys the
// layout, and the layout made after signing in again is built from the kept state.
TEST_F(RootView, KeepsTheTabAndTheSidebarAcrossASignOutAndSignIn)
{
    show();
    state().setSelectedTab(WindowTab::insights);
    state().setShowSidebar(false);

    auth.setAuthenticated(false);
    settle();
    EXPECT_EQ(view->face(), RootFace::signIn);
    EXPECT_EQ(view->mainLayout(), nullptr);

    auth.setAuthenticated(true);
    settle();
    ASSERT_TRUE(layout());
    EXPECT_EQ(detail()->pageTab(), WindowTab::insights);
    // The reveal is 0 and not animated in: the sidebar comes back already hidden.
    EXPECT_EQ(layout()->sidebarReveal(), 0.0);
    EXPECT_FALSE(sidebar()->isVisible());
    EXPECT_TRUE(detail()->openSidebarButton()->isVisible());
}

// A click on the selected row keeps the same page object. Another tab destroys the old page, which
// the QPointer shows by turning null.
TEST_F(RootView, SelectingATabMakesItsPageAnewAndTheSameTabKeepsIt)
{
    show();
    QPointer<QWidget> dashboard = detail()->page();
    EXPECT_EQ(dashboard->accessibleName(), QStringLiteral("Dashboard"));
    EXPECT_TRUE(labelTexts(dashboard).contains(QStringLiteral("Start focusing to track your flow")));

    QTest::mouseClick(sidebar()->row(WindowTab::dashboard), Qt::LeftButton);
    EXPECT_EQ(detail()->page(), dashboard);

    QTest::mouseClick(sidebar()->row(WindowTab::analytics), Qt::LeftButton);
    settle();
    EXPECT_EQ(state().selectedTab(), WindowTab::analytics);
    EXPECT_TRUE(dashboard.isNull()) << "the page that went away is destroyed";
    EXPECT_EQ(detail()->page()->accessibleName(), QStringLiteral("Analytics"));
    EXPECT_TRUE(sidebar()->row(WindowTab::analytics)->isChecked());
    EXPECT_FALSE(sidebar()->row(WindowTab::dashboard)->isChecked());

    QTest::mouseClick(sidebar()->row(WindowTab::dashboard), Qt::LeftButton);
    settle();
    EXPECT_NE(detail()->page(), nullptr);
    EXPECT_EQ(detail()->pageTab(), WindowTab::dashboard);
}

// Without a friend service, the Friends page holds only the sign-in prompt. The second show()
// rebuilds the root with the local fake service.
TEST_F(RootView, TheFriendsTabAsksToSignInWithoutAFriendService)
{
    show();
    state().setSelectedTab(WindowTab::friends);
    EXPECT_EQ(detail()->page()->accessibleName(), QStringLiteral("Friends"));
    EXPECT_EQ(labelTexts(detail()->page()), QStringList{QString::fromLatin1(kFriendsSignInPrompt)});

    FakeFriendService friends;
    services.friendService = &friends;
    show();
    state().setSelectedTab(WindowTab::friends);
    EXPECT_FALSE(labelTexts(detail()->page()).contains(QString::fromLatin1(kFriendsSignInPrompt)));
    // The view is reset here because the local friend service is destroyed at the end of the test,
    // before the fixture's view.
    view.reset();
}

TEST_F(RootView, RowsFollowThePointerAndTheSelection)
{
    show();
    SidebarRow *analytics = sidebar()->row(WindowTab::analytics);
    // The enter event is sent directly, so no real pointer is needed to set the hovered tab.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(analytics, &enter);
    EXPECT_EQ(state().hoveredTab(), WindowTab::analytics);
    // Analytics is hovered (0.4), the Dashboard is still selected (0.8) and Insights is neither
    // (0).
    EXPECT_EQ(analytics->fillOpacity(), 0.4);
    EXPECT_EQ(sidebar()->row(WindowTab::dashboard)->fillOpacity(), 0.8);
    EXPECT_EQ(sidebar()->row(WindowTab::insights)->fillOpacity(), 0.0);

    // The selected row under the pointer keeps the selection's fill.
    QTest::mouseClick(analytics, Qt::LeftButton);
    EXPECT_EQ(analytics->fillOpacity(), 0.8);
    EXPECT_EQ(sidebar()->row(WindowTab::dashboard)->fillOpacity(), 0.0);

    // A Leave event clears the hovered tab.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(analytics, &leave);
    EXPECT_EQ(state().hoveredTab(), std::nullopt);
}

// Only the Friends row shows the count and the plural description. Every row's accessible name
// stays its raw value. A count of 0 clears both the badge and the description.
TEST_F(RootView, OnlyTheFriendsRowCarriesTheBadge)
{
    show();
    state().setPendingRequestCount(3);
    for (const WindowTab tab : kAllWindowTabs) {
        const SidebarRow *row = sidebar()->row(tab);
        EXPECT_EQ(row->badgeText(), tab == WindowTab::friends ? std::optional(QStringLiteral("3")) : std::nullopt);
        EXPECT_EQ(row->accessibleName(), rawValue(tab));
        EXPECT_EQ(row->accessibleDescription(),
                  tab == WindowTab::friends ? QStringLiteral("3 pending friend requests") : QString());
    }
    state().setPendingRequestCount(0);
    EXPECT_EQ(sidebar()->row(WindowTab::friends)->badgeText(), std::nullopt);
    EXPECT_EQ(sidebar()->row(WindowTab::friends)->accessibleDescription(), QString());
}

// The footer follows the address as it changes. A missing address gives "?" and an empty line. A
// local part of 200 letters gives "XX", from the two-letter rule for a single piece.
TEST_F(RootView, TheFooterShowsThePersonsInitialsAndAddress)
{
    show();
    EXPECT_EQ(sidebar()->avatarInitials(), QStringLiteral("AB"));
    EXPECT_EQ(sidebar()->emailLine(), QStringLiteral("ana.bell@example.com"));
    auth.setCurrentUserEmail(std::nullopt);
    EXPECT_EQ(sidebar()->avatarInitials(), QStringLiteral("?"));
    EXPECT_EQ(sidebar()->emailLine(), QString());
    auth.setCurrentUserEmail(QString(200, u'x') + QStringLiteral("@example.com"));
    EXPECT_EQ(sidebar()->avatarInitials(), QStringLiteral("XX"));
    EXPECT_LE(sidebar()->width(), Sidebar::kWidth) << "a long address does not widen the sidebar";
}

// With the sidebar hidden, the detail column takes the whole 1000 × 680. Brought back, the sidebar
// takes Sidebar::kWidth and the detail column the rest. Ctrl+Alt+S toggles between the two.
TEST_F(RootView, TheSidebarHidesAndComesBackByItsButtonsAndTheShortcut)
{
    show();
    EXPECT_FALSE(detail()->openSidebarButton()->isVisible());
    QTest::mouseClick(sidebar()->hideButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(state().showSidebar());
    EXPECT_FALSE(sidebar()->isVisible());
    EXPECT_EQ(detail()->geometry(), QRect(0, 0, 1000, 680));
    ASSERT_TRUE(detail()->openSidebarButton()->isVisible());

    QTest::mouseClick(detail()->openSidebarButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(state().showSidebar());
    EXPECT_EQ(sidebar()->geometry(), QRect(0, 0, Sidebar::kWidth, 680));
    EXPECT_EQ(detail()->geometry(), QRect(Sidebar::kWidth, 0, 1000 - Sidebar::kWidth, 680));

    press(Qt::CTRL | Qt::ALT | Qt::Key_S);
    EXPECT_FALSE(state().showSidebar());
    press(Qt::CTRL | Qt::ALT | Qt::Key_S);
    EXPECT_TRUE(state().showSidebar());
}

// On the sign-in face neither shortcut changes the state. Once signed in, Ctrl+(1 + sidebarIndex)
// selects each tab, for example Ctrl+4 for Friends at index 3.
TEST_F(RootView, TheSidebarShortcutAndTabShortcutsExistOnlyWithTheMainLayout)
{
    auth.setAuthenticated(false);
    show();
    press(Qt::CTRL | Qt::ALT | Qt::Key_S);
    press(Qt::CTRL | Qt::Key_3);
    EXPECT_TRUE(state().showSidebar());
    EXPECT_EQ(state().selectedTab(), WindowTab::dashboard);

    auth.setAuthenticated(true);
    settle();
    for (const WindowTab tab : kAllWindowTabs) {
        press(Qt::CTRL | Qt::Key(Qt::Key_1 + sidebarIndex(tab)));
        EXPECT_EQ(state().selectedTab(), tab);
        EXPECT_EQ(detail()->pageTab(), tab);
    }
}

TEST_F(RootView, TabMovesThroughTheSidebarInReadingOrderAndEnterSelects)
{
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Starting from the hide button, five Tabs visit the five rows in sidebar order.
    sidebar()->hideButton()->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->accessibleName();
    }
    EXPECT_EQ(order, (QStringList{"Dashboard", "Analytics", "Insights", "Friends", "Settings"}));
    EXPECT_TRUE(sidebar()->row(WindowTab::settings)->showsFocusRing());
    // Return on the focused row selects its tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(state().selectedTab(), WindowTab::settings);
}

// The banner's slot collapses to height 0 when empty. It grows to 36 + 16 = 52 with the banner
// placed at y = 8.
TEST_F(RootView, TheUpdateBannerShowsUntilItIsDismissed)
{
    show();
    EXPECT_EQ(detail()->bannerSlot()->banner(), nullptr);
    EXPECT_EQ(detail()->bannerSlot()->height(), 0);

    updates.setHasAvailableUpdate(true);
    settle();
    ASSERT_TRUE(detail()->bannerSlot()->banner());
    EXPECT_TRUE(detail()->bannerSlot()->isBannerShown());
    // 8 above and below the banner.
    EXPECT_EQ(detail()->bannerSlot()->height(), 36 + 16);
    EXPECT_EQ(detail()->bannerSlot()->banner()->geometry(), QRect(0, 8, detail()->width(), 36));

    updates.setBannerDismissedThisSession(true);
    settle();
    EXPECT_EQ(detail()->bannerSlot()->banner(), nullptr);
    EXPECT_EQ(detail()->bannerSlot()->height(), 0);
    // A new report of an update does not bring back a banner dismissed this session.
    updates.setHasAvailableUpdate(true);
    settle();
    EXPECT_EQ(detail()->bannerSlot()->banner(), nullptr) << "dismissed for the rest of the run";

    updates.setBannerDismissedThisSession(false);
    settle();
    EXPECT_TRUE(detail()->bannerSlot()->banner());
    // Undismissing builds a new banner. bannersMade is 2 because each showing makes its own
    // banner.
    EXPECT_EQ(updates.bannersMade, 2);
}

// With no update source, nothing ever fills the slot.
TEST_F(RootView, WithoutAnUpdateStateTheSlotStaysEmpty)
{
    services.updateBanner = nullptr;
    show();
    EXPECT_EQ(detail()->bannerSlot()->banner(), nullptr);
    EXPECT_EQ(detail()->bannerSlot()->height(), 0);
}

// The banner shows only when an update is known and it has not been dismissed.
TEST(UpdateBanner, ShowsWhileAnUpdateIsKnownAndNotDismissed)
{
    EXPECT_TRUE(isUpdateBannerVisible(true, false));
    EXPECT_FALSE(isUpdateBannerVisible(true, true));
    EXPECT_FALSE(isUpdateBannerVisible(false, false));
    EXPECT_FALSE(isUpdateBannerVisible(false, true));
}

// ---------------------------------------------------------------------------------
// The pending-request count from the friend service.

namespace {

// Fixture whose root gets a friend service, so pending requests reach the state.
class PendingRequests : public RootView
{
protected:
    PendingRequests() { services.friendService = &friends; }
    // The derived class's friend service is destroyed before the base's view. The view is reset
    // first so it never outlives the service it uses.
    ~PendingRequests() override { view.reset(); }

    // Builds the given number of requests, each with fresh ids and the status "pending". A count
    // of 0 gives an empty list.
    static QList<FriendRequest> requests(int count)
    {
        QList<FriendRequest> list;
        for (int i = 0; i < count; ++i)
            list.append(FriendRequest{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), "pending"});
        return list;
    }

    FakeFriendService friends;
};

} // namespace

// The count is taken from the service one event-loop step after the service announces any change.
// It is not taken at construction, so the two earlier requests show as 0.
TEST_F(PendingRequests, TheCountFollowsTheServiceOneStepAfterEachChange)
{
    // Requests published before the root was made are not counted until the next change.
    friends.setPendingRequests(requests(2));
    show();
    EXPECT_EQ(state().pendingRequestCount(), 0);
    EXPECT_EQ(sidebar()->row(WindowTab::friends)->badgeText(), std::nullopt);

    // Any change the service announces: the count follows one step later.
    friends.setMyFriendCode(QStringLiteral("jane2345"));
    EXPECT_EQ(state().pendingRequestCount(), 0);
    settle();
    EXPECT_EQ(state().pendingRequestCount(), 2);
    EXPECT_EQ(sidebar()->row(WindowTab::friends)->badgeText(), QStringLiteral("2"));

    // The count is read when the step runs, not when the change was announced.
    friends.setPendingRequests(requests(3));
    friends.setPendingRequests({});
    EXPECT_EQ(state().pendingRequestCount(), 2);
    settle();
    EXPECT_EQ(state().pendingRequestCount(), 0);
    EXPECT_EQ(sidebar()->row(WindowTab::friends)->badgeText(), std::nullopt);
}

// The queued step belongs to the first root. Destroying the view also destroys its state, so when
// the queue runs the step has nothing to update, and a new root starts at 0.
TEST_F(PendingRequests, AStepLeftOverFromAClosedRootNeverRuns)
{
    show();
    QPointer<MainWindowState> oldState = view->state();
    friends.setPendingRequests(requests(1)); // a step waits on the main queue
    view.reset();
    EXPECT_TRUE(oldState.isNull());
    settle(); // the step bound to the old root is dropped
    show();
    EXPECT_EQ(state().pendingRequestCount(), 0);
}

// Finishing with the keyboard must leave the focus on the Dashboard row of the main layout.
// Setting the active window lets QApplication report the focus widget.
TEST_F(RootView, GetStartedLeavesTheFocusOnTheDashboardTab)
{
    onboarding.setHasCompletedOnboarding(false);
    show();
    QApplication::setActiveWindow(view.get());
    auto *flow = qobject_cast<OnboardingContainerView *>(view->faceWidget());
    ASSERT_TRUE(flow);
    for (int step = 0; step < 6; ++step)
        flow->flow()->advance(step);
    settle();
    auto *complete = qobject_cast<OnboardingCompleteStep *>(flow->currentStepView());
    ASSERT_TRUE(complete);
    ASSERT_EQ(QApplication::focusWidget(), complete->finishButton());
    QTest::keyClick(complete->finishButton(), Qt::Key_Return);
    settle();
    ASSERT_EQ(view->face(), RootFace::mainLayout);
    EXPECT_EQ(QApplication::focusWidget(), sidebar()->row(WindowTab::dashboard));
}
