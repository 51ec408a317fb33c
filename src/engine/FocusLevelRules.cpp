#include "engine/FocusLevelRules.h"

namespace tamlo {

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
    if (minutes > 0) {
        for (const Rules::Step &step : Rules::levels) {
            if (minutes >= step.fromMinutes)
                decision.level = step.level;
        }
    }
    for (const Rules::Step &step : Rules::levels) {
        if (step.fromMinutes > 0 && minutes < step.fromMinutes) {
            decision.secondsToNextMark = (step.fromMinutes - minutes) * 60;
            break;
        }
    }
    decision.plateauEarned =
        minutes >= Rules::plateauMinutes && (deepSeconds / 60.0) / minutes >= Rules::plateauDeepShare;
    return decision;
}

double levelProgress(double activeSeconds)
{
    using Rules = FocusLevelRules;
    const double minutes = activeSeconds / 60.0;
    if (!(minutes > 0))
        return 0;
    const auto &levels = Rules::levels;
    const double quarter = 1.0 / double(levels.size());
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        const double from = levels[i].fromMinutes;
        const double to = levels[i + 1].fromMinutes;
        if (minutes < to)
            return quarter * (double(i + 1) + (minutes - from) / (to - from));
    }
    return 1;
}

} // namespace tamlo
