#include "engine/FocusLevelRules.h"

#include <gtest/gtest.h>

#include <limits>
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
        // The countdown runs to the next level's first minute.
        {"deep1 at 25, counting to 45", 25, 0, {L::deep1, minutesToMark(20), false}},
        {"just before deep2", 44.5, 0, {L::deep1, minutesToMark(0.5), false}},
        {"deep2 at 45, counting to 90", 45, 0, {L::deep2, minutesToMark(45), false}},
        {"halfway through deep2", 50, 5, {L::deep2, minutesToMark(40), false}},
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

// Active time and the time left to the next level add up to the minute the level
// changes, whatever the level.
TEST(FocusLevelRules, ActiveTimeAndCountdownAddUpToTheNextLevel)
{
    for (double minutes = 0.25; minutes < 90; minutes += 0.25) {
        const FocusLevelDecision now = decideFocusLevel(minutes * 60, 0);
        ASSERT_TRUE(now.secondsToNextMark) << minutes;
        const double arrival = minutes * 60 + *now.secondsToNextMark;
        EXPECT_LT(rawValue(decideFocusLevel(arrival - 1, 0).level), rawValue(decideFocusLevel(arrival, 0).level))
            << minutes;
    }
}

TEST(FocusLevelRules, TheLevelBarMovesWithTheActiveTime)
{
    const std::pair<double, double> cases[] = {
        {0, 0},         // no active time: empty
        {0.0001, 0.25}, // the first moment of warming up: its quarter
        {12.5, 0.375},  // halfway to deep1
        {25, 0.5},      // deep1
        {35, 0.625},    // halfway to deep2
        {45, 0.75},     // deep2
        {67.5, 0.875},  // halfway to deep3
        {90, 1},        // deep3: full
        {400, 1},
    };
    for (const auto &[minutes, share] : cases)
        EXPECT_NEAR(levelProgress(minutes * 60), share, 1e-6) << minutes;
    EXPECT_EQ(levelProgress(-5), 0);
    EXPECT_EQ(levelProgress(std::numeric_limits<double>::quiet_NaN()), 0);
}
