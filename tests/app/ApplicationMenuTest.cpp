// The menu router: its content for each sign-in state, the deferred refresh and its
// de-duplication, and where the popup goes.
#include "app/ApplicationMenu.h"

#include "account/AuthManager.h"
#include "platform/BundleInfo.h"
#include "platform/NotificationCenter.h"
#include "ui/components/PlainButton.h"
#include "ui/popover/LoginView.h"

#include "FakeAuthManager.h"
#include "FakeUrlOpener.h"
#include "ManualScheduler.h"
#include "MemorySecretStore.h"
#include "TestEnvironment.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class ApplicationMenuTest : public ViewTest
{
protected:
    ApplicationMenu makeMenu()
    {
        return ApplicationMenu(&auth, scheduler, [this] {
            ++popoversMade;
            auto *popover = new QWidget;
            popover->setObjectName("popover");
            return popover;
        });
    }

    bool showsLogin(const ApplicationMenu &menu) const { return qobject_cast<LoginView *>(menu.rootView()) != nullptr; }
    bool showsPopover(const ApplicationMenu &menu) const
    {
        return menu.rootView() && menu.rootView()->objectName() == "popover";
    }

    LogCapture log;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeAuthManager auth;
    int popoversMade = 0;
};

} // namespace

TEST_F(ApplicationMenuTest, TheFirstRefreshRebuildsOnceAndLaterOnesOnlyOnAChange)
{
    ApplicationMenu menu(&auth, scheduler, [] { return new QWidget; });
    QWidget *popup = menu.buildMenu();
    EXPECT_EQ(popup->size(), QSize(360, 420));
    EXPECT_TRUE(showsLogin(menu));
    EXPECT_EQ(menu.lastViewState(), "");

    // 0.1 s after building, the current state is applied once.
    scheduler.advance(0.05);
    EXPECT_EQ(menu.rebuildCount(), 0);
    scheduler.advance(0.05);
    EXPECT_EQ(menu.rebuildCount(), 1);
    EXPECT_EQ(menu.lastViewState(), "false");
    EXPECT_TRUE(showsLogin(menu));
    EXPECT_EQ(menu.buildMenu(), popup); // built once
}

TEST_F(ApplicationMenuTest, SigningInAndOutSwitchesTheContentAndRepeatsChangeNothing)
{
    ApplicationMenu menu = makeMenu();
    menu.buildMenu();
    scheduler.advance(0.1);
    const int afterFirst = menu.rebuildCount();

    // Two values in quick succession: two refreshes, one rebuild.
    auth.setAuthenticated(true);
    auth.setAuthenticated(true);
    EXPECT_TRUE(showsLogin(menu)); // nothing before the delay
    scheduler.advance(0.1);
    EXPECT_TRUE(showsPopover(menu));
    EXPECT_EQ(menu.rebuildCount(), afterFirst + 1);
    EXPECT_EQ(popoversMade, 1);
    EXPECT_EQ(menu.lastViewState(), "true");

    auth.setAuthenticated(false);
    scheduler.advance(0.1);
    EXPECT_TRUE(showsLogin(menu));
    EXPECT_EQ(menu.rebuildCount(), afterFirst + 2);
}

TEST_F(ApplicationMenuTest, SignedInAtBuildShowsThePopoverFirst)
{
    auth.setAuthenticated(true);
    ApplicationMenu menu = makeMenu();
    menu.buildMenu();
    EXPECT_TRUE(showsPopover(menu));
    scheduler.advance(0.1);
    EXPECT_EQ(popoversMade, 2); // the first refresh always rebuilds
}

TEST_F(ApplicationMenuTest, WithoutABackendThePopoverShowsAtOnce)
{
    // A build without a backend address: nothing to sign in to, so the popover of the
    // person's own sessions shows from the start and stays.
    TestEnvironment env;
    QTemporaryDir bundleDir;
    BundleInfo::setMain(BundleInfo(bundleDir.path()));
    MemorySecretStore secrets;
    FakeUrlOpener opener;
    AuthManager local(
        AuthManager::Services{secrets, clock, scheduler, env.defaults(), opener, NotificationCenter::defaultCenter()});
    ApplicationMenu menu(&local, scheduler, [this] {
        ++popoversMade;
        auto *popover = new QWidget;
        popover->setObjectName("popover");
        return popover;
    });
    menu.buildMenu();
    EXPECT_TRUE(showsPopover(menu));
    scheduler.advance(0.1);
    EXPECT_TRUE(showsPopover(menu));
    EXPECT_EQ(menu.lastViewState(), "true");
    EXPECT_TRUE(opener.opened.isEmpty());
    BundleInfo::setMain(BundleInfo(QString()));
}

