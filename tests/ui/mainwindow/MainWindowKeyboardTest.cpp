// The main window with the keyboard alone: Ctrl+1…5 land on the selected sidebar
// tab, the popover opens from the sidebar's button and Ctrl+Shift+P, selecting a
// tab is said to screen readers, and on every page Tab and Shift+Tab reach only
// named stops that show the focus ring, each in sight when it takes the focus.
#include "ui/components/ToggleSwitch.h"
#include "ui/friends/BuildingStatusCard.h"
#include "ui/friends/CoworkHistorySection.h"
#include "ui/friends/CoworkingCard.h"
#include "ui/friends/FocusingFriendsCard.h"
#include "ui/friends/FriendCodeCard.h"
#include "ui/friends/FriendsListSection.h"
#include "ui/friends/FriendsManagementView.h"
#include "ui/friends/PendingRequestsSection.h"
#include "ui/mainwindow/DetailColumn.h"
#include "ui/mainwindow/MainLayout.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/mainwindow/dashboard/DashboardView.h"
#include "ui/mainwindow/dashboard/GettingStartedChecklistCard.h"

#include "analytics/AnalyticsService.h"
#include "platform/BundleInfo.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "updates/UpdateNotificationManager.h"

#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeDesktopIntegration.h"
#include "FakeFileRevealer.h"
#include "FakeFocusEngine.h"
#include "FakeFriendService.h"
#include "KeyboardWalk.h"
#include "ViewTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class MainWindowKeyboard : public ViewTest
{
protected:
    MainWindowKeyboard()
    {
        auth.setAuthenticated(true);
        auth.setCurrentUserEmail(QStringLiteral("ana.bell@example.com"));
        onboarding.setHasCompletedOnboarding(true);
        services.authManager = &auth;
        services.onboardingManager = &onboarding;
        services.focusViewModel = &engine;
        services.friendService = &friends;
        services.openPopover = [this] { ++popoverOpenings; };
        services.settingsServices = [this]() -> SettingsViewModel::Services {
            return {clock,   defaults, bundle, desktop, revealer, nullptr, &auth, nullptr, [] { return nullptr; },
                    nullptr, nullptr,  [] {}};
        };
    }

    MainWindowView &show()
    {
        view = std::make_unique<MainWindowView>(services);
        view->resize(1000, 680);
        view->show();
        settle();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *view;
    }

    void press(QKeyCombination keys)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), keys.key(),
                        keys.keyboardModifiers());
        settle();
    }

    Sidebar *sidebar() const { return view->mainLayout()->sidebar(); }

    // Two friends and a session warming up: the pages show their controls for them.
    void fillPages()
    {
        friends.setFriends({{QUuid::createUuid(), QStringLiteral("Ana"), QStringLiteral("ANA123"), std::nullopt},
                            {QUuid::createUuid(), QStringLiteral("Ben"), QStringLiteral("BEN456"), std::nullopt}});
        engine.setSessionActive(true);
        engine.setFocusLevel(FocusLevel::warmUp);
        engine.setElapsedSeconds(300);
        engine.setActiveSeconds(300);
    }

    FakeClock clock;
    QtScheduler scheduler;
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    FakeAuthManager auth;
    OnboardingManager onboarding{defaults};
    FakeFocusEngine engine;
    FakeFriendService friends;
    FakeDesktopIntegration desktop;
    FakeFileRevealer revealer;
    BundleInfo bundle{QString()};
    int popoverOpenings = 0;
    MainWindowServices services{clock, scheduler, defaults};
    std::unique_ptr<MainWindowView> view;
};

} // namespace

// After Ctrl+1…5 the focus is on the selected tab's sidebar row, with the ring, and
// the row says it is selected: a screen reader speaks where the person landed.
TEST_F(MainWindowKeyboard, CtrlAndADigitPutTheFocusOnTheSelectedSidebarTab)
{
    show();
    for (const WindowTab tab :
         {WindowTab::analytics, WindowTab::insights, WindowTab::friends, WindowTab::settings, WindowTab::dashboard}) {
        SidebarRow *row = sidebar()->row(tab);
        press(Qt::CTRL | Qt::Key(Qt::Key_1 + sidebarIndex(tab)));
        EXPECT_EQ(QApplication::focusWidget(), row) << rawValue(tab).toStdString();
        EXPECT_TRUE(row->showsFocusRing()) << rawValue(tab).toStdString();
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(row)->state().selected);
    }
}

