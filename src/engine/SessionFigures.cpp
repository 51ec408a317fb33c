#include "engine/SessionFigures.h"

#include "engine/FocusEngineInterface.h"
#include "engine/FocusLevelRules.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Most time first; equal times keep the order they came in.
template <typename T> void sortMostFirst(QList<T> &items, double (*seconds)(const T &))
{
    std::stable_sort(items.begin(), items.end(), [seconds](const T &a, const T &b) { return seconds(a) > seconds(b); });
}

} // namespace

double sessionFocusSeconds(const FocusSession &session)
{
    return std::max(0.0, finiteOrZero(session.activeDuration));
}

// ---------------------------------------------------------------------------------
// The running session

RunningSessionFigures runningSessionFigures(const FocusEngineInterface &engine)
{
    RunningSessionFigures figures;
    figures.exists = engine.sessionStartTime().has_value() || engine.isSessionActive();
    figures.isPaused = figures.exists && !engine.isSessionActive();
    figures.level = engine.focusLevel();
    if (!figures.exists)
        return figures;
    figures.focusSeconds = std::max(0.0, finiteOrZero(engine.activeSeconds()));
    // Within the quarter of the level shown: at its start at the level's first
    // minute, at the next quarter when the next level begins.
    if (figures.level != FocusLevel::idle) {
        const double quarter = rawValue(figures.level) / 4.0;
        figures.levelProgress = std::clamp(levelProgress(figures.focusSeconds), quarter, std::min(1.0, quarter + 0.25));
    }
    // The engine counts down from the same focus time, to the next level's first minute.
    figures.secondsToNextLevel = engine.timeToNextLevel();
    figures.subject = {engine.effectiveDisplayCategory(), engine.effectiveDisplayName()};
    figures.inTamlo = engine.isInTamlo();
    figures.place = engine.sessionLocationDisplayString();
    const double elapsed = finiteOrZero(engine.elapsedSeconds());
    if (elapsed > 0) {
        const QMap<AppCategory, double> breakdown = engine.currentSessionActivityBreakdown();
        for (auto it = breakdown.cbegin(); it != breakdown.cend(); ++it) {
            const double part = std::max(0.0, finiteOrZero(it.value())) / elapsed;
            figures.categories.append({it.key(), figures.focusSeconds * part, part * 100});
        }
        sortMostFirst<RunningCategory>(figures.categories,
                                       [](const RunningCategory &category) { return category.seconds; });
    }
    return figures;
}

double todaysFocusSeconds(const QList<FocusSession> &todaysSessions, const FocusEngineInterface *engine,
                          const QDateTime &now)
{
    double total = 0;
    for (const FocusSession &session : todaysSessions)
        total += sessionFocusSeconds(session);
    if (engine) {
        // A session belongs to the day it began on, before and after it is saved.
        const std::optional<QDateTime> start = engine->sessionStartTime();
        if (!start || start->toLocalTime().date() == now.toLocalTime().date())
            total += runningSessionFigures(*engine).focusSeconds;
    }
    return total;
}

std::optional<double> runningDeepWorkSeconds(const FocusEngineInterface &engine)
{
    const std::optional<QDateTime> start = engine.sessionStartTime();
    const std::optional<QDateTime> deep1 = engine.deep1ReachedTime();
    if (!start || !deep1)
        return std::nullopt;
    return std::max(0.0, finiteOrZero(engine.activeSeconds()) - secondsBetween(*start, *deep1));
}

} // namespace tamlo
