/*
 * Turns the focus engine's published state and saved session records into the plain figures that
 * views show: a saved session's focus seconds, the running session's clock, level, subject, place
 * and category shares, today's total and the running deep-work time. Each seconds value read here
 * passes through finiteOrZero and is floored at 0, so a NaN, infinite or negative field counts as
 * zero instead of spreading into a sum.
 */
#include "engine/SessionFigures.h"

#include "engine/FocusEngineInterface.h"
#include "engine/FocusLevelRules.h"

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

QList<RunningCategory> runningCategories(const QMap<AppCategory, double> &breakdown, double elapsedSeconds)
{
    QList<RunningCategory> rows;
    const QMap<AppCategory, double> shares = categoryPercentages(breakdown, finiteOrZero(elapsedSeconds));
    // QMap walks its keys in ascending order, so the rows start in category order and the stable
    // sort keeps that order among equal shares; seconds comes from the raw breakdown, share from
    // the computed percentages.
    for (auto it = shares.cbegin(); it != shares.cend(); ++it)
        rows.append({it.key(), breakdown.value(it.key()), it.value()});
    sortMostFirst<RunningCategory>(rows, [](const RunningCategory &row) { return row.share; });
    return rows;
}

RunningSessionFigures runningSessionFigures(const FocusEngineInterface &engine)
{
    RunningSessionFigures figures;
    figures.exists = engine.sessionStartTime().has_value() || engine.isSessionActive();
    // Level and bar fill are set before the early return, so a view with no session still gets the
    // idle level; every other field keeps its default.
    figures.level = engine.focusLevel();
    figures.levelFill = levelBarFill(figures.level);
    if (!figures.exists)
        return figures;
    figures.elapsedSeconds = std::max(0.0, finiteOrZero(engine.elapsedSeconds()));
    figures.secondsToNextLevel = engine.timeToNextLevel();
    figures.subject = {engine.effectiveDisplayCategory(), engine.effectiveDisplayName()};
    figures.inTamlo = engine.isInTamlo();
    figures.place = engine.sessionLocationDisplayString();
    figures.categories = runningCategories(engine.currentSessionActivityBreakdown(), figures.elapsedSeconds);
    return figures;
}

double todaysFocusSeconds(const QList<FocusSession> &todaysSessions, const FocusEngineInterface *engine)
{
    double total = 0;
    for (const FocusSession &session : todaysSessions)
        total += sessionFocusSeconds(session);
    // Only an active session adds its clock; a paused one adds nothing, and a null engine means
    // saved sessions alone.
    if (engine && engine->isSessionActive())
        total += std::max(0.0, finiteOrZero(engine->elapsedSeconds()));
    return total;
}

std::optional<double> runningDeepWorkSeconds(const FocusEngineInterface &engine)
{
    if (!engine.isSessionActive() || !engine.isInDeepFocus())
        return std::nullopt;
    return std::max(0.0, finiteOrZero(engine.currentDeepWorkTotal()));
}

} // namespace tamlo
