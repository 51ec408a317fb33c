// The tray menu of the real program, opened and read as a person with a screen
// reader would: a click on the flame in a real XEmbed tray, the menu's widgets read
// through AT-SPI, Escape and a click elsewhere to close it.
#include "AsyncWait.h"
#include "ProgramDesktop.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace tamlo::test;

namespace {

class TrayMenuTest : public ProgramDesktopTest
{};

// The default build names no backend: the menu holds the popover at once.
const AccessibleQuery kFocusTab = inPopover("page tab", "Focus");

} // namespace

TEST_F(TrayMenuTest, AClickOnTheTrayIconOpensThePopoverAndEscapeOrAClickElsewhereClosesIt)
{
    ASSERT_TRUE(desktop.openWindow("xmessage"));
    RunningProgram tamlo(desktop.programEnvironment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon().has_value()) << "no icon in the tray\n" << tamlo.output().toStdString();

    // Nothing to sign in to (no backend): the menu is the popover.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(kFocusTab, 20000)) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("push button", "Open Dashboard"))) << reader->dump().toStdString();

    // Escape closes it.
    ASSERT_TRUE(desktop.pressKey("Escape"));
    EXPECT_TRUE(reader->waitForNone(kFocusTab)) << reader->dump().toStdString();

    // Opened again, a click in another window closes it.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(kFocusTab, 20000)) << reader->dump().toStdString();
    const QString other = desktop.x11().waitForWindow("xmessage");
    ASSERT_TRUE(desktop.x11().run("xdotool", {"mousemove", "--window", other, "5", "5", "click", "1"}));
    EXPECT_TRUE(reader->waitForNone(kFocusTab)) << reader->dump().toStdString();

    // A second click on the icon while it is open closes it too.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(kFocusTab, 20000));
    ASSERT_TRUE(desktop.clickTrayIcon());
    EXPECT_TRUE(reader->waitForNone(kFocusTab)) << reader->dump().toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
