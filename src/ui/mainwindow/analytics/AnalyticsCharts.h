#pragma once

#include "ui/mainwindow/analytics/AnalyticsRules.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QPainter;

namespace tamlo {

class HighlightFade;
class TextLabel;
class TweenValue;

// The tooltip of an analytics chart: a title over one line of detail, on the kit's
// tooltip card at the chart's top-leading corner (8 right, 4 up).
struct ChartTooltip
{
    QString title;
    QString detail;
    QColor detailColor;
};

// What the analytics charts share: the tooltip the owner sets, painted over the
// chart (fading in and out with the hover's 0.15 s ease-out), and the pointer
// leaving the chart.
class AnalyticsChart : public QWidget
{
    Q_OBJECT
public:
    explicit AnalyticsChart(QWidget *parent = nullptr);

    void setTooltip(std::optional<ChartTooltip> tooltip);
    const std::optional<ChartTooltip> &tooltip() const { return m_tooltip; }
    // The opacity the tooltip is drawn with; a tooltip that went fades out as shown.
    double tooltipOpacity() const;
    bool isFadingTooltip() const;

signals:
    void left();

protected:
    void leaveEvent(QEvent *event) override;
    // Paints the tooltip, when there is one, at the chart's top-leading corner.
    void paintTooltip(QPainter &painter) const;

private:
    std::optional<ChartTooltip> m_tooltip;
    std::optional<ChartTooltip> m_shownTooltip; // also while it fades out
    TweenValue *m_tooltipFade;
};

// One horizontal bar: its name on the y axis, its length in hours, its fill, and the
// annotation at its end (a duration, and for places a muted count).
struct ChartBar
{
    QString name;
    double hours = 0;
    QColor fill;
    QString annotation;
    QString mutedAnnotation;
};

// Horizontal bars, largest at the top, with names on the left and an hours axis with
// grid lines at the bottom; 36 points per bar plus 40 high. The pointer reports the
// name of the bar whose band it is over (a gap reports nothing); the owner decides
// the highlight and the tooltip.
class HorizontalBarChart : public AnalyticsChart
{
    Q_OBJECT
public:
    explicit HorizontalBarChart(QWidget *parent = nullptr);

    void setBars(QList<ChartBar> bars);
    const QList<ChartBar> &bars() const { return m_bars; }
    // The bar of that name stays opaque, the others dim; none: all opaque.
    void setHighlighted(const std::optional<QString> &name);

    // The bar under a point of the chart, if any.
    std::optional<QString> barAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hovered(const std::optional<QString> &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct Layout;
    Layout layout() const;

    QList<ChartBar> m_bars;
    std::optional<QString> m_highlighted;
    HighlightFade *m_fade;
};

// The hours of each day of the period: a teal area under a Catmull-Rom line with a
// point per day, date labels every 1, 2 or 4 days, hours on the right; 220 high. The
// pointer reports the day under it; the hovered day gets a dashed rule.
class DailyTrendChart : public AnalyticsChart
{
    Q_OBJECT
public:
    static constexpr int kHeight = 220;

    explicit DailyTrendChart(QWidget *parent = nullptr);

    void setPoints(QList<DailyFocusPoint> points, AnalyticsPeriod period);
    const QList<DailyFocusPoint> &points() const { return m_points; }
    // The day the rule marks (a day outside the series draws no rule).
    void setHoveredDay(const std::optional<QDateTime> &day);

    // The day under a point of the chart, if any.
    std::optional<QDateTime> dayAt(const QPointF &point) const;

    QSize sizeHint() const override;

signals:
    void hovered(const std::optional<QDateTime> &day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct Layout;
    Layout layout() const;

    QList<DailyFocusPoint> m_points;
    AnalyticsPeriod m_period = AnalyticsPeriod::sevenDays;
    std::optional<QDateTime> m_hoveredDay;
};

// The trend's summary: "Total", "Daily avg" and "Best day" over their values, on a
// raised rounded plate as wide as its columns.
class TrendSummaryRow : public QWidget
{
    Q_OBJECT
public:
    explicit TrendSummaryRow(QWidget *parent = nullptr);

    void setSummary(const TrendSummary &summary);
    QStringList values() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<TextLabel *> m_values;
};

} // namespace tamlo
