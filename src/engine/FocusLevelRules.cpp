/*
 * Checks the level table at compile time and turns active and deep seconds into a level, a
 * countdown and a plateau flag.
 */
#include "engine/FocusLevelRules.h"

namespace tamlo {

// The lambda runs in a constant expression, so an unordered table or a repeated start fails the
// build.
static_assert(
    [] {
        const auto &levels = FocusLevelRules::levels;
        for (size_t i = 1; i < levels.size(); ++i) {
            if (levels[i].fromMinutes <= levels[i - 1].fromMinutes ||
                rawValue(levels[i].level) <= rawValue(levels[i - 1].level))
                return false;
        }
        return true;
    }(),
    "each level starts later than the one before and is deeper");

FocusLevelDecision decideFocusLevel(double activeSeconds, double deepSeconds)
{
    using Rules = FocusLevelRules;
    const double minutes = activeSeconds / 60.0;
    FocusLevelDecision decision;
    // Zero or negative minutes stay idle although warmUp starts at 0. The loop keeps the last step
    // reached, so 47 minutes ends at deep2.
    if (minutes > 0) {
        for (const Rules::Step &step : Rules::levels) {
            if (minutes >= step.fromMinutes)
                decision.level = step.level;
        }
    }
    for (const double mark : Rules::countdownMarks) {
        if (minutes < mark) {
            // At 30 minutes the first mark ahead is 50, giving (50 − 30) × 60 = 1200 seconds.
            decision.secondsToNextMark = (mark - minutes) * 60;
            break;
        }
    }
    // The && short-circuits, so the share is never divided by minutes below 150.
    decision.plateauEarned =
        minutes >= Rules::plateauMinutes && (deepSeconds / 60.0) / minutes >= Rules::plateauDeepShare;
    return decision;
}

double levelBarFill(FocusLevel level)
{
    // deep1 gives 2 / 4 = 0.5.
    return rawValue(level) / double(rawValue(FocusLevel::deep3));
}

} // namespace tamlo
