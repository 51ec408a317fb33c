/*
 * Paints the analytics charts and the trend summary plate by hand with QPainter. AnalyticsChart is
 * the shared base: it keeps the tooltip being shown apart from the one requested, so a tooltip
 * that goes away can fade out, and the derived charts call paintTooltip last so the card lies over
 * the plot. HorizontalBarChart and DailyTrendChart rebuild a Layout from the current size and data
 * on every paint and every hit test, so drawing and the hovered signal always agree. The charts
 * report hover through signals and draw whatever highlight, hovered day and tooltip their setters
 * were last given.
 */
#include "ui/mainwindow/analytics/AnalyticsCharts.h"

#include "ui/components/SpokenText.h"

#include "ui/components/ChartGeometry.h"
#include "ui/components/ChartPainting.h"
#include "ui/components/ChartScales.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/StatusStop.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/analytics/HighlightFade.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

// Spacing in points: kBarRowHeight and kBarExtraHeight size the bar chart (36 per bar plus 40),
// kAxisGap separates the plot from the axis labels, and kAnnotationGap separates a bar from its
// annotations.
constexpr double kAxisGap = 4;
constexpr double kBarRowHeight = 36;
constexpr double kBarExtraHeight = 40;
constexpr double kBarCornerRadius = 4;
constexpr double kAnnotationGap = 4;
constexpr double kPointRadius = 2.25; // a symbol of 20 square points

QFont axisFont()
{
    return systemFont(11);
}

QFont nameFont()
{
    return systemFont(12);
}

// The tooltip card at the chart's top-leading corner; the chart keeps 4 points above
// its plot free for the shift upwards.
void paintTooltipCard(QPainter &painter, const ChartTooltip &tooltip, const QRectF &bounds)
{
    const QFont titleFont = systemFont(12, FontWeight::semibold);
    const QFont detailFont = systemFont(11);
    const QFontMetricsF title(titleFont);
    const QFontMetricsF detail(detailFont);
    // The text width is capped at the chart width less 32, but never below 40: in a 300-wide chart
    // a 350-wide title is held to 268 and elided.
    const double maxWidth = std::max(40.0, bounds.width() - 32);
    const double width =
        std::min(maxWidth, std::max(title.horizontalAdvance(tooltip.title), detail.horizontalAdvance(tooltip.detail)));
    const QSizeF content(std::ceil(width), std::ceil(title.height() + 2 + detail.height()));
    const TooltipChrome chrome = analyticsTooltipChrome();
    // Placed 4 points below the chart's top-left corner; the charts leave room above their plot
    // for it (DailyTrendChart's plot starts at 8).
    const QRectF card = tooltipAtCorner(content, chrome, bounds.topLeft() + QPointF(0, 4));
    paintTooltipChrome(painter, card, chrome);
    const QRectF inner = card.marginsRemoved(chrome.padding);
    painter.setFont(titleFont);
    painter.setPen(Theme::textPrimary());
    painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), title.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     title.elidedText(tooltip.title, Qt::ElideRight, inner.width()));
    painter.setFont(detailFont);
    // An invalid detailColor means the tooltip asked for no colour, so the secondary text colour
    // is used.
    painter.setPen(tooltip.detailColor.isValid() ? tooltip.detailColor : Theme::textSecondary());
    painter.drawText(QRectF(inner.left(), inner.top() + title.height() + 2, inner.width(), detail.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     detail.elidedText(tooltip.detail, Qt::ElideRight, inner.width()));
}

void paintAxisLabel(QPainter &painter, const QRectF &box, const QString &text, Qt::Alignment alignment)
{
    painter.setFont(axisFont());
    painter.setPen(Theme::textSecondary());
    painter.drawText(box, alignment | Qt::TextSingleLine, text);
}

} // namespace

// --- AnalyticsChart -----------------------------------------------------------------

AnalyticsChart::AnalyticsChart(QWidget *parent)
    : QWidget(parent)
    , m_tooltipFade(new TweenValue(0, this))
{
    // While a card fades out with no tooltip requested, the last card is kept so it can still be
    // drawn. Once the opacity reaches 0 the card is dropped. Every step repaints.
    connect(m_tooltipFade, &TweenValue::valueChanged, this, [this](double opacity) {
        if (opacity <= 0 && !m_tooltip)
            m_shownTooltip.reset();
        update();
    });
}

