/*
 * Builds the analytics page's figures and keeps its pointer state. analyticsSnapshot runs each
 * rule over one period's sessions; the model reruns it at construction, when the period changes,
 * when the engine's history changes, and on engine ticks that cross a local day or change the
 * period's session count. Each reevaluation emits changed. Pointer input for the donut becomes a
 * hovered category through the ring test, the angle and the slice under it. The app, trend and
 * place charts keep their hover in ChartHover values. Every hover setter emits hoverChanged only
 * when its stored value actually changes.
 */
#include "ui/mainwindow/analytics/AnalyticsModel.h"

#include "platform/Clock.h"

namespace tamlo {

// The order matters only for the summary, which is worked out from the daily points and not from
// the sessions. appsTotal sums just the listed apps (at most ten), so shares drawn from it are
// shares of those bars.
AnalyticsSnapshot analyticsSnapshot(const QList<FocusSession> &sessions, AnalyticsPeriod period, const QDateTime &now)
{
    AnalyticsSnapshot snapshot;
    snapshot.period = period;
    snapshot.sessionCount = sessions.size();
    snapshot.metrics = metricStrip(sessions);
    snapshot.slices = categoryTotals(sessions);
    snapshot.points = dailyFocusPoints(sessions, period, now);
    snapshot.summary = trendSummary(snapshot.points);
    snapshot.apps = appTotals(sessions);
    for (const AppUsageBar &bar : snapshot.apps)
        snapshot.appsTotal += bar.duration;
    snapshot.locations = locationStats(sessions);
    return snapshot;
}

AnalyticsModel::AnalyticsModel(AnalyticsServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // With no engine, evaluate still runs and yields the snapshot of an empty session list.
    followEngine();
    evaluate();
}

void AnalyticsModel::followEngine()
{
    FocusEngineInterface *engine = m_services.focusViewModel;
    if (!engine)
        return;
    connect(engine, &FocusEngineInterface::sessionHistoryChanged, this, &AnalyticsModel::evaluate);
    connect(engine, &FocusEngineInterface::elapsedSecondsChanged, this, &AnalyticsModel::engineTicked);
}

void AnalyticsModel::engineTicked()
{
    // The period reaches back from now: its window only changes what it shows when a
    // session drops out of it or a new day begins.
    const FocusEngineInterface *engine = m_services.focusViewModel;
    // m_evaluatedDay is set by every evaluate, so this holds only on the first tick after local
    // midnight.
    const bool newDay = m_services.clock.now().toLocalTime().date() != m_evaluatedDay;
    if (newDay || (engine && engine->sessionsInPeriod(m_period).size() != m_snapshot.sessionCount))
        evaluate();
}

void AnalyticsModel::setSelectedPeriod(AnalyticsPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    evaluate();
}

void AnalyticsModel::evaluate()
{
    // One reading of the clock serves both the snapshot and the evaluated day, so the day check in
    // engineTicked compares against the same instant the figures used.
    const QDateTime now = m_services.clock.now();
    const FocusEngineInterface *engine = m_services.focusViewModel;
    m_snapshot = analyticsSnapshot(engine ? engine->sessionsInPeriod(m_period) : QList<FocusSession>{}, m_period, now);
    m_evaluatedDay = now.toLocalTime().date();
    emit changed();
}

// --- Categories ---------------------------------------------------------------------

void AnalyticsModel::setHoveredCategory(std::optional<AppCategory> category)
{
    // Equal values return early, so repeated enter or move events with the same category emit
    // nothing.
    if (category == m_hoveredCategory)
        return;
    m_hoveredCategory = category;
    emit hoverChanged();
}

void AnalyticsModel::setDonutChartSize(const QSizeF &size)
{
    m_donutChartSize = size;
}

void AnalyticsModel::enterLegendRow(AppCategory category)
{
    setHoveredCategory(category);
}

void AnalyticsModel::leaveLegendRow()
{
    setHoveredCategory(std::nullopt);
}

void AnalyticsModel::setSelectedSlice(std::optional<double> value)
{
    // An unchanged value returns before the category is reworked, which is why callers that must
    // clear the highlight do so themselves.
    if (value == m_selectedSlice)
        return;
    m_selectedSlice = value;
    // The highlight follows each new selection, on the ring only.
    std::optional<qsizetype> index;
    // Outside the ring, or with no value, index stays empty and the highlight clears. Example:
    // slices of 60 and 40 seconds; a value of 60 gives index 0, because a value on a boundary
    // belongs to the earlier slice.
    if (m_isWithinDonutRing && value)
        index = sliceIndexForValue(m_snapshot.slices, *value);
    setHoveredCategory(index ? std::optional(m_snapshot.slices[*index].category) : std::nullopt);
}

void AnalyticsModel::moveOverDonut(const QPointF &point)
{
    m_isWithinDonutRing = tamlo::isWithinDonutRing(m_donutChartSize, point);
    // Cleared here as well, because setSelectedSlice may return early when the angle's value is
    // unchanged and would then leave the old highlight.
    if (!m_isWithinDonutRing)
        setHoveredCategory(std::nullopt);
    setSelectedSlice(selectionValue(m_snapshot.slices, angleFromTop(m_donutChartSize, point)));
}

void AnalyticsModel::leaveDonut()
{
    m_isWithinDonutRing = false;
    // Reset directly rather than through setSelectedSlice, so the next move over the donut always
    // counts as a new selection, even at the same angle.
    m_selectedSlice.reset();
    setHoveredCategory(std::nullopt);
}

// --- The other charts ---------------------------------------------------------------

void AnalyticsModel::hoverApp(const std::optional<QString> &name)
{
    // Emits only when the hover reports a change of its value.
    if (m_hoveredApp.move(name))
        emit hoverChanged();
}

void AnalyticsModel::leaveApps()
{
    if (m_hoveredApp.leave())
        emit hoverChanged();
}

void AnalyticsModel::hoverDay(const std::optional<QDateTime> &moment)
{
    std::optional<QDateTime> day;
    // Any moment becomes the start of its local day in UTC, the same form dailyFocusPoints gives
    // each point's date, so moves within one day compare equal and emit nothing.
    if (moment)
        day = moment->toLocalTime().date().startOfDay().toUTC();
    if (m_timelineHoverDate.move(day))
        emit hoverChanged();
}

void AnalyticsModel::leaveTrend()
{
    if (m_timelineHoverDate.leave())
        emit hoverChanged();
}

void AnalyticsModel::hoverLocation(const std::optional<QString> &name)
{
    if (m_hoveredLocation.move(name))
        emit hoverChanged();
}

void AnalyticsModel::leaveLocations()
{
    if (m_hoveredLocation.leave())
        emit hoverChanged();
}

} // namespace tamlo

#include "moc_AnalyticsModel.cpp"
