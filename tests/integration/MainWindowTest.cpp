// The main window of the real program, end to end: it opens at start, a signed-in
// person goes through every sidebar tab with a screen reader and reads each page's
// title, and a second start without arguments brings the closed window back.
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class MainWindowTest : public SignedInDesktopTest
{};

const QStringList kTabs{"Dashboard", "Analytics", "Insights", "Friends", "Settings"};

} // namespace

TEST_F(MainWindowTest, TheWindowOpensAtStartEveryTabShowsItsPageAndASecondStartBringsItBack)
{
    skipOnboarding();
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());

    // Past the first run and signed out, the window (a filler to screen readers, as
    // every top-level widget of Qt) asks for the sign-in.
    ASSERT_TRUE(reader->waitFor(showing("frame", "Tamlo"), 30000)) << reader->dump().toStdString();
    const QString signInProblem = signIn(tamlo);
    ASSERT_TRUE(signInProblem.isEmpty()) << signInProblem.toStdString();

    // Signed in: the sidebar, and the dashboard first.
    for (const QString &tab : kTabs) {
        const AccessibleQuery row = showing("page tab", tab);
        ASSERT_TRUE(reader->waitFor(row, 20000)) << reader->dump().toStdString();
        ASSERT_TRUE(reader->doAction(row)) << reader->lastError().toStdString();
        EXPECT_TRUE(reader->waitFor(row, 10000, [](const AccessibleNode &node) { return node.selected; }))
            << tab.toStdString();
        // The page carries its tab's title, and so does its heading.
        const std::optional<AccessibleNode> page = reader->waitFor(
            showing({}, tab), 10000, [&](const AccessibleNode &node) { return node.role != "page tab"; });
        EXPECT_TRUE(page) << tab.toStdString() << "\n" << reader->dump().toStdString();
    }

    // Closed, the window comes back when Tamlo is started again.
    ASSERT_TRUE(desktop.pressKey("ctrl+w"));
    ASSERT_TRUE(reader->waitForNone(showing("frame", "Tamlo"), 10000)) << reader->dump().toStdString();
    RunningProgram again(environment());
    ASSERT_TRUE(again.started());
    EXPECT_EQ(again.waitForExit(), 0) << again.output().toStdString();
    EXPECT_TRUE(reader->waitFor(showing("frame", "Tamlo"), 20000)) << reader->dump().toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
