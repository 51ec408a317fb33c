#include "engine/FocusLevelRules.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tamlo;

namespace {

struct RuleCase
{
    const char *label;
    double activeMinutes;
    double deepMinutes;
    FocusLevelDecision expected;
};

std::optional<double> minutesToMark(double minutes)
{
    return minutes * 60;
}

} // namespace

TEST(FocusLevelRules, DecidesLevelCountdownAndPlateau)
{
    using L = FocusLevel;
    const RuleCase cases[] = {
        {"no active time", 0, 0, {L::idle, minutesToMark(25), false}},
        {"the first second", 1.0 / 60, 0, {L::warmUp, minutesToMark(25 - 1.0 / 60), false}},
        {"just before deep1", 24.5, 0, {L::warmUp, minutesToMark(0.5), false}},
        // The countdown runs to the marks 25, 50 and 90, not to deep2's 45.
        {"deep1 at 25, counting to 50", 25, 0, {L::deep1, minutesToMark(25), false}},
        {"just before deep2", 44.5, 0, {L::deep1, minutesToMark(5.5), false}},
        {"deep2 at 45, counting to 50", 45, 0, {L::deep2, minutesToMark(5), false}},
        {"the middle mark at 50", 50, 5, {L::deep2, minutesToMark(40), false}},
        {"deep3 at 90, no mark left", 90, 45, {L::deep3, std::nullopt, false}},
        {"plateau needs 150 minutes", 149.5, 149.5, {L::deep3, std::nullopt, false}},
        {"plateau at a 0.6 share", 150, 90, {L::deep3, std::nullopt, true}},
        {"below the share", 150, 89.5, {L::deep3, std::nullopt, false}},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.label);
        const FocusLevelDecision got = decideFocusLevel(c.activeMinutes * 60, c.deepMinutes * 60);
        EXPECT_EQ(got.level, c.expected.level);
        ASSERT_EQ(got.secondsToNextMark.has_value(), c.expected.secondsToNextMark.has_value());
        if (got.secondsToNextMark) {
            EXPECT_NEAR(*got.secondsToNextMark, *c.expected.secondsToNextMark, 1e-9);
        }
        EXPECT_EQ(got.plateauEarned, c.expected.plateauEarned);
    }
}

// The countdown runs to the next of the marks 25, 50 and 90 active minutes: the
// active time and the time left add up to that mark, which is where a level begins
// except at 50, inside deep2.
TEST(FocusLevelRules, ActiveTimeAndCountdownAddUpToTheNextMark)
{
    for (double minutes = 0.25; minutes < 90; minutes += 0.25) {
        const FocusLevelDecision now = decideFocusLevel(minutes * 60, 0);
        ASSERT_TRUE(now.secondsToNextMark) << minutes;
        const double mark = minutes < 25 ? 25 : minutes < 50 ? 50 : 90;
        EXPECT_NEAR(minutes * 60 + *now.secondsToNextMark, mark * 60, 1e-6) << minutes;
    }
}

// The level bar fills the level's number over 4, whatever the active time within the
// level: it steps a quarter at each change of level.
TEST(FocusLevelRules, TheLevelBarFillsAQuarterPerLevel)
{
    const std::pair<FocusLevel, double> cases[] = {
        {FocusLevel::idle, 0},     {FocusLevel::warmUp, 0.25}, {FocusLevel::deep1, 0.5},
        {FocusLevel::deep2, 0.75}, {FocusLevel::deep3, 1},
    };
    for (const auto &[level, fill] : cases)
        EXPECT_EQ(levelBarFill(level), fill) << rawValue(level);
}