void AnalyticsChart::setTooltip(std::optional<ChartTooltip> tooltip)
{
    m_tooltip = std::move(tooltip);
    // Another bar's tooltip takes the place at once; one that goes fades out.
    if (m_tooltip)
        m_shownTooltip = m_tooltip;
    // The fade runs toward 1 when a tooltip is set and toward 0 when it is cleared.
    m_tooltipFade->animateTo(m_tooltip ? 1 : 0, Motion::quickMs, Motion::easeOut());
    update();
}

double AnalyticsChart::tooltipOpacity() const
{
    // Zero when there is no card to draw, whatever value the tween holds.
    return m_shownTooltip ? m_tooltipFade->value() : 0;
}

bool AnalyticsChart::isFadingTooltip() const
{
    return m_tooltipFade->isMoving();
}

void AnalyticsChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Signals that the pointer has left, so a listener can clear whatever the hover set.
    emit left();
}

void AnalyticsChart::paintTooltip(QPainter &painter) const
{
    const double opacity = tooltipOpacity();
    if (!m_shownTooltip || opacity <= 0)
        return;
    painter.save();
    // Opacity is only changed while fading, and save/restore keeps it from leaking into later
    // painting.
    if (opacity < 1)
        painter.setOpacity(opacity);
    paintTooltipCard(painter, *m_shownTooltip, QRectF(rect()));
    painter.restore();
}

// --- HorizontalBarChart -------------------------------------------------------------

struct HorizontalBarChart::Layout
{
    QRectF plot;
    double nameWidth = 0;
    BandScale rows;
    LinearScale hours;
    std::vector<double> ticks;
};

HorizontalBarChart::HorizontalBarChart(QWidget *parent)
    : AnalyticsChart(parent)
    , m_fade(new HighlightFade(this))
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_fade, &HighlightFade::changed, this, qOverload<>(&QWidget::update));
}

void HorizontalBarChart::setBars(QList<ChartBar> bars)
{
    m_bars = std::move(bars);
    // Height follows the bar count: 3 bars give 36 × 3 + 40 = 148 points, and the fixed height
    // makes layouts give exactly that.
    setFixedHeight(int(kBarRowHeight * double(m_bars.size()) + kBarExtraHeight));
    // Matches the current highlight name against the new bars again, since its index may have
    // moved or vanished.
    setHighlighted(m_highlighted);
    update();
}

void HorizontalBarChart::setHighlighted(const std::optional<QString> &name)
{
    m_highlighted = name;
    // nullopt when no name is set; otherwise the index of the first bar with exactly that name, or
    // -1 if none has it.
    std::optional<qsizetype> index;
    if (name) {
        // A name without a bar dims every bar.
        index = -1;
        // The loop stops at the first match, so with duplicate names only the earliest bar is
        // highlighted.
        for (qsizetype i = 0; i < m_bars.size() && *index < 0; ++i) {
            if (m_bars[i].name == *name)
                index = i;
        }
    }
    m_fade->setHighlighted(index, m_bars.size());
}

QSize HorizontalBarChart::sizeHint() const
{
    return QSize(400, int(kBarRowHeight * double(m_bars.size()) + kBarExtraHeight));
}

QSize HorizontalBarChart::minimumSizeHint() const
{
    return QSize(160, sizeHint().height());
}

