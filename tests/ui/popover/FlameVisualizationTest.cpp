#include "ui/popover/FlameVisualization.h"

#include "ViewTest.h"

using namespace tamlo;

namespace {

class FlameVisualizationTest : public test::ViewTest
{};

} // namespace

TEST_F(FlameVisualizationTest, FlickerDurationIsThreeOverTheSpeed)
{
    const std::pair<FocusLevel, double> cases[] = {
        {FocusLevel::idle, 0},    {FocusLevel::warmUp, 3.75}, {FocusLevel::deep1, 2.5},
        {FocusLevel::deep2, 1.5}, {FocusLevel::deep3, 1.0},
    };
    for (const auto &[level, seconds] : cases)
        EXPECT_DOUBLE_EQ(FlameVisualization::flickerDuration(level), seconds) << rawValue(level);
}

TEST_F(FlameVisualizationTest, IdleConfigIsMadeAfreshEachTime)
{
    const FlameConfig first = FlameVisualization::flameConfig(FocusLevel::idle);
    const FlameConfig second = FlameVisualization::flameConfig(FocusLevel::idle);
    EXPECT_EQ(first, second);
    EXPECT_EQ(FlameVisualization::flameConfig(FocusLevel::warmUp), FlameIconGenerator::warmUpConfig());
}

TEST_F(FlameVisualizationTest, IdleStandsStillAndDeepLevelsPulseFromTheStart)
{
    FlameVisualization idle(FocusLevel::idle);
    idle.setFixedHeight(FlameVisualization::kCardHeight);
    idle.show();
    EXPECT_FALSE(idle.isAnimating());

    FlameVisualization deep(FocusLevel::deep2);
    deep.show();
    EXPECT_TRUE(deep.isAnimating());
    deep.setLevel(FocusLevel::idle);
    EXPECT_FALSE(deep.isAnimating());
    deep.setLevel(FocusLevel::warmUp);
    EXPECT_TRUE(deep.isAnimating());
}
