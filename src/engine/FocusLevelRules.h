#pragma once

#include "engine/FocusLevel.h"

#include <array>
#include <optional>

namespace tamlo {

// The focus-level rules in one table. Minutes are a session's active minutes, in
// which half-weight categories count half.
struct FocusLevelRules
{
    struct Step
    {
        FocusLevel level;
        double fromMinutes;
    };
    // Each level from its first minute; a session without active time is idle.
    static constexpr std::array<Step, 4> levels{{
        {FocusLevel::warmUp, 0},
        {FocusLevel::deep1, 25},
        {FocusLevel::deep2, 45},
        {FocusLevel::deep3, 90},
    }};
    // The marks the countdown to the next level runs to; the middle one is 50, not
    // the 45 of deep2. Past the last there is no countdown.
    static constexpr std::array<double, 3> countdownMarks{25, 50, 90};
    // A session this long earns the plateau hint once at least this share of its
    // active minutes was spent in deep2 or deep3.
    static constexpr double plateauMinutes = 150;
    static constexpr double plateauDeepShare = 0.6;
};

struct FocusLevelDecision
{
    FocusLevel level = FocusLevel::idle;
    std::optional<double> secondsToNextMark;
    // Before the limit of one hint a day, which the engine keeps.
    bool plateauEarned = false;

    friend bool operator==(const FocusLevelDecision &, const FocusLevelDecision &) = default;
};

// The level, countdown and plateau of a session with this many active seconds,
// of which deepSeconds were spent in deep2 or deep3.
FocusLevelDecision decideFocusLevel(double activeSeconds, double deepSeconds);

// The level bar's filled share: the level's number over 4 (empty at idle, a
// quarter at warming up, full at deep3), so the bar steps a quarter at each change
// of level and stands still within one.
double levelBarFill(FocusLevel level);

} // namespace tamlo
