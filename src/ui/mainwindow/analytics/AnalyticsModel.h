#pragma once

#include "engine/FocusEngineInterface.h"
#include "ui/components/ChartGeometry.h"
#include "ui/components/StatStrip.h"
#include "ui/mainwindow/analytics/AnalyticsRules.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tamlo {

class Clock;

// What the analytics page is made with; the engine may be absent or go away while the
// page shows.
struct AnalyticsServices
{
    const Clock &clock;
    QPointer<FocusEngineInterface> focusViewModel;
};

// Everything the page shows for one period, computed in one pass over its sessions.
struct AnalyticsSnapshot
{
    AnalyticsPeriod period = AnalyticsPeriod::sevenDays;
    qsizetype sessionCount = 0;
    QList<StatStripItem> metrics;
    QList<CategorySlice> slices;
    QList<DailyFocusPoint> points;
    TrendSummary summary;
    QList<AppUsageBar> apps;
    double appsTotal = 0; // seconds of the listed applications
    QList<LocationStat> locations;
};
AnalyticsSnapshot analyticsSnapshot(const QList<FocusSession> &sessions, AnalyticsPeriod period, const QDateTime &now);

// The analytics page's state without widgets: the chosen period, the figures of its
// sessions, and what the pointer highlights in each chart. The figures are worked out
// again when the period changes, when the engine's history changes, and when the
// running clock moves the period's window past a session or into a new day.
class AnalyticsModel final : public QObject
{
    Q_OBJECT
public:
    explicit AnalyticsModel(AnalyticsServices services, QObject *parent = nullptr);

    AnalyticsPeriod selectedPeriod() const { return m_period; }
    void setSelectedPeriod(AnalyticsPeriod period);

    const AnalyticsSnapshot &snapshot() const { return m_snapshot; }
    // Works the figures out again now.
    void evaluate();

    // --- Categories: the legend, the ring and the angle under the pointer.
    std::optional<AppCategory> hoveredCategory() const { return m_hoveredCategory; }
    std::optional<double> selectedSlice() const { return m_selectedSlice; }
    bool isWithinDonutRing() const { return m_isWithinDonutRing; }
    QSizeF donutChartSize() const { return m_donutChartSize; }
    void setDonutChartSize(const QSizeF &size);
    // A legend row was entered or left.
    void enterLegendRow(AppCategory category);
    void leaveLegendRow();
    // The pointer over the donut's frame, in its coordinates; and leaving it.
    void moveOverDonut(const QPointF &point);
    void leaveDonut();

    // --- Top apps, the trend and the places: a position that yields a value sets it,
    // one that yields none keeps it, leaving the chart empties it.
    std::optional<QString> hoveredApp() const { return m_hoveredApp.value(); }
    void hoverApp(const std::optional<QString> &name);
    void leaveApps();
    std::optional<QDateTime> timelineHoverDate() const { return m_timelineHoverDate.value(); }
    // Any moment of the hovered day; the state keeps the day's start.
    void hoverDay(const std::optional<QDateTime> &moment);
    void leaveTrend();
    std::optional<QString> hoveredLocation() const { return m_hoveredLocation.value(); }
    void hoverLocation(const std::optional<QString> &name);
    void leaveLocations();

signals:
    // The period or the figures changed.
    void changed();
    // Something the pointer highlights changed.
    void hoverChanged();

private:
    void followEngine();
    void engineTicked();
    void setHoveredCategory(std::optional<AppCategory> category);
    void setSelectedSlice(std::optional<double> value);

    AnalyticsServices m_services;
    AnalyticsPeriod m_period = AnalyticsPeriod::sevenDays;
    AnalyticsSnapshot m_snapshot;
    QDate m_evaluatedDay;
    std::optional<AppCategory> m_hoveredCategory;
    std::optional<double> m_selectedSlice;
    bool m_isWithinDonutRing = false;
    QSizeF m_donutChartSize{0, 0};
    ChartHover<QString> m_hoveredApp;
    ChartHover<QDateTime> m_timelineHoverDate;
    ChartHover<QString> m_hoveredLocation;
};

} // namespace tamlo
