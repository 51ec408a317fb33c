#pragma once

#include "ui/components/ChartScales.h"
#include "ui/mainwindow/dashboard/TimelineRules.h"

#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace tamlo {

class DashboardViewModel;
class TextLabel;

// Where the timeline's plot lies in the chart: the level names stand to its right,
// the hour labels below it.
struct TimelineChartGeometry
{
    QRectF plot;
    TimeScale x;
    LinearScale y;
};
TimelineChartGeometry timelineChartGeometry(const QSizeF &size, const QDateTime &dayStart);

// The curve through the buckets' levels, the centripetal Catmull-Rom spline as it runs
// (next to a flat run it swings past the run by less than a third of a bucket's
// width), and the area under it down to the plot's floor.
struct TimelineCurve
{
    QPainterPath area;
    QPainterPath line;
};
TimelineCurve timelineCurve(const std::vector<FocusDepthBucket> &buckets, const TimelineChartGeometry &geometry);

// Today's focus depth as a glowing curve over the clock, with the hour marks, the
// level names, and a dashed rule with the time and level under the pointer. The
// curve and axes are painted once per rebuild and size; moving the pointer repaints
// only the rule and its tooltip over them. Screen readers get the day hour by hour.
class FocusDepthChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 170;

    explicit FocusDepthChart(DashboardViewModel &model, QWidget *parent = nullptr);

    // The start of the day the buckets show (none before the first rebuild).
    QDateTime dayStart() const;
    // The tooltip's lines while the pointer is over the chart.
    std::optional<std::pair<QString, QString>> tooltipLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void bucketsChanged();
    QPixmap renderStatic() const;

    DashboardViewModel &m_model;
    QPixmap m_static;
};

// The Focus Depth card's content: the header ("Focus Depth", "Today"), the chart and
// the summary row ("Best: …", "Peak: …", each only when there is one).
class FocusDepthSection : public QWidget
{
    Q_OBJECT
public:
    explicit FocusDepthSection(DashboardViewModel &model, QWidget *parent = nullptr);

    FocusDepthChart *chart() const { return m_chart; }
    TextLabel *bestLabel() const { return m_best; }
    TextLabel *peakLabel() const { return m_peak; }

    void refreshSummary();

private:
    DashboardViewModel &m_model;
    FocusDepthChart *m_chart;
    QWidget *m_bestItem;
    TextLabel *m_best;
    QWidget *m_peakItem;
    TextLabel *m_peak;
};

} // namespace tamlo