// The tracker keeps the application in front while the popup shows: it hears of
// the popup before the desktop activates it, and again when it goes.
TEST_F(ApplicationMenuTest, SaysWhenThePopupShowsAndGoes)
{
    ApplicationMenu menu(&auth, scheduler, [] { return new QWidget; });
    QSignalSpy shown(&menu, &ApplicationMenu::shownChanged);
    menu.toggle(QRect(100, 0, 20, 20));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(shown.at(0).at(0).toBool());
    menu.close();
    ASSERT_EQ(shown.count(), 2);
    EXPECT_FALSE(shown.at(1).at(0).toBool());
}

TEST(ApplicationMenuPosition, ThePopupHangsFromTheIconInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(360, 420);
    const struct
    {
        const char *label;
        QRect anchor;
        QPoint expected;
    } rows[] = {
        {"a top panel", QRect(1500, 0, 24, 28), QPoint(1332, 28)},
        {"a bottom panel", QRect(1500, 1052, 24, 28), QPoint(1332, 632)},
        {"the right edge", QRect(1896, 0, 24, 28), QPoint(1560, 28)},
        {"the left edge", QRect(0, 1052, 24, 28), QPoint(0, 632)},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ApplicationMenu::popupPosition(row.anchor, size, screen), row.expected) << row.label;

    // A second screen to the right.
    EXPECT_EQ(ApplicationMenu::popupPosition(QRect(2000, 0, 24, 28), size, QRect(1920, 0, 1280, 1024)),
              QPoint(1920, 28));
}

// The keyboard's way in from another window: the popup opens with the focus and
// the ring on its first stop; shown again from the tray it gives the focus back to
// the control that had it. Screen readers hear a window named "Tamlo popover".
TEST_F(ApplicationMenuTest, TheKeyboardOpensItOnTheFirstStopAndAShowAgainKeepsTheLastOne)
{
    auth.setAuthenticated(true);
    QPointer<PlainButton> first;
    QPointer<PlainButton> second;
    ApplicationMenu menu(&auth, scheduler, [&] {
        auto *popover = new QWidget;
        auto *row = new QHBoxLayout(popover);
        first = new SymbolButton(QStringLiteral("gearshape"), 12, Qt::white, QSize(24, 24), popover);
        first->setAccessibleName(QStringLiteral("Focus"));
        second = new SymbolButton(QStringLiteral("macwindow"), 12, Qt::white, QSize(24, 24), popover);
        second->setAccessibleName(QStringLiteral("Today"));
        row->addWidget(first);
        row->addWidget(second);
        return popover;
    });
    QWidget *popup = menu.buildMenu();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(popup);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Tamlo popover");

    menu.openWithKeyboard(QRect(100, 0, 22, 22));
    ASSERT_TRUE(QTest::qWaitFor([popup] { return QApplication::activeWindow() == popup; }));
    ASSERT_TRUE(first);
    EXPECT_EQ(QApplication::focusWidget(), first.data());
    EXPECT_TRUE(first->showsFocusRing());

    // Tab to the second, closed, opened from the tray: the second again.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second.data());
    menu.close();
    menu.toggle(QRect(100, 0, 22, 22));
    // The desktop activates it (the offscreen platform does not do it again).
    QApplication::setActiveWindow(popup);
    ASSERT_EQ(QApplication::activeWindow(), popup);
    EXPECT_EQ(QApplication::focusWidget(), second.data());

    // Opened by the keyboard while it shows: the first stop.
    menu.openWithKeyboard(QRect());
    EXPECT_EQ(QApplication::focusWidget(), first.data());
}

// The popover opened again with the keyboard while its Insights page shows: the focus
// is on the Insights tab, the page that shows, not on the first tab of the bar.
TEST_F(ApplicationMenuTest, TheKeyboardOpensItOnTheSelectedTab)
{
    auth.setAuthenticated(true);
    QList<QPointer<PlainButton>> tabs;
    ApplicationMenu menu(&auth, scheduler, [&] {
        auto *popover = new QWidget;
        auto *row = new QHBoxLayout(popover);
        for (const char *name : {"Focus", "Today", "Insights"}) {
            auto *tab = new SymbolButton(QStringLiteral("flame.fill"), 10, Qt::white, QSize(24, 24), popover);
            tab->setCheckable(true);
            tab->setAutoExclusive(true);
            readAsPageTab(tab);
            tab->setAccessibleName(QString::fromLatin1(name));
            row->addWidget(tab);
            tabs.append(tab);
        }
        tabs[2]->setChecked(true);
        return popover;
    });
    QWidget *popup = menu.buildMenu();
    menu.openWithKeyboard(QRect(100, 0, 22, 22));
    ASSERT_TRUE(QTest::qWaitFor([popup] { return QApplication::activeWindow() == popup; }));
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), tabs[2].data());
    EXPECT_TRUE(tabs[2]->showsFocusRing());
}