HorizontalBarChart::Layout HorizontalBarChart::layout() const
{
    Layout l;
    const QFontMetricsF names(nameFont());
    const QFontMetricsF axis(axisFont());
    for (const ChartBar &bar : m_bars)
        l.nameWidth = std::max(l.nameWidth, names.horizontalAdvance(bar.name));
    // Names take at most 35% of the width and longer ones are elided when painted: at width 400
    // the column is capped at 140.
    l.nameWidth = std::ceil(std::min(l.nameWidth, width() * 0.35));
    double annotationWidth = 0;
    double maxHours = 0;
    // The widest annotation, counting a muted part and its 4-point gap, is reserved to the right
    // of the plot for the text after each bar. The largest hours value sets the axis.
    for (const ChartBar &bar : m_bars) {
        double w = axis.horizontalAdvance(bar.annotation);
        if (!bar.mutedAnnotation.isEmpty())
            w += kAnnotationGap + axis.horizontalAdvance(bar.mutedAnnotation);
        annotationWidth = std::max(annotationWidth, w);
        maxHours = std::max(maxHours, bar.hours);
    }
    const double axisHeight = std::ceil(axis.height() + kAxisGap);
    // The plot runs from 8 past the names to the annotation reserve, less 4 and 4 more. For
    // example, width 400, names 100 and annotations 60 give 400 − 100 − 8 − 60 − 4 − 4 = 224.
    // Width and height are held at 1 or more, so the scales always get a range.
    l.plot = QRectF(l.nameWidth + 8, 0, std::max(1.0, width() - l.nameWidth - 8 - annotationWidth - kAnnotationGap - 4),
                    std::max(1.0, height() - axisHeight));
    l.rows = BandScale{int(m_bars.size()), l.plot.top(), l.plot.bottom()};
    const HoursAxis axisMarks = hoursAxis(maxHours);
    // Hours run from 0 at the plot's left to the axis end at its right; the ticks come with that
    // end.
    l.hours = LinearScale{0, axisMarks.end, l.plot.left(), l.plot.right()};
    l.ticks = axisMarks.ticks;
    return l;
}

std::optional<QString> HorizontalBarChart::barAt(const QPointF &point) const
{
    // Hit testing rebuilds the layout, so it matches what was last painted at this size. A point
    // outside every band, or an index beyond the bars, gives nothing.
    const std::optional<int> row = layout().rows.invert(point.y());
    if (!row || *row < 0 || *row >= m_bars.size())
        return std::nullopt;
    return m_bars[*row].name;
}

void HorizontalBarChart::mouseMoveEvent(QMouseEvent *event)
{
    // Reports the bar under the pointer, or nothing, on each move; mouse tracking makes this fire
    // without a pressed button.
    emit hovered(barAt(event->position()));
}

void HorizontalBarChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Layout l = layout();
    const QFontMetricsF axis(axisFont());

    // Vertical gridlines at each tick are drawn first, so the bars cover them. A tick without a
    // label gets only the rule; labels are centred in a 60-wide box under the plot.
    for (double tick : l.ticks) {
        const double x = l.hours.map(tick);
        paintRule(painter, QLineF(x, l.plot.top(), x, l.plot.bottom()), Theme::divider(), 0.5);
        if (const std::optional<QString> label = hoursAxisLabel(tick))
            paintAxisLabel(painter, QRectF(x - 30, l.plot.bottom() + kAxisGap, 60, axis.height()), *label,
                           Qt::AlignHCenter | Qt::AlignTop);
    }

    const QFontMetricsF names(nameFont());
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const ChartBar &bar = m_bars[i];
        const double top = l.rows.bandStart(int(i));
        const double centre = l.rows.bandCentre(int(i));
        painter.setFont(nameFont());
        painter.setPen(Theme::textPrimary());
        painter.drawText(QRectF(0, centre - names.height() / 2, l.nameWidth, names.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         names.elidedText(bar.name, Qt::ElideRight, l.nameWidth));

        const double x0 = l.hours.map(0);
        // Negative hours are drawn as zero. A zero-length bar is skipped, but its annotation is
        // still drawn.
        const double x1 = l.hours.map(std::max(0.0, bar.hours));
        if (x1 > x0) {
            QPainterPath shape;
            // The corner radius shrinks for short or thin bars: a bar 6 points long gets radius 3
            // instead of 4.
            const double radius = std::min({kBarCornerRadius, (x1 - x0) / 2, l.rows.bandwidth() / 2});
            shape.addRoundedRect(QRectF(x0, top, x1 - x0, l.rows.bandwidth()), radius, radius);
            // Each bar's opacity comes from the highlight fade by index. It is reset afterwards so
            // the annotations stay fully opaque.
            painter.setOpacity(m_fade->opacity(i));
            painter.fillPath(shape, bar.fill);
            painter.setOpacity(1);
        }
        double x = x1 + kAnnotationGap;
        const QRectF line(x, centre - axis.height() / 2, width() - x, axis.height());
        paintAxisLabel(painter, line, bar.annotation, Qt::AlignLeft | Qt::AlignVCenter);
        if (!bar.mutedAnnotation.isEmpty()) {
            // The muted part starts after the annotation's own width plus the gap; the axis font
            // set by paintAxisLabel is still current.
            x += axis.horizontalAdvance(bar.annotation) + kAnnotationGap;
            painter.setPen(Theme::textMuted());
            painter.drawText(QRectF(x, line.top(), width() - x, line.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, bar.mutedAnnotation);
        }
    }

    paintTooltip(painter);
}

