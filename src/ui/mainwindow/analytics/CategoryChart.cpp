/*
 * Draws the Categories card: a donut of the snapshot's category slices with a three-line readout
 * in its hole, beside a legend with one row per slice. Hover goes through AnalyticsModel both
 * ways. The donut reports its size, mouse moves and leaving to the model, and legend rows report
 * enter and leave. DonutChart and CategoryChart both listen to hoverChanged and read
 * hoveredCategory back. HighlightFade turns the highlighted index into per-sector opacities and
 * signals when to repaint. CategoryChart::refresh refreshes the donut and rebuilds the legend only
 * when the slices' content differs from what it last showed.
 */
#include "ui/mainwindow/analytics/CategoryChart.h"

#include "engine/TextFormatting.h"
#include "ui/components/ColorDot.h"
#include "ui/components/Painting.h"
#include "ui/components/SpokenText.h"
#include "ui/components/StatusStop.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/analytics/AnalyticsModel.h"
#include "ui/mainwindow/analytics/HighlightFade.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tamlo {

namespace {

// Sectors, the centre percentage and the legend dots all use this, so one category has one colour
// everywhere.
QColor categoryColor(AppCategory category)
{
    return toQColor(color(category));
}

// One line of the centre readout; paintCentre stacks three of them.
struct CentreLine
{
    QString text;
    QFont font;
    QColor color;
};

} // namespace

// --- DonutChart ---------------------------------------------------------------------

DonutChart::DonutChart(AnalyticsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_fade(new HighlightFade(this))
{
    // Mouse tracking makes mouseMoveEvent fire without a pressed button, so hovering alone reaches
    // the model.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kHeight);
    setAccessibleName(QStringLiteral("Category breakdown"));
    // A keyboard stop: a screen reader reads its figures in words.
    StatusStop::attach(this, 8, false);
    connect(m_fade, &HighlightFade::changed, this, qOverload<>(&QWidget::update));
    connect(model, &AnalyticsModel::hoverChanged, this, &DonutChart::followHighlight);
    refresh();
}

QSize DonutChart::sizeHint() const
{
    return QSize(kMaxWidth, kHeight);
}

QSize DonutChart::minimumSizeHint() const
{
    // It may shrink to a width of half its fixed height.
    return QSize(kHeight / 2, kHeight);
}

void DonutChart::refresh()
{
    // Every method returns early without a model, so the widget stays blank.
    if (!m_model)
        return;
    const QList<CategorySlice> &slices = m_model->snapshot().slices;
    double total = 0;
    for (const CategorySlice &slice : slices)
        total += slice.duration;
    // The total is the sum of slice seconds, e.g. 1800 + 1800 gives spokenMinutes(3600).
    setAccessibleDescription(QStringLiteral("Total %1. %2").arg(spokenMinutes(total), sliceListText(slices)));
    followHighlight();
    update();
}

void DonutChart::followHighlight()
{
    if (!m_model)
        return;
    const QList<CategorySlice> &slices = m_model->snapshot().slices;
    std::optional<qsizetype> index;
    // With no hovered category the index stays empty, so there is no highlight. A hovered category
    // with no slice becomes -1.
    if (const std::optional<AppCategory> hovered = m_model->hoveredCategory()) {
        for (qsizetype i = 0; i < slices.size() && !index; ++i) {
            if (slices[i].category == *hovered)
                index = i;
        }
        // A category without a slice dims every sector, as the marks' rule says.
        if (!index)
            index = -1;
    }
    // The slice count goes with the index so the fade covers every sector.
    m_fade->setHighlighted(index, slices.size());
    update();
}

void DonutChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_model)
        m_model->setDonutChartSize(QSizeF(size()));
}

void DonutChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_model)
        m_model->moveOverDonut(event->position());
}

void DonutChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_model)
        m_model->leaveDonut();
}

void DonutChart::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<CategorySlice> &slices = m_model->snapshot().slices;
    const DonutRing ring = donutRing(QSizeF(size()));
    // The angles run parallel to the slices, so angles[i] is slice i's sector.
    const QList<SliceAngles> angles = sliceAngles(slices);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < slices.size(); ++i) {
        painter.setOpacity(m_fade->opacity(i));
        painter.fillPath(sectorPath(ring, angles[i]), categoryColor(slices[i].category));
    }
    // Reset so the centre readout is never drawn at a faded sector's opacity.
    painter.setOpacity(1);
    paintCentre(painter, ring);
}

