/*
 * Builds today's DailySummary from the focus engine's session history and the tracker's apps, then
 * stores it and emits summaryChanged. Focus time comes from sessions that started within the local
 * day. Per-category times, the top three apps and the longest deep-work app come from the tracked
 * apps. The three group totals are summed from the category breakdown, which includes the running
 * app.
 */
#include "engine/DailySummary.h"

#include "engine/SessionFigures.h"

#include <algorithm>

namespace tamlo {

CategoryGroup categoryGroup(AppCategory category)
{
    switch (category) {
    case AppCategory::writing:
    case AppCategory::coding:
    case AppCategory::contentCreation:
    case AppCategory::research:
    case AppCategory::ai:
        return CategoryGroup::deepWork;
    case AppCategory::communication:
    case AppCategory::admin:
    case AppCategory::other:
    case AppCategory::tamlo:
        return CategoryGroup::neutral;
    case AppCategory::leisure:
        return CategoryGroup::leisure;
    }
    // Reached only for a value outside the listed enumerators.
    return CategoryGroup::neutral;
}

DailySummaryViewModel::DailySummaryViewModel(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{}

void DailySummaryViewModel::calculateSummary(const AppTrackerInterface &tracker, const FocusEngineInterface &engine)
{
    const QDateTime now = m_clock.now();
    const QDate today = now.toLocalTime().date();
    const bool sessionActive = engine.isSessionActive();

    DailySummary summary;
    // Local midnight of today, expressed in UTC.
    summary.date = today.startOfDay().toUTC();

    const LocalDaySpan span = localDaySpan(today);
    QList<FocusSession> todays;
    for (const FocusSession &session : engine.sessionHistory()) {
        if (span.contains(session.startTime))
            todays.append(session);
    }
    summary.totalFocusTime = todaysFocusSeconds(todays, &engine);

    const QList<TrackedApp> apps = tracker.trackedApps();
    const TrackedApp *longest = nullptr;
    for (const TrackedApp &app : apps) {
        summary.categoryBreakdown[app.category] += app.totalTime;
        if (categoryGroup(app.category) != CategoryGroup::deepWork)
            continue;
        // Counts tracked apps in the deep-work group, not focus sessions; strict ">" keeps the
        // first of equally long apps.
        ++summary.sessionCount;
        if (!longest || app.totalTime > longest->totalTime)
            longest = &app;
    }
    // The running app session counts only while a focus session is active.
    if (const auto current = tracker.currentApp())
        summary.categoryBreakdown[current->category] += sessionActive ? secondsBetween(current->startTime, now) : 0;

    QList<TrackedApp> byTime = apps;
    // A stable sort keeps the tracker's order among apps with equal time.
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const TrackedApp &a, const TrackedApp &b) { return a.totalTime > b.totalTime; });
    for (qsizetype i = 0; i < byTime.size() && i < 3; ++i)
        summary.topApps.append(DailySummary::AppTime{byTime[i], byTime[i].totalTime});

    // Omitted when no deep-work app has any time.
    if (longest && longest->totalTime > 0)
        summary.longestSession =
            DailySummary::LongestSession{longest->category, longest->name, longest->totalTime, longest->startTime};

    // Runs after the running app was added, so its time reaches the group totals.
    for (auto it = summary.categoryBreakdown.cbegin(); it != summary.categoryBreakdown.cend(); ++it) {
        switch (categoryGroup(it.key())) {
        case CategoryGroup::deepWork:
            summary.deepWorkTime += it.value();
            break;
        case CategoryGroup::neutral:
            summary.neutralTime += it.value();
            break;
        case CategoryGroup::leisure:
            summary.leisureTime += it.value();
            break;
        }
    }

    m_summary = summary;
    emit summaryChanged();
}

} // namespace tamlo

#include "moc_DailySummary.cpp"
