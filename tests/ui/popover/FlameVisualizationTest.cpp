/*
 * Checks how FlameVisualization turns a focus level into a flicker duration and a flame look, and
 * that a shown widget animates only above idle. The first two tests call static helpers without a
 * widget. The last builds real widgets and switches levels while they are visible.
 */
#include "ui/popover/FlameVisualization.h"

#include "ui/components/Theme.h"

#include "ViewTest.h"

using namespace tamlo;

namespace {

class FlameVisualizationTest : public test::ViewTest
{};

} // namespace

TEST_F(FlameVisualizationTest, FlickerDurationIsThreeOverTheSpeed)
{
    // Idle expects 0 seconds. The next test shows its flicker speed is 0, so idle has no flicker
    // period at all rather than an infinite one.
    const std::pair<FocusLevel, double> cases[] = {
        {FocusLevel::idle, 0},    {FocusLevel::warmUp, 3.75}, {FocusLevel::deep1, 2.5},
        {FocusLevel::deep2, 1.5}, {FocusLevel::deep3, 1.0},
    };
    for (const auto &[level, seconds] : cases)
        EXPECT_DOUBLE_EQ(FlameVisualization::flickerDuration(level), seconds) << rawValue(level);
}

TEST_F(FlameVisualizationTest, IdleIsAStillDimFlameAndEachLevelAboveHasItsOwnLook)
{
    const FlameConfig idle = FlameVisualization::flameConfig(FocusLevel::idle);
    EXPECT_EQ(idle.level, 0);
    EXPECT_DOUBLE_EQ(idle.opacity, 0.3);
    EXPECT_DOUBLE_EQ(idle.flickerIntensity, 0);
    EXPECT_DOUBLE_EQ(idle.flickerSpeed, 0);
    EXPECT_DOUBLE_EQ(idle.glowIntensity, 0);
    EXPECT_DOUBLE_EQ(idle.transitionDuration, 0);
    EXPECT_EQ(idle.color, Theme::textSecondary());

    // The expected looks are the icon generator's own configs, so the popover flame and the
    // generated icon cannot drift apart.
    const std::pair<FocusLevel, const FlameConfig *> levels[] = {
        {FocusLevel::warmUp, &FlameIconGenerator::warmUpConfig()},
        {FocusLevel::deep1, &FlameIconGenerator::deep1Config()},
        {FocusLevel::deep2, &FlameIconGenerator::deep2Config()},
        {FocusLevel::deep3, &FlameIconGenerator::deep3Config()},
    };
    // Each level up burns brighter and flickers faster, in a colour of its own.
    FlameConfig below = idle;
    // Seeding the list with idle's colour means no deeper level may reuse the dim idle tint
    // either.
    QList<QColor> colours{idle.color};
    for (const auto &[level, config] : levels) {
        const FlameConfig shown = FlameVisualization::flameConfig(level);
        // The whole config must match first; the level field must also equal the enum's raw value.
        EXPECT_EQ(shown, *config) << rawValue(level);
        EXPECT_EQ(shown.level, rawValue(level));
        EXPECT_GT(shown.opacity, below.opacity) << rawValue(level);
        EXPECT_GT(shown.flickerSpeed, below.flickerSpeed) << rawValue(level);
        EXPECT_FALSE(colours.contains(shown.color)) << rawValue(level);
        colours << shown.color;
        // Moving below up makes each comparison against the level just beneath, so opacity and
        // speed must rise strictly from idle to deep3.
        below = shown;
    }
}

TEST_F(FlameVisualizationTest, IdleStandsStillAndDeepLevelsPulseFromTheStart)
{
    // Even with the card height set and the widget shown, idle must not start an animation.
    FlameVisualization idle(FocusLevel::idle);
    idle.setFixedHeight(FlameVisualization::kCardHeight);
    idle.show();
    EXPECT_FALSE(idle.isAnimating());

    FlameVisualization deep(FocusLevel::deep2);
    deep.show();
    EXPECT_TRUE(deep.isAnimating());
    // Animation follows the current level, not the one given at construction: dropping to idle
    // stops it and rising to warmUp starts it again.
    deep.setLevel(FocusLevel::idle);
    EXPECT_FALSE(deep.isAnimating());
    deep.setLevel(FocusLevel::warmUp);
    EXPECT_TRUE(deep.isAnimating());
}