// --- DailyTrendChart ----------------------------------------------------------------

struct DailyTrendChart::Layout
{
    QRectF plot;
    BandScale days;
    LinearScale hours;
    std::vector<double> ticks;
};

DailyTrendChart::DailyTrendChart(QWidget *parent)
    : AnalyticsChart(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    setAccessibleName(QStringLiteral("Daily focus"));
    // A keyboard stop: a screen reader reads its figures in words.
    StatusStop::attach(this, 8, false);
}

void DailyTrendChart::setPoints(QList<DailyFocusPoint> points, AnalyticsPeriod period)
{
    m_points = std::move(points);
    m_period = period;
    // The figures are set as the accessible description, so a screen reader can speak them.
    setAccessibleDescriptionIfChanged(this, dailyValuesText(m_points));
    update();
}

void DailyTrendChart::setHoveredDay(const std::optional<QDateTime> &day)
{
    // Stores the hovered day only to draw its marker; it is matched to a point by local calendar
    // date at paint time.
    m_hoveredDay = day;
    update();
}

QSize DailyTrendChart::sizeHint() const
{
    return QSize(400, kHeight);
}

DailyTrendChart::Layout DailyTrendChart::layout() const
{
    Layout l;
    const QFontMetricsF axis(axisFont());
    double maxHours = 0;
    for (const DailyFocusPoint &point : m_points)
        maxHours = std::max(maxHours, point.hours);
    const HoursAxis axisMarks = hoursAxis(maxHours);
    l.ticks = axisMarks.ticks;
    double labelWidth = 0;
    for (double tick : l.ticks)
        labelWidth = std::max(labelWidth, axis.horizontalAdvance(hoursAxisLabel(tick).value_or(QString())));
    // 8 points on top keep the tooltip's shift and the line's top inside the chart.
    const double axisHeight = std::ceil(axis.height() + kAxisGap);
    // At width 400 with a widest label of 20, the plot is 400 − 20 − 6 = 374 wide, starting 8
    // down; both sides are held at 1 or more.
    l.plot = QRectF(0, 8, std::max(1.0, width() - std::ceil(labelWidth) - 6), std::max(1.0, height() - 8 - axisHeight));
    l.days = BandScale{int(m_points.size()), l.plot.left(), l.plot.right(), 0, 0};
    // The range is reversed, so 0 hours maps to the plot's bottom and the axis end to its top.
    l.hours = LinearScale{0, axisMarks.end, l.plot.bottom(), l.plot.top()};
    return l;
}

std::optional<QDateTime> DailyTrendChart::dayAt(const QPointF &point) const
{
    // There is one band per point across the width; an x outside them gives no day.
    const std::optional<int> index = layout().days.invert(point.x());
    if (!index || *index < 0 || *index >= m_points.size())
        return std::nullopt;
    return m_points[*index].date;
}

void DailyTrendChart::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered(dayAt(event->position()));
}

void DailyTrendChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Layout l = layout();
    const QFontMetricsF axis(axisFont());

    for (double tick : l.ticks) {
        const double y = l.hours.map(tick);
        paintRule(painter, QLineF(l.plot.left(), y, l.plot.right(), y), Theme::divider(), 0.5);
        if (const std::optional<QString> label = hoursAxisLabel(tick))
            paintAxisLabel(painter, QRectF(l.plot.right() + 6, y - axis.height() / 2, width(), axis.height()), *label,
                           Qt::AlignLeft | Qt::AlignVCenter);
    }
    // With no points, only the grid and its labels are painted, and no tooltip either.
    if (m_points.isEmpty())
        return;

    std::vector<QPointF> line;
    line.reserve(std::size_t(m_points.size()));
    for (qsizetype i = 0; i < m_points.size(); ++i)
        line.emplace_back(l.days.bandCentre(int(i)), l.hours.map(m_points[i].hours));
    const QColor teal = Theme::teal();
    // The gradient spans the plot from its top down to the zero line. It goes from 0.3 opacity at
    // the top to 0.02 at the baseline.
    const QRectF fill(l.plot.left(), l.plot.top(), l.plot.width(), l.hours.map(0) - l.plot.top());
    // Hours are never negative: the curve keeps above the baseline and inside the plot.
    const CurveBounds inside{l.plot.top(), l.hours.map(0)};
    paintArea(painter, catmullRomArea(line, l.hours.map(0), 0.5, inside),
              bottomToTopGradient(fill, {{0, withOpacity(teal, 0.02)}, {1, withOpacity(teal, 0.3)}}));
    paintCurve(painter, catmullRomPath(line, 0.5, inside), teal, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(teal);
    for (const QPointF &point : line)
        painter.drawEllipse(point, kPointRadius, kPointRadius);

    // dateLabelIndices picks which days get a date for this count and period. Each label is
    // clamped inside the plot: a label 40 wide centred at x 5 starts at 0, not −15.
    for (qsizetype index : dateLabelIndices(m_points.size(), m_period)) {
        const double x = l.days.bandCentre(int(index));
        const QString text = monthDayText(m_points[index].date.toLocalTime().date());
        const double w = axis.horizontalAdvance(text) + 2;
        const double left = std::clamp(x - w / 2, 0.0, std::max(0.0, l.plot.right() - w));
        paintAxisLabel(painter, QRectF(left, l.plot.bottom() + kAxisGap, w, axis.height()), text,
                       Qt::AlignHCenter | Qt::AlignTop);
    }

    if (m_hoveredDay) {
        for (qsizetype i = 0; i < m_points.size(); ++i) {
            // Matching by local date lets any time on the hovered day select its point; only the
            // first matching point gets the rule.
            if (m_points[i].date.toLocalTime().date() != m_hoveredDay->toLocalTime().date())
                continue;
            const double x = l.days.bandCentre(int(i));
            paintRule(painter, QLineF(x, l.plot.top(), x, l.plot.bottom()), withOpacity(Qt::white, 0.3), 1, 4, 3);
            break;
        }
    }

    paintTooltip(painter);
}

// --- TrendSummaryRow ----------------------------------------------------------------

TrendSummaryRow::TrendSummaryRow(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Daily Trend summary"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(16);
    // Each of the three columns appends its value label to m_values in this order, so setSummary
    // can fill them by index.
    for (const char *label : {"Total", "Daily avg", "Best day"}) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new TextLabel(QString::fromLatin1(label), systemFont(11), Theme::textMuted(), this));
        auto *value = new TextLabel(QString(), systemFont(14, FontWeight::semibold), Theme::textPrimary(), this);
        column->addWidget(value);
        row->addLayout(column);
        m_values.append(value);
    }
}

void TrendSummaryRow::setSummary(const TrendSummary &summary)
{
    const QStringList values = trendSummaryValues(summary);
    // A shorter value list leaves the remaining labels empty, since QStringList::value returns an
    // empty string past the end.
    for (qsizetype i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(values.value(i));
    setAccessibleDescriptionIfChanged(this, spokenTrendSummary(summary));
}

QStringList TrendSummaryRow::values() const
{
    QStringList texts;
    for (const TextLabel *value : m_values)
        texts << value->text();
    return texts;
}

void TrendSummaryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The rounded plate is painted behind the child labels, which sit inside the 8-point margins.
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(plate, Theme::surfaceRaised());
}

} // namespace tamlo

#include "moc_AnalyticsCharts.cpp"
