// The first start on a fresh home with the keyboard only, as a screen reader reads
// it: the default build without a backend (no sign-in step), the welcome flow from
// its first step to "Get Started" by keys alone, and then a switch of the settings.
// After every key the test reads what AT-SPI reports as focused: each step lands
// on its main button, which says the step; the flame's levels stand still under the
// focus and are no check boxes; the showcase's tabs are tabs; "Get Started" leaves
// the focus on the Dashboard tab; a settings switch says on or off.
#include "AsyncWait.h"
#include "ProgramDesktop.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class KeyboardWelcomeTest : public ProgramDesktopTest
{
protected:
    // Waits until the focus is on a node of that role and name; the node.
    std::optional<AccessibleNode> focusOn(const QString &role, const QString &name, int timeoutMs = 15000)
    {
        return reader->waitFor(showing(role, name), timeoutMs, [](const AccessibleNode &node) { return node.focused; });
    }

    // Presses a key and waits for the focus to land on that role and name.
    std::optional<AccessibleNode> press(const QString &key, const QString &role, const QString &name)
    {
        if (!desktop.pressKey(key))
            return std::nullopt;
        return focusOn(role, name);
    }

    static std::string said(const std::optional<AccessibleNode> &node)
    {
        if (!node)
            return "nothing";
        return QString(node->role + " \"" + node->name + "\": " + node->description).toStdString();
    }
};

} // namespace

TEST_F(KeyboardWelcomeTest, TheWelcomeFlowAndASettingsSwitchWithKeysAlone)
{
    QProcessEnvironment environment = localModeEnvironment();
    environment.insert("BROWSER", "/bin/true"); // nothing to open the store page with
    RunningProgram tamlo(environment);
    ASSERT_TRUE(tamlo.started());

    // Step 1: the window opens with the focus on "Continue", which says the step.
    std::optional<AccessibleNode> stop = focusOn("push button", "Continue", kStartTimeoutMs);
    ASSERT_TRUE(stop) << reader->dump().toStdString() << tamlo.output().toStdString();
    EXPECT_EQ(stop->description, "Step 1 of 6. Welcome to Tamlo. Understand when, where, and how you focus best.");

    // Step 2: the flame.
    stop = press("Return", "push button", "Continue");
    ASSERT_TRUE(stop && stop->description.startsWith("Step 2 of 6.")) << said(stop) << reader->dump().toStdString();
    EXPECT_EQ(stop->description, "Step 2 of 6. Your Focus, Visualized. Tamlo tracks your focus automatically. As you "
                                 "stay in a productive app, your flame grows.");
    // Back to the last level: a plain button, which the turning flame leaves alone.
    stop = press("shift+Tab", "push button", "Extended deep focus");
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_FALSE(stop->checked);
    const QStringList levels{"Idle", "Warming up", "Deep focus", "Sustained deep focus", "Extended deep focus"};
    const auto levelShown = [&] {
        QStringList shown;
        for (const QString &level : levels) {
            if (reader->findFirst(showing("label", level)))
                shown << level;
        }
        return shown;
    };
    const QStringList before = levelShown();
    EXPECT_FALSE(before.isEmpty()) << reader->dump().toStdString();
    spinUntil([] { return false; }, 6000); // more than two turns of the flame
    stop = focusedNode();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->name, "Extended deep focus");
    EXPECT_FALSE(stop->checked);
    EXPECT_EQ(levelShown(), before) << "the flame turned under the focus";
    // Enter shows that level.
    ASSERT_TRUE(desktop.pressKey("Return"));
    EXPECT_TRUE(reader->waitFor(showing("label", "Extended deep focus"), 10000)) << reader->dump().toStdString();
    stop = focusedNode();
    ASSERT_TRUE(stop);
    EXPECT_FALSE(stop->checked);
    stop = press("Tab", "push button", "Continue");
    ASSERT_TRUE(stop) << said(focusedNode());

    // Step 3: the showcase, whose features are tabs.
    ASSERT_TRUE(desktop.pressKey("Return"));
    stop = reader->waitFor(showing("push button", "Continue"), 15000, [](const AccessibleNode &node) {
        return node.focused && node.description.startsWith("Step 3 of 6.");
    });
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_EQ(stop->description,
              "Step 3 of 6. Everything You Need. A complete picture of your focus and productivity.");
    stop = press("shift+Tab", "page tab", "Insights");
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_FALSE(stop->selected);
    EXPECT_FALSE(stop->checked);
    ASSERT_TRUE(desktop.pressKey("Return"));
    EXPECT_TRUE(reader->waitFor(showing("page tab", "Insights"), 10000, [](const AccessibleNode &node) {
        return node.selected && node.focused;
    })) << reader->dump().toStdString();
    const std::optional<AccessibleNode> dashboardTab = reader->findFirst(showing("page tab", "Dashboard"));
    ASSERT_TRUE(dashboardTab);
    EXPECT_FALSE(dashboardTab->selected);
    ASSERT_TRUE(press("Tab", "push button", "Continue")) << said(focusedNode());

    // Step 4: the location, skipped.
    stop = press("Return", "push button", "Enable Location");
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_EQ(stop->description, "Step 4 of 6. Discover Your Best Places. Enable location to find out where you focus "
                                 "best — home, office, or that quiet cafe.");
    ASSERT_TRUE(press("Tab", "push button", "Skip")) << said(focusedNode());

    // Step 5: the browser extension, skipped.
    stop = press("Return", "push button", "Add to Browser");
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_TRUE(stop->description.startsWith("Step 5 of 6. Track What You Actually Browse. ")) << said(stop);
    ASSERT_TRUE(press("Tab", "push button", "Skip")) << said(focusedNode());

    // Step 6: the end.
    stop = press("Return", "push button", "Get Started");
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_EQ(stop->description, "Step 6 of 6. You're All Set. Tamlo is already running. Your dashboard will fill "
                                 "in as you work today.");

    // "Get Started": the Dashboard tab, selected, has the focus.
    stop = press("Return", "page tab", "Dashboard");
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_TRUE(stop->selected);

    // Settings with Ctrl+5, then Tab to a switch: a check box that says on or off.
    ASSERT_TRUE(desktop.pressKey("ctrl+5"));
    ASSERT_TRUE(reader->waitFor(showing("page tab", "Settings"), 15000, [](const AccessibleNode &node) {
        return node.selected;
    })) << reader->dump().toStdString();
    std::optional<AccessibleNode> toggle;
    for (int press = 0; press < 30 && !toggle; ++press) {
        ASSERT_TRUE(desktop.pressKey("Tab"));
        spinUntil([] { return false; }, 300);
        stop = focusedNode();
        if (stop && stop->name == "Launch at Login")
            toggle = stop;
    }
    ASSERT_TRUE(toggle) << said(focusedNode()) << "\n" << reader->dump().toStdString();
    EXPECT_EQ(toggle->role, "check box");
    const bool wasOn = toggle->checked;
    ASSERT_TRUE(desktop.pressKey("space"));
    stop = reader->waitFor(showing("check box", "Launch at Login"), 15000,
                           [wasOn](const AccessibleNode &node) { return node.focused && node.checked != wasOn; });
    ASSERT_TRUE(stop) << said(focusedNode()) << "\n" << tamlo.output().toStdString();
    ASSERT_TRUE(desktop.pressKey("space"));
    EXPECT_TRUE(reader->waitFor(showing("check box", "Launch at Login"), 15000, [wasOn](const AccessibleNode &node) {
        return node.focused && node.checked == wasOn;
    })) << said(focusedNode());

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
