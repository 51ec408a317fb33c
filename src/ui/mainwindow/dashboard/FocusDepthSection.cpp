/*
 * Draws today's focus-depth timeline from the view model's buckets and shows the day's best window
 * and peak beneath it. timelineChartGeometry maps a widget size and day start to a plot rectangle,
 * a time scale across it and a depth scale up it, and timelineCurve turns the buckets into the
 * spline's area and line within that geometry. FocusDepthChart paints grid, labels and curve once
 * into a cached pixmap, cleared when the model rebuilds the buckets or the widget resizes, then
 * paints the hover rule and tooltip over it on every paint. Pointer moves are turned into moments
 * and handed to the model, whose hover signal triggers the repaint. FocusDepthSection stacks
 * header, chart and summary row, and recomputes the summary on each model change.
 */
#include "ui/mainwindow/dashboard/FocusDepthSection.h"

#include "ui/components/ChartPainting.h"
#include "ui/components/Painting.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/StatusStop.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/dashboard/DashboardViewModel.h"
#include "ui/shared/TodayRules.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Room for the level names right of the plot and the hour labels below it.
constexpr double kLevelAxisWidth = 50;
constexpr double kHourAxisHeight = 18;
constexpr double kTopRoom = 4;

// One function for the hour font so the width measured for centring a label matches the text
// actually drawn with it.
QFont hourLabelFont()
{
    return systemFont(10);
}

QFont levelLabelFont()
{
    return systemFont(9, FontWeight::medium);
}

// The shadow and hairline stroke are tinted with the accent rather than black, at low opacity, so
// the card reads as part of the chart.
TooltipChrome timelineTooltipChrome()
{
    TooltipChrome chrome;
    chrome.padding = QMarginsF(8, 6, 8, 6);
    chrome.cornerRadius = 8;
    // A raised surface, nearly opaque, so the chart behind stays out of the text.
    chrome.fill = withOpacity(Theme::surfaceRaised(), 0.94);
    chrome.shadowColor = withOpacity(Theme::accent(), 0.15);
    chrome.shadowBlur = 8;
    chrome.shadowOffset = QPointF(0, 2);
    chrome.stroke = withOpacity(Theme::accent(), 0.2);
    chrome.strokeWidth = 0.5;
    return chrome;
}

// The small glowing dot before the peak text.
class PeakDot : public QWidget
{
public:
    explicit PeakDot(QWidget *parent)
        : QWidget(parent)
    {
        // 13 equals 2 × (3.5 + 3), the two figures passed to paintBlurredDisc, so the haze around
        // the dot fits inside the widget.
        setFixedSize(13, 13);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // The hazy disc goes down first and the solid disc of the same radius over it, so the core
        // stays crisp and only the spread around it is soft.
        paintBlurredDisc(painter, centre, 3.5, 3, withOpacity(Theme::accent(), 0.4));
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Theme::accent(), 0.8));
        painter.drawEllipse(centre, 3.5, 3.5);
    }
};

// The mark and text are reparented into one holder, so refreshSummary can show or hide a summary
// entry as a unit with a single setVisible.
QWidget *summaryItem(QWidget *mark, TextLabel *text, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    mark->setParent(item);
    text->setParent(item);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
    return item;
}

} // namespace

TimelineChartGeometry timelineChartGeometry(const QSizeF &size, const QDateTime &dayStart)
{
    // Example: a 400 × 170 widget gives a plot 350 wide (400 − 50) and 148 high (170 − 18 − 4),
    // from y 4 to 152; std::max keeps both sizes at zero rather than negative when the widget is
    // smaller than its axes.
    const QRectF plot(0, kTopRoom, std::max(0.0, size.width() - kLevelAxisWidth),
                      std::max(0.0, size.height() - kHourAxisHeight - kTopRoom));
    // Time runs left to right over kTimelineAxisSeconds from the day start; depth 0 maps to the
    // plot's bottom and kTimelineMaxDepth to its top, so deeper focus draws higher.
    return {plot, TimeScale(dayStart, dayStart.addSecs(kTimelineAxisSeconds), plot.left(), plot.right()),
            LinearScale{0, kTimelineMaxDepth, plot.bottom(), plot.top()}};
}

TimelineCurve timelineCurve(const std::vector<FocusDepthBucket> &buckets, const TimelineChartGeometry &geometry)
{
    std::vector<QPointF> points;
    points.reserve(buckets.size());
    for (const FocusDepthBucket &bucket : buckets)
        points.emplace_back(geometry.x.map(bucket.time), geometry.y.map(bucket.levelValue()));
    // 0.5 is the centripetal Catmull-Rom parameter; the area is the same spline closed down to the
    // plot's floor, so fill and line stay in step.
    return {catmullRomArea(points, geometry.plot.bottom(), 0.5), catmullRomPath(points, 0.5)};
}

