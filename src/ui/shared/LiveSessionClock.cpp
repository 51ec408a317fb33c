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
    facts.active = engine && engine->isSessionActive();
    if (facts.active) {
        const LiveSessionClock clock = liveSessionClock(runningSessionFigures(*engine));
        facts.sessionSeconds = clock.sessionSeconds;
        facts.timeToNextLevel = clock.secondsToNextLevel;
    }
    return facts;
}

} // namespace tamlo
