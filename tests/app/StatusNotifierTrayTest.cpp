// The tray as a StatusNotifierItem of our own on a private session bus with a
// stand-in of the desktop's watcher: a panel reads the program's name in the item's
// title and tooltip, and its clicks reach the popover and the program's menu.
#include "app/StatusBarController.h"

#include "platform/linux/DBusStatusNotifierItem.h"

#include "AsyncWait.h"
#include "FakeAuthManager.h"
#include "FakeFocusEngine.h"
#include "ManualScheduler.h"
#include "StatusNotifierDoubles.h"
#include "TestEnvironment.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QMenu>

#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class StatusNotifierTrayTest : public ViewTest
{
protected:
    void SetUp() override
    {
        // start() returns a message only when the bus pair can't be set up; the test is then
        // reported as skipped, not failed.
        if (const std::optional<QString> problem = sides.start())
            GTEST_SKIP() << problem->toStdString();
        panel = &sides.panel();
        program = &sides.program();
        watcher = &sides.watcher();
        ASSERT_TRUE(panel->isConnected());
        ASSERT_TRUE(program->isConnected());
        ASSERT_TRUE(watcher->start());

        auto item = std::make_unique<DBusStatusNotifierItem>(*program, "tamlo");
        // The service name is read before the item is moved into the controller, because
        // afterwards only the controller holds the item.
        service = item->serviceName();
        controller = std::make_unique<StatusBarController>(
            &auth, &engine, scheduler, &mainMenu, [] { return new QWidget; }, nullptr, std::move(item));
        // Running the due scheduled work lets the controller's queued steps proceed. The watcher's
        // registration is then awaited for up to 5000 ms rather than assumed.
        scheduler.runDue();
        ASSERT_TRUE(spinUntil([&] { return watcher->registrations.contains(service); }, 5000));
        // The host is built only after the registration, so it reads an item that is already
        // published.
        host = std::make_unique<StatusNotifierHost>(*panel, service);
    }

    void TearDown() override
    {
        // The host goes first, so the panel side stops reading the item before the controller that
        // owns the item is destroyed.
        host.reset();
        controller.reset();
    }

    StatusNotifierBus sides;
    QDBusConnection *panel = nullptr;
    QDBusConnection *program = nullptr;
    StatusNotifierWatcherDouble *watcher = nullptr;
    FakeFocusEngine engine;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeAuthManager auth;
    QMenu mainMenu;
    QString service;
    std::unique_ptr<StatusBarController> controller;
    std::unique_ptr<StatusNotifierHost> host;
};

} // namespace

TEST_F(StatusNotifierTrayTest, ThePanelReadsTheProgramsNameInTheTitleAndToolTip)
{
    EXPECT_EQ(host->property("Title"), QString("Tamlo"));
    EXPECT_EQ(host->toolTip().value(0), "Tamlo");
    EXPECT_EQ(host->iconPixmap().size(), 7);

    // A running session changes neither.
    engine.setSessionActive(true);
    engine.setFocusLevel(FocusLevel::deep1);
    engine.setActiveSeconds(50 * 60 + 20);
    engine.setElapsedSeconds(50 * 60 + 20);
    EXPECT_EQ(host->property("Title"), QString("Tamlo"));
    EXPECT_EQ(host->toolTip().value(0), "Tamlo");
}

TEST_F(StatusNotifierTrayTest, ThePanelsClicksOpenThePopoverAndTheMenu)
{
    mainMenu.addAction("Quit Tamlo");
    ASSERT_TRUE(controller->applicationMenu());
    QWidget *popover = controller->applicationMenu()->menu();

    // ContextMenu is called with the panel point (300, 20). The call must return an empty string,
    // and the program's menu must show at exactly that point.
    EXPECT_EQ(host->call("ContextMenu", {300, 20}), QString());
    ASSERT_TRUE(spinUntil([&] { return mainMenu.isVisible(); }, 5000));
    EXPECT_EQ(mainMenu.pos(), QPoint(300, 20));
    mainMenu.hide();

    // Activate opens the popover instead. Its position may shift to fit, so only its horizontal
    // span is checked to cover x = 300.
    EXPECT_EQ(host->call("Activate", {300, 20}), QString());
    ASSERT_TRUE(spinUntil([&] { return popover->isVisible(); }, 5000));
    EXPECT_LE(popover->x(), 300);
    EXPECT_GE(popover->x() + popover->width(), 300);
    // Opened again from the keyboard: where the panel last said.
    controller->applicationMenu()->close();
    controller->openPopoverWithKeyboard();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_LE(popover->x(), 300);
    EXPECT_GE(popover->x() + popover->width(), 300);
    controller->applicationMenu()->close();
}

// Which tray item the desktop gets is not said on standard output.
TEST(StatusItemChoice, IsNotPrinted)
{
    // LogCapture collects output while it lives. makeStatusItem must still return an item, and
    // nothing may be printed while it chooses one.
    const LogCapture log;
    const std::unique_ptr<StatusItem> item = StatusBarController::makeStatusItem();
    EXPECT_TRUE(item);
    EXPECT_TRUE(log.printed().isEmpty()) << log.printed().join(u'\n').toStdString();
}