FocusDepthChart::FocusDepthChart(DashboardViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setMinimumHeight(kMinimumHeight);
    // Without mouse tracking, move events would arrive only while a button is held and the hover
    // rule would not follow the pointer.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Focus depth today"));
    // A keyboard stop: a screen reader reads its figures in words.
    StatusStop::attach(this, 8, false);
    connect(&m_model, &DashboardViewModel::timelineChanged, this, &FocusDepthChart::bucketsChanged);
    // A hover change leaves the buckets alone, so a plain repaint over the cached pixmap suffices;
    // only timelineChanged drops the cache.
    connect(&m_model, &DashboardViewModel::timelineHoverChanged, this, qOverload<>(&QWidget::update));
    // Applies buckets the model already holds, so a chart created after a rebuild shows them and
    // has its accessible description at once.
    bucketsChanged();
}

QDateTime FocusDepthChart::dayStart() const
{
    const std::vector<FocusDepthBucket> &buckets = m_model.timelineBuckets();
    // An invalid QDateTime stands for "no buckets"; mouseMoveEvent and paintEvent check it before
    // mapping anything.
    return buckets.empty() ? QDateTime() : buckets.front().time;
}

void FocusDepthChart::bucketsChanged()
{
    // A null pixmap makes the next paintEvent call renderStatic.
    m_static = QPixmap();
    setAccessibleDescriptionIfChanged(
        this, m_model.timelineBuckets().empty() ? QString() : timelineHourSummary(m_model.timelineBuckets()));
    update();
}

std::optional<std::pair<QString, QString>> FocusDepthChart::tooltipLines() const
{
    const std::optional<QDateTime> &hovered = m_model.timelineHoverDate();
    if (!hovered)
        return std::nullopt;
    return std::make_pair(timelineTimeText(*hovered),
                          timelineLevelName(nearestBucketLevel(m_model.timelineBuckets(), *hovered)));
}

void FocusDepthChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_static = QPixmap();
}

void FocusDepthChart::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const QDateTime start = dayStart();
    if (!start.isValid())
        return;
    // invert turns the pointer's x back into a moment: at the plot's left edge the day start, at
    // its right edge the day start plus kTimelineAxisSeconds.
    m_model.hoverTimeline(timelineChartGeometry(size(), start).x.invert(event->position().x()));
}

void FocusDepthChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_model.leaveTimeline();
}

