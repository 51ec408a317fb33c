#include "engine/FocusLevelRules.h"

#include <gtest/gtest.h>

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
        {"deep1 at 25", 25, 0, {L::deep1, minutesToMark(25), false}},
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
