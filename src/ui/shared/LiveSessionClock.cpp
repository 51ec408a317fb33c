/*
 * Reads the running session from the focus engine and turns it into what the live cards show and
 * say. liveSessionFacts uses liveSessionClock for the times.
 */
#include "ui/shared/LiveSessionClock.h"

#include "engine/FocusEngineInterface.h"

namespace tamlo {

LiveSessionClock liveSessionClock(const RunningSessionFigures &figures)
{
    return {figures.elapsedSeconds, figures.secondsToNextLevel};
}

LiveSessionFacts liveSessionFacts(const FocusEngineInterface *engine, FocusLevel level)
{
    LiveSessionFacts facts;
    facts.level = level;
    // Without an engine, only the given level is set.
    if (!engine)
        return facts;
    const RunningSessionFigures figures = runningSessionFigures(*engine);
    facts.active = engine->isSessionActive();
    // A session that exists but is not active counts as paused; with none, both flags stay false.
    facts.paused = !facts.active && figures.exists;
    if (figures.exists) {
        const LiveSessionClock clock = liveSessionClock(figures);
        facts.sessionSeconds = clock.sessionSeconds;
        facts.timeToNextLevel = clock.secondsToNextLevel;
    }
    return facts;
}

} // namespace tamlo
