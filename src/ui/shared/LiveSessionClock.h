#pragma once

#include "engine/SessionFigures.h"
#include "ui/components/SpokenText.h"

#include <optional>

namespace tamlo {

class FocusEngineInterface;

// The running session's figures as the live cards draw them: the time on their clock
// and the wait for the next level beside it. The cards' labels draw these, and what
// screen readers hear of the cards reads these, so the figure heard is the figure
// shown, whichever figure that is.
struct LiveSessionClock
{
    double sessionSeconds = 0;
    std::optional<double> secondsToNextLevel; // none at the top level

    friend bool operator==(const LiveSessionClock &, const LiveSessionClock &) = default;
};
LiveSessionClock liveSessionClock(const RunningSessionFigures &figures);

// What the live cards say of the running session: active or paused, the level given,
// the clock above (nothing of a session when there is none); yesterday's score is the
// card's own.
LiveSessionFacts liveSessionFacts(const FocusEngineInterface *engine, FocusLevel level);

} // namespace tamlo