void DonutChart::paintCentre(QPainter &painter, const DonutRing &ring)
{
    const QList<CategorySlice> &slices = m_model->snapshot().slices;
    QList<CentreLine> lines;
    // A hovered category that has a slice shows its name, share and duration. Otherwise, including
    // a category without a slice, the readout shows "Total", the summed duration and "N
    // categories".
    if (const std::optional<CategorySlice> slice = sliceOf(slices, m_model->hoveredCategory())) {
        lines = {
            {rawValue(slice->category), systemFont(12, FontWeight::semibold), Theme::textPrimary()},
            {formatPercent(slice->percentage), systemFont(20, FontWeight::semibold), categoryColor(slice->category)},
            {formatDuration(slice->duration), systemFont(11), Theme::textSecondary()}};
    } else {
        double total = 0;
        for (const CategorySlice &s : slices)
            total += s.duration;
        lines = {{QStringLiteral("Total"), systemFont(11), Theme::textMuted()},
                 {formatDuration(total), systemFont(20, FontWeight::semibold), Theme::textPrimary()},
                 {categoryCountText(slices.size()), systemFont(11), Theme::textSecondary()}};
    }
    constexpr double kSpacing = 2;
    // Starting at minus one gap gives n lines n−1 gaps. Example: heights 15, 24 and 14 give −2 +
    // 17 + 26 + 16 = 57. The block is centred on the ring's centre.
    double height = -kSpacing;
    for (const CentreLine &line : lines)
        height += QFontMetricsF(line.font).height() + kSpacing;
    double y = ring.centre.y() - height / 2;
    // Each line is centred in the hole's diameter and elided to fit it.
    const double width = 2 * ring.inner;
    for (const CentreLine &line : lines) {
        const QFontMetricsF metrics(line.font);
        painter.setFont(line.font);
        painter.setPen(line.color);
        const QRectF box(ring.centre.x() - width / 2, y, width, metrics.height());
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                         metrics.elidedText(line.text, Qt::ElideRight, width));
        y += metrics.height() + kSpacing;
    }
}

// --- CategoryLegendRow --------------------------------------------------------------

CategoryLegendRow::CategoryLegendRow(const CategorySlice &slice, AnalyticsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_category(slice.category)
    , m_model(model)
    , m_name(new TextLabel(rawValue(slice.category), systemFont(12), Theme::textPrimary(), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(new ColorDot(categoryColor(slice.category), 8, this), 0, Qt::AlignVCenter);
    m_name->setElided();
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    row->addWidget(new TextLabel(formatDuration(slice.duration),
                                 systemFont(12, FontWeight::regular, FontDesign::monospaced), Theme::textSecondary(),
                                 this),
                   0, Qt::AlignVCenter);
    auto *share =
        new TextLabel(formatPercent(slice.percentage), systemFont(11), withOpacity(Theme::textSecondary(), 0.7), this);
    // A fixed width with right alignment lines the percentages up across rows.
    share->setFixedWidth(36);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(share, 0, Qt::AlignVCenter);
    setAccessibleName(rawValue(slice.category));
    setAccessibleDescription(formatPercent(slice.percentage) + QStringLiteral(", ") + spokenMinutes(slice.duration));
}

void CategoryLegendRow::setHighlighted(bool highlighted)
{
    // Nothing changes when the state is the same, which avoids a font reset and a repaint.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    m_name->setFont(systemFont(12, highlighted ? FontWeight::semibold : FontWeight::regular));
    update();
}

void CategoryLegendRow::paintEvent(QPaintEvent *)
{
    if (!m_highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 4, 4);
    // The rounded hover background is drawn only for the highlighted row.
    painter.fillPath(background, Theme::surfaceHover());
}

void CategoryLegendRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_model)
        m_model->enterLegendRow(m_category);
}

void CategoryLegendRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_model)
        m_model->leaveLegendRow();
}

// --- CategoryChart ------------------------------------------------------------------

CategoryChart::CategoryChart(AnalyticsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_donut(new DonutChart(model, this))
    , m_legend(new QVBoxLayout)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // The donut and the legend share the width equally, and both are top-aligned.
    row->addWidget(m_donut, 1, Qt::AlignTop);
    m_legend->setSpacing(4);
    row->addLayout(m_legend, 1);
    row->setAlignment(m_legend, Qt::AlignTop);
    connect(model, &AnalyticsModel::hoverChanged, this, &CategoryChart::followHighlight);
    refresh();
}

void CategoryChart::refresh()
{
    if (!m_model)
        return;
    m_donut->refresh();
    const QList<CategorySlice> &slices = m_model->snapshot().slices;
    // Rows are made again only when what they show changed, not for each new id.
    const auto same = [](const CategorySlice &a, const CategorySlice &b) {
        // The id is left out, so a snapshot rebuilt with new ids but the same values keeps the
        // rows. The four-iterator std::equal also treats a change in length as different.
        return a.category == b.category && a.duration == b.duration && a.percentage == b.percentage;
    };
    if (std::equal(slices.cbegin(), slices.cend(), m_shown.cbegin(), m_shown.cend(), same))
        return;
    m_shown = slices;
    // The old rows are deleted before new ones are appended in slice order.
    for (CategoryLegendRow *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    for (const CategorySlice &slice : slices) {
        auto *row = new CategoryLegendRow(slice, m_model, this);
        m_legend->addWidget(row);
        m_rows.append(row);
    }
    // New rows pick up whatever category is hovered right now.
    followHighlight();
}

void CategoryChart::followHighlight()
{
    if (!m_model)
        return;
    for (CategoryLegendRow *row : std::as_const(m_rows))
        row->setHighlighted(m_model->hoveredCategory() == row->category());
}

} // namespace tamlo

#include "moc_CategoryChart.cpp"