QPixmap FocusDepthChart::renderStatic() const
{
    const double dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels, e.g. 800 × 340 for a 400 × 170 widget at ratio 2, and
    // setDevicePixelRatio lets it be drawn back at logical size without blur.
    QPixmap pixmap(size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    const std::vector<FocusDepthBucket> &buckets = m_model.timelineBuckets();
    // With no buckets the cached layer is a transparent pixmap of the right size, so paintEvent
    // keeps it instead of rebuilding on every paint.
    if (buckets.empty())
        return pixmap;
    const TimelineChartGeometry geometry = timelineChartGeometry(size(), buckets.front().time);
    const QRectF &plot = geometry.plot;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Grid and labels: a mark every three hours, the level names at 1 to 4.
    painter.setFont(hourLabelFont());
    const QFontMetricsF hourMetrics(hourLabelFont());
    for (const QDateTime &mark : fixedStepTicks(buckets.front().time, kTimelineMarkSeconds, kTimelineMarkCount)) {
        const double x = geometry.x.map(mark);
        paintRule(painter, QLineF(x, plot.top(), x, plot.bottom()), withOpacity(Theme::borderSubtle(), 0.5), 0.3);
        const QString label = hourLabel(mark);
        const double width = hourMetrics.horizontalAdvance(label);
        // Each label is centred under its rule, then clamped into the widget: a 20-wide label at x
        // 0 starts at 0 instead of −10.
        const double left = std::clamp(x - width / 2, 0.0, double(this->width()) - width);
        painter.setPen(withOpacity(Theme::textSecondary(), 0.5));
        painter.drawText(QRectF(left, plot.bottom() + 3, width + 1, kHourAxisHeight - 3), Qt::AlignLeft | Qt::AlignTop,
                         label);
    }
    painter.setFont(levelLabelFont());
    for (int value = 1; value <= 4; ++value) {
        const double y = geometry.y.map(value);
        paintRule(painter, QLineF(plot.left(), y, plot.right(), y), withOpacity(Theme::borderSubtle(), 0.3), 0.3);
        painter.setPen(withOpacity(Theme::textSecondary(), 0.5));
        // A 16-high box centred on the rule's y puts each level name level with its line, in the
        // column right of the plot.
        painter.drawText(QRectF(plot.right() + 6, y - 8, kLevelAxisWidth - 6, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         levelAxisLabel(value).value_or(QString()));
    }

    const TimelineCurve curve = timelineCurve(buckets, geometry);

    // The glow underneath, soft and reaching past the curve.
    QPointF origin;
    // The blur reaches beyond the curve's bounds, so blurredFillImage reports through origin where
    // the image's top-left must be drawn.
    const QImage glow = blurredFillImage(curve.area,
                                         bottomToTopGradient(plot, {{0, withOpacity(Theme::accent(), 0.12)},
                                                                    {1, withOpacity(Theme::accentSoft(), 0.08)}}),
                                         20, dpr, &origin);
    // save and restore confine the 0.9 opacity to the glow, so the fill and line painted after it
    // keep full opacity.
    painter.save();
    painter.setOpacity(0.9);
    painter.drawImage(origin, glow);
    painter.restore();

    // The main layer.
    paintArea(painter, curve.area,
              bottomToTopGradient(plot, {{0, withOpacity(Theme::accent(), 0.03)},
                                         {0.4, withOpacity(Theme::accent(), 0.18)},
                                         {1, withOpacity(Theme::accentSoft(), 0.25)}}));
    // Painted last so the line lies over both the glow and the filled area.
    paintCurve(painter, curve.line, Theme::accent(), 1.5);
    return pixmap;
}

void FocusDepthChart::paintEvent(QPaintEvent *)
{
    // Rebuilt when missing or when its logical size no longer matches the widget.
    if (m_static.isNull() || m_static.deviceIndependentSize() != QSizeF(size()))
        m_static = renderStatic();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_static);

    const std::optional<QDateTime> &hovered = m_model.timelineHoverDate();
    const QDateTime start = dayStart();
    // Past this check a hover moment exists, which is the only case where tooltipLines returns a
    // value, so lines is dereferenced below without its own check.
    if (!hovered || !start.isValid())
        return;
    const TimelineChartGeometry geometry = timelineChartGeometry(size(), start);
    const double x = geometry.x.map(*hovered);
    paintRule(painter, QLineF(x, geometry.plot.top(), x, geometry.plot.bottom()),
              withOpacity(Theme::textPrimary(), 0.15), 1, 4, 3);

    const auto lines = tooltipLines();
    const QFont timeFont = systemFont(11, FontWeight::semibold);
    const QFont levelFont = systemFont(10, FontWeight::medium);
    const QFontMetricsF timeMetrics(timeFont);
    const QFontMetricsF levelMetrics(levelFont);
    // The card fits the wider of the two lines and both heights plus the 3 px gap that the second
    // line is drawn below.
    const QSizeF content(
        std::max(timeMetrics.horizontalAdvance(lines->first), levelMetrics.horizontalAdvance(lines->second)),
        timeMetrics.height() + 3 + levelMetrics.height());
    const TooltipChrome chrome = timelineTooltipChrome();
    // The widget's rectangle is passed as the bounds the card is placed within.
    const QRectF card = tooltipCentredAt(content, chrome, x, geometry.plot.top(), QRectF(rect()));
    paintTooltipChrome(painter, card, chrome);
    const QRectF inner = card.marginsRemoved(chrome.padding);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(timeFont);
    painter.setPen(Theme::textPrimary());
    painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), timeMetrics.height()), Qt::AlignHCenter,
                     lines->first);
    // The idle level is told apart by its text and drawn in the secondary colour; every other
    // level is drawn in the accent.
    const bool idle = lines->second == timelineLevelName(FocusLevel::idle);
    painter.setFont(levelFont);
    painter.setPen(idle ? Theme::textSecondary() : Theme::accent());
    painter.drawText(QRectF(inner.left(), inner.top() + timeMetrics.height() + 3, inner.width(), levelMetrics.height()),
                     Qt::AlignHCenter, lines->second);
}

FocusDepthSection::FocusDepthSection(DashboardViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *today = new TextLabel(QStringLiteral("Today"), systemFont(11), Theme::textSecondary());
    column->addWidget(
        new SectionHeader(QStringLiteral("Focus Depth"), QStringLiteral("waveform.path.ecg"), today, this));
    m_chart = new FocusDepthChart(model, this);
    column->addWidget(m_chart);

    auto *summary = new QWidget(this);
    auto *row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_best = new TextLabel(QString(), systemFont(11), Theme::textSecondary());
    m_bestItem = summaryItem(new SymbolIcon(QStringLiteral("bolt.fill"), 10, Theme::accent()), m_best, summary);
    m_peak = new TextLabel(QString(), systemFont(11), Theme::textSecondary());
    m_peakItem = summaryItem(new PeakDot(nullptr), m_peak, summary);
    row->addWidget(m_bestItem);
    row->addWidget(m_peakItem);
    row->addStretch(1);
    column->addWidget(summary);

    // Runs on every model change; refreshSummary touches a label only when its text differs.
    connect(&m_model, &DashboardViewModel::changed, this, &FocusDepthSection::refreshSummary);
    refreshSummary();
}

void FocusDepthSection::refreshSummary()
{
    // Computed at each redraw from today's saved sessions; labels change only when
    // their text does.
    const QList<FocusSession> sessions = m_model.todaysSessions();
    const auto window = bestSessionWindow(sessions);
    const auto peak = peakLevel(sessions);
    const QString best = window ? bestWindowText(*window) : QString();
    const QString peakLine = peak ? peakText(*peak) : QString();
    if (m_best->text() != best)
        m_best->setText(best);
    if (m_peak->text() != peakLine)
        m_peak->setText(peakLine);
    // An entry with no value is hidden and its label left empty, so the row never shows a bare
    // icon or dot.
    m_bestItem->setVisible(window.has_value());
    m_peakItem->setVisible(peak.has_value());
}

} // namespace tamlo

#include "moc_FocusDepthSection.cpp"
