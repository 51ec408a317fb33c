// The window controller on two offscreen screens (1920 × 1080, and 1280 × 1024 to its
// right): one window made by the first show, a fresh root for every show, the frame
// saved at closing and restored by the next window, and the keyboard's close.
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/MainLayout.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/Sidebar.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/components/Theme.h"

#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "ViewTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The offscreen platform reads its screens from a file named when the application
// starts; this runs before main() makes it.
const bool kTwoScreens = [] { return setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAMLO_TEST_SCREENS, 0) == 0; }();

QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Tamlo"))
            windows << widget;
    return windows;
}

class WindowController : public ViewTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kTwoScreens);
        if (QGuiApplication::screens().size() != 2)
            GTEST_SKIP() << "needs the two offscreen screens of TwoScreens.json (run it through ctest, or with "
                            "QT_QPA_PLATFORM=offscreen:configfile=…)";
        auth.setAuthenticated(true);
        onboarding.setHasCompletedOnboarding(true);
    }

    MainWindowServices program()
    {
        MainWindowServices services{clock, scheduler, defaults};
        services.authManager = &auth;
        services.onboardingManager = &onboarding;
        return services;
    }

    void show() { controller->show(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }

    void closeWindow()
    {
        ASSERT_TRUE(controller->window());
        controller->window()->close();
        settle();
    }

    FakeClock clock;
    QtScheduler scheduler;
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    FakeAuthManager auth;
    OnboardingManager onboarding{defaults};
    std::unique_ptr<MainWindowController> controller = std::make_unique<MainWindowController>(program());
};

} // namespace

TEST_F(WindowController, TheFirstShowMakesTheWindowCentredOnThePrimaryScreen)
{
    show();
    QWidget *window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(shownWindows(), QList<QWidget *>{window});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tamlo"));
    EXPECT_EQ(window->size(), QSize(1000, 680));
    EXPECT_EQ(window->pos(), QPoint(460, 200));
    EXPECT_EQ(window->minimumSize(), QSize(820, 520));
    EXPECT_EQ(window->palette().color(QPalette::Window), Theme::background());
    EXPECT_TRUE(controller->hasVisibleWindow());

    // Smaller than its minimum is refused.
    window->resize(500, 300);
    EXPECT_EQ(window->size(), QSize(820, 520));
}

TEST_F(WindowController, ShowShowCloseShowKeepsOneWindowAndBuildsAFreshRoot)
{
    show();
    QPointer<QWidget> window = controller->window();
    QPointer<MainWindowView> firstRoot = controller->rootView();
    window->setGeometry(300, 150, 1100, 720);
    firstRoot->state()->setSelectedTab(WindowTab::settings);
    firstRoot->state()->setShowSidebar(false);

    // A second show: the same window where it was, a new root in its first state.
    show();
    settle();
    EXPECT_EQ(controller->window(), window.data());
    EXPECT_EQ(shownWindows().size(), 1);
    EXPECT_EQ(window->geometry(), QRect(300, 150, 1100, 720));
    EXPECT_TRUE(firstRoot.isNull()) << "the earlier root is gone";
    MainWindowView *root = controller->rootView();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->state()->selectedTab(), WindowTab::dashboard);
    EXPECT_TRUE(root->state()->showSidebar());
    EXPECT_EQ(root->state()->pendingRequestCount(), 0);
    EXPECT_EQ(root->window(), window.data());
    EXPECT_TRUE(root->isVisible());

    // Closing forgets the window and its root; nothing of them is left.
    QPointer<MainWindowView> secondRoot = root;
    closeWindow();
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(controller->rootView(), nullptr);
    EXPECT_FALSE(controller->hasVisibleWindow());
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(secondRoot.isNull());
    EXPECT_TRUE(shownWindows().isEmpty());

    // The next show makes a new window at the frame the closed one had.
    show();
    ASSERT_TRUE(controller->window());
    EXPECT_EQ(controller->window()->geometry(), QRect(300, 150, 1100, 720));
    EXPECT_EQ(shownWindows().size(), 1);
}

TEST_F(WindowController, TheSavedFrameIsRestoredOnTheScreenItWasOn)
{
    show();
    controller->window()->setGeometry(2100, 80, 900, 600);
    closeWindow();
    ASSERT_TRUE(defaults.data(MainWindowController::kFrameKey));

    // A new run of the program, with the same settings.
    controller = std::make_unique<MainWindowController>(program());
    show();
    EXPECT_EQ(controller->window()->geometry(), QRect(2100, 80, 900, 600));
    EXPECT_EQ(QGuiApplication::screenAt(controller->window()->geometry().center()), QGuiApplication::screens()[1]);
}