// The sidebar's button and Ctrl+Shift+P open the popover; without a way to open it
// there is no button.
TEST_F(MainWindowKeyboard, TheSidebarButtonAndCtrlShiftPOpenThePopover)
{
    show();
    QAbstractButton *button = sidebar()->popoverButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibleName(), "Open Popover");
    EXPECT_EQ(button->toolTip(), "Open Popover (Ctrl+Shift+P)");
    button->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(popoverOpenings, 1);
    press(Qt::Key_Return);
    EXPECT_EQ(popoverOpenings, 2);
    sidebar()->row(WindowTab::analytics)->setFocus(Qt::TabFocusReason);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    EXPECT_EQ(popoverOpenings, 3);

    services.openPopover = nullptr;
    show();
    EXPECT_FALSE(sidebar()->popoverButton());
}

// Every page, walked with Tab and with Shift+Tab round the whole window: no stop
// without a name or without the focus ring.
TEST_F(MainWindowKeyboard, EveryPageHasOnlyNamedStopsWithTheRing)
{
    for (const WindowTab tab : kAllWindowTabs) {
        show();
        view->state()->setSelectedTab(tab);
        settle();
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const QList<KeyboardStop> stops = walkFocusChain(view.get(), key);
            EXPECT_GE(stops.size(), 7) << rawValue(tab).toStdString(); // the sidebar's stops at least
            EXPECT_EQ(faultyStops(stops), QString())
                << rawValue(tab).toStdString() << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        }
    }
}

// The Dashboard, the Friends page and Settings walked with Tab: the stops come in the
// order of their layout, the sidebar first, then the page top to bottom, its left
// column before its right.
TEST_F(MainWindowKeyboard, TabFollowsTheLayoutOnTheDashboardFriendsAndSettings)
{
    fillPages();
    const struct
    {
        WindowTab tab;
        std::function<QList<LayoutRegion>(QWidget *page)> regions;
    } pages[] = {
        {WindowTab::dashboard,
         [](QWidget *page) -> QList<LayoutRegion> {
             auto *dashboard = static_cast<DashboardView *>(page);
             return {region(dashboard->checklist()), region(dashboard->leftColumn()), region(dashboard->rightColumn())};
         }},
        {WindowTab::friends,
         [](QWidget *page) -> QList<LayoutRegion> {
             auto *friendsPage = static_cast<FriendsManagementView *>(page);
             return {region(friendsPage->coworkingCard()), region(friendsPage->pendingRequests()),
                     region(friendsPage->friendsList(), friendsPage->coworkHistory()),
                     region(friendsPage->friendCodeCard(), friendsPage->focusingFriendsCard(),
                            friendsPage->buildingStatusCard(), friendsPage->activityCard()),
                     region(friendsPage->locationSharingSwitch())};
         }},
        {WindowTab::settings, [](QWidget *page) -> QList<LayoutRegion> { return {region(page)}; }},
    };
    for (const auto &page : pages) {
        show();
        // Wide enough for the Dashboard's two columns.
        view->resize(1400, 900);
        view->state()->setSelectedTab(page.tab);
        settle();
        // Friends that arrive once the page shows.
        friends.setFriends({{QUuid::createUuid(), QStringLiteral("Cleo"), QStringLiteral("CLEO789"), std::nullopt}});
        settle();
        QWidget *shown = view->mainLayout()->detailColumn()->page();
        ASSERT_TRUE(shown) << rawValue(page.tab).toStdString();
        QList<LayoutRegion> regions{region(sidebar())};
        regions += page.regions(shown);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QList<KeyboardStop> stops = walkFocusChain(view.get(), key);
            if (key == Qt::Key_Backtab)
                std::reverse(stops.begin(), stops.end());
            EXPECT_EQ(layoutOrderFault(stops, regions).toStdString(), "")
                << rawValue(page.tab).toStdString() << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        }
    }
}

// Every scrolled page, scrolled to its end and walked with Tab, and to its top and
// walked with Shift+Tab, round the whole window: each control that takes the focus is
// in sight when it does, also the first one the focus reaches from the sidebar.
TEST_F(MainWindowKeyboard, EveryScrolledPageShowsTheControlTheFocusReaches)
{
    fillPages();
    for (const WindowTab tab : kAllWindowTabs) {
        show();
        view->resize(1000, 480);
        view->state()->setSelectedTab(tab);
        settle();
        QWidget *page = view->mainLayout()->detailColumn()->page();
        ASSERT_TRUE(page) << rawValue(tab).toStdString();
        auto *area = qobject_cast<QScrollArea *>(page);
        if (!area)
            area = page->findChild<QScrollArea *>();
        ASSERT_TRUE(area) << rawValue(tab).toStdString();
        QScrollBar *bar = area->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << rawValue(tab).toStdString() << ": the page scrolls";
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            sidebar()->row(tab)->setFocus(Qt::TabFocusReason);
            bar->setValue(key == Qt::Key_Tab ? bar->maximum() : 0);
            const QList<KeyboardStop> stops = walkFocusChain(view.get(), key);
            EXPECT_EQ(stopsOutOfSight(stops), QString())
                << rawValue(tab).toStdString() << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        }
    }
}
