#include "engine/SessionFigures.h"

#include "engine/FocusEngineInterface.h"
#include "engine/FocusLevelRules.h"
#include "tracking/DomainCategories.h"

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

AppCategory usageKeyCategory(const FocusSession &session, const QString &key)
{
    const AppCategory byRules = categorizeUsageKey(key);
    if (byRules == AppCategory::other && session.primaryCategory && session.primaryApp == key)
        return *session.primaryCategory;
    return byRules;
}

double sessionFocusSeconds(const FocusSession &session)
{
    return std::max(0.0, finiteOrZero(session.activeDuration));
}

QList<UsageShare> focusByUsageKey(const FocusSession &session)
{
    QList<UsageShare> shares;
    if (!session.appUsageBreakdown)
        return shares;
    double recorded = 0;
    for (auto it = session.appUsageBreakdown->cbegin(); it != session.appUsageBreakdown->cend(); ++it) {
        const double seconds = std::max(0.0, finiteOrZero(it.value()));
        if (seconds > 0 && !isSystemProcess(it.key())) {
            shares.append({it.key(), usageKeyCategory(session, it.key()), seconds, 0});
            recorded += seconds;
        }
    }
    if (!(recorded > 0))
        return {};
    const double focus = sessionFocusSeconds(session);
    for (UsageShare &share : shares) {
        share.percentage = share.seconds / recorded * 100;
        share.seconds = focus * share.seconds / recorded;
    }
    sortMostFirst<UsageShare>(shares, [](const UsageShare &share) { return share.seconds; });
    return shares;
}

QList<std::pair<AppCategory, double>> focusByCategory(const FocusSession &session)
{
    QList<std::pair<AppCategory, double>> totals;
    const QList<UsageShare> shares = focusByUsageKey(session);
    if (shares.isEmpty()) {
        totals.append({session.primaryCategory.value_or(AppCategory::other), sessionFocusSeconds(session)});
        return totals;
    }
    for (const AppCategory category : allAppCategories()) {
        double seconds = 0;
        bool present = false;
        for (const UsageShare &share : shares) {
            if (share.category == category) {
                seconds += share.seconds;
                present = true;
            }
        }
        if (present)
            totals.append({category, seconds});
    }
    using Pair = std::pair<AppCategory, double>;
    sortMostFirst<Pair>(totals, [](const Pair &pair) { return pair.second; });
    return totals;
}

SessionSubject sessionSubject(const FocusSession &session)
{
    const QList<UsageShare> shares = focusByUsageKey(session);
    if (shares.isEmpty())
        return {session.primaryCategory, session.primaryApp};
    return {shares.first().category, shares.first().key};
}

// ---------------------------------------------------------------------------------
// The running session

QList<RunningCategory> runningCategories(const QMap<AppCategory, double> &breakdown, double elapsedSeconds)
{
    QList<RunningCategory> rows;
    const QMap<AppCategory, double> shares = categoryPercentages(breakdown, finiteOrZero(elapsedSeconds));
    for (auto it = shares.cbegin(); it != shares.cend(); ++it)
        rows.append({it.key(), breakdown.value(it.key()), it.value()});
    sortMostFirst<RunningCategory>(rows, [](const RunningCategory &row) { return row.share; });
    return rows;
}

RunningSessionFigures runningSessionFigures(const FocusEngineInterface &engine)
{
    RunningSessionFigures figures;
    figures.exists = engine.sessionStartTime().has_value() || engine.isSessionActive();
    figures.level = engine.focusLevel();
    figures.levelFill = levelBarFill(figures.level);
    if (!figures.exists)
        return figures;
    figures.elapsedSeconds = std::max(0.0, finiteOrZero(engine.elapsedSeconds()));
    figures.focusSeconds = std::max(0.0, finiteOrZero(engine.activeSeconds()));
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