TEST_F(WindowController, AFrameThatCannotBeUsedIsReplacedByTheCentredOne)
{
    defaults.setData(MainWindowController::kFrameKey, QByteArrayLiteral("not a frame"));
    show();
    EXPECT_EQ(controller->window()->pos(), QPoint(460, 200));
    EXPECT_EQ(controller->window()->size(), QSize(1000, 680));
    closeWindow();

    // Saved where no screen is any more: the window still opens on a screen.
    show();
    controller->window()->setGeometry(6000, 3000, 1000, 680);
    closeWindow();
    show();
    const QRect frame = controller->window()->geometry();
    bool onAScreen = false;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(frame);
        onAScreen = onAScreen || (shown.width() >= 100 && shown.height() >= 100);
    }
    EXPECT_TRUE(onAScreen) << frame.x() << "," << frame.y();
    EXPECT_EQ(frame.size(), QSize(1000, 680));
}

TEST_F(WindowController, CtrlWClosesTheWindowAndTheControllerKeepsTheFrameAtTheEnd)
{
    show();
    QPointer<QWidget> window = controller->window();
    window->setGeometry(120, 90, 1000, 680);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(controller->window(), nullptr);

    // The program ends with the window open: its frame is saved on the way out.
    show();
    controller->window()->setGeometry(200, 100, 1000, 680);
    controller.reset();
    EXPECT_TRUE(shownWindows().isEmpty());
    controller = std::make_unique<MainWindowController>(program());
    show();
    EXPECT_EQ(controller->window()->geometry(), QRect(200, 100, 1000, 680));
}

TEST_F(WindowController, AMinimisedWindowIsNotVisibleAndComesBackToTheFront)
{
    show();
    QWidget *window = controller->window();
    window->showMinimized();
    settle();
    EXPECT_FALSE(controller->hasVisibleWindow());
    controller->bringToFront();
    settle();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(controller->hasVisibleWindow());
}

TEST_F(WindowController, AShowWithoutServicesBuildsTheWholeRoot)
{
    show();
    MainWindowView *root = controller->rootView();
    ASSERT_TRUE(root->mainLayout());
    root->state()->setSelectedTab(WindowTab::friends);
    EXPECT_EQ(root->face(), RootFace::mainLayout);
}

// A desktop without a tray: the window is the only way to the program. Its first
// opening says so, with "Quit Tamlo"; Ctrl+Q quits on any desktop.
TEST_F(WindowController, WithoutATrayTheFirstWindowSaysSoAndOffersQuit)
{
    int quits = 0;
    MainWindowServices services = program();
    services.trayMissing = true;
    services.quit = [&quits] { ++quits; };
    controller = std::make_unique<MainWindowController>(services);
    show();
    QWidget *notice = controller->noTrayNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_LT(notice->geometry().top(), controller->rootView()->geometry().top());
    bool said = false;
    for (const QLabel *label : notice->findChildren<QLabel *>())
        said |= label->text() == MainWindowController::kNoTrayNotice;
    EXPECT_TRUE(said);
    QAbstractButton *quit = nullptr;
    QAbstractButton *ok = nullptr;
    for (QAbstractButton *button : notice->findChildren<QAbstractButton *>()) {
        if (button->accessibleName() == "Quit Tamlo" || button->text() == "Quit Tamlo")
            quit = button;
        if (button->accessibleName() == "OK" || button->text() == "OK")
            ok = button;
    }
    ASSERT_TRUE(quit);
    ASSERT_TRUE(ok);
    quit->click();
    EXPECT_EQ(quits, 1);

    // OK puts it away; the next opening of the window does not say it again.
    ok->click();
    settle();
    EXPECT_FALSE(controller->noTrayNotice());
    closeWindow();
    show();
    EXPECT_FALSE(controller->noTrayNotice());

    // Ctrl+Q, as in the tray menu.
    QAction *quitAction = nullptr;
    for (QAction *action : controller->window()->actions()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            quitAction = action;
    }
    ASSERT_TRUE(quitAction);
    EXPECT_EQ(quitAction->text(), "Quit Tamlo");
    quitAction->trigger();
    EXPECT_EQ(quits, 2);
}

TEST_F(WindowController, WithATrayNothingIsSaid)
{
    show();
    EXPECT_FALSE(controller->noTrayNotice());
}

// Screen readers hear the window as a frame; shown again (a new root, or a new
// window after closing) it gives the focus back to the control that last had it.
TEST_F(WindowController, AWindowShownAgainGivesTheFocusBackToItsLastControl)
{
    show();
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(controller->window());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->role(), QAccessible::Window);

    const auto row = [this](WindowTab tab) { return controller->rootView()->mainLayout()->sidebar()->row(tab); };
    controller->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    row(WindowTab::friends)->setFocus(Qt::TabFocusReason);

    // Shown again with a new root: the same control of the new root.
    show();
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    EXPECT_EQ(QApplication::focusWidget(), row(WindowTab::friends));

    // Closed with the focus on Insights, opened again: Insights.
    row(WindowTab::insights)->setFocus(Qt::TabFocusReason);
    closeWindow();
    show();
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    EXPECT_EQ(QApplication::focusWidget(), row(WindowTab::insights));
}
