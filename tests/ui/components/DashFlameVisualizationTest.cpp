/*
 * Checks that a deep-focus flame visualization runs its pulse timers only while its window is
 * shown. Animations are switched on first so that a real timer exists, and switched off again at
 * the end.
 */
#include "ui/components/DashFlameVisualization.h"

#include "ViewTest.h"

using namespace tamlo;

namespace {

class DashFlame : public test::ViewTest
{};

} // namespace

TEST_F(DashFlame, PulseRunsOnlyWhileOnScreen)
{
    Motion::setAnimationsEnabled(true);
    QWidget window;
    auto *flame = new DashFlameVisualization(FocusLevel::deep3, &window);
    flame->setFixedSize(200, DashFlameVisualization::kSessionHeight);
    window.show();
    EXPECT_TRUE(flame->isAnimating());
    // Looks for any active QTimer among the flame's direct QObject children, matching by class
    // name and reading the timer's active property.
    const auto timersRunning = [&] {
        for (const QObject *child : flame->children())
            if (child->inherits("QTimer") && child->property("active").toBool())
                return true;
        return false;
    };
    EXPECT_TRUE(timersRunning());

    // A closed window's flame keeps its pulse flag but runs no timer.
    window.hide();
    EXPECT_FALSE(timersRunning());
    window.show();
    EXPECT_TRUE(timersRunning());
    Motion::setAnimationsEnabled(false);
}
