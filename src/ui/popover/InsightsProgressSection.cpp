/*
 * Builds the "Your progress" section from one ProgressData. The section stacks a title row and
 * then a ComparisonBlock for each comparison present, the week before the month. Each block turns
 * its PeriodComparison into two columns, each holding a label, a formatted duration and a
 * ProgressBar. A change row follows, whose arrow, colour and word come from isIncrease and whose
 * figure comes from changeText. The widgets are built once in the constructors from the given
 * values and are not updated afterwards. ProgressBar works out its filled part from its current
 * width at each paint, so it follows resizing.
 */
#include "ui/popover/InsightsProgressSection.h"

#include "engine/TextFormatting.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/shared/InsightCards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Bars have a fixed height: ProgressBar's constructor takes its integer part for setFixedHeight,
// and paintEvent draws at this value.
constexpr double kProgressBarHeight = 24;
constexpr double kBarRadius = 6;
constexpr double kBlockRadius = 12;

// A comparison's block on its raised surface with a faint outline in its accent.
class ComparisonBlock final : public QWidget
{
public:
    ComparisonBlock(const QString &title, const PeriodComparison &comparison, const QColor &accent, QWidget *parent)
        : QWidget(parent)
        , m_accent(accent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(14);
        column->addWidget(new TextLabel(title, systemFont(13, FontWeight::semibold), Theme::textPrimary(), this));

        // The fractions are relative to the larger of the two totals, so the longer bar fills its
        // whole track.
        const BarFractions fractions = barFractions(comparison);
        auto *bars = new QHBoxLayout;
        bars->setSpacing(16);
        // Both columns get stretch 1, so Before and After share the row's width equally and their
        // bars are drawn at comparable lengths.
        bars->addWidget(makeColumn(QStringLiteral("Before"), comparison.previousTotal, Theme::textPrimary(),
                                   fractions.before, withOpacity(Theme::textSecondary(), 0.5)),
                        1);
        bars->addWidget(makeColumn(QStringLiteral("After"), comparison.currentTotal, accent, fractions.after,
                                   withOpacity(accent, 0.7)),
                        1);
        column->addLayout(bars);

        // Equal totals read as a decrease, so they get the negative tint, the down arrow and
        // "decrease" next to "+0%".
        const bool increase = isIncrease(comparison);
        const QColor tint = increase ? Theme::positive() : Theme::negative();
        auto *change = new QHBoxLayout;
        change->setSpacing(6);
        change->addWidget(
            new SymbolIcon(increase ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"), 11, tint,
                           this),
            0, Qt::AlignVCenter);
        change->addWidget(
            new TextLabel(changeText(comparison), systemFont(13, FontWeight::bold, FontDesign::rounded), tint, this), 0,
            Qt::AlignVCenter);
        change->addWidget(new TextLabel((increase ? QStringLiteral("increase") : QStringLiteral("decrease")) +
                                            QStringLiteral(" in focus time"),
                                        systemFont(12), Theme::textSecondary(), this),
                          0, Qt::AlignVCenter);
        change->addStretch(1);
        column->addLayout(change);
        // The block's accessible name is its title, so each block is announced as the comparison
        // it shows.
        setAccessibleName(title);
    }

protected:
    // Paints only the block's background, and the labels and bars draw on top. The outline is
    // inset by half a pixel so the 1-wide pen falls inside the widget instead of being clipped at
    // its edges.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kBlockRadius, kBlockRadius);
        painter.fillPath(shape, Theme::surfaceRaised());
        painter.setPen(QPen(withOpacity(m_accent, 0.08), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBlockRadius, kBlockRadius);
    }

private:
    // The label and the formatted duration share a row, with a stretch between them that pushes
    // the figure to the trailing edge. The bar below takes the label as its accessible name and
    // the duration as its description, so the bar is read out with its figure.
    QWidget *makeColumn(const QString &label, double total, const QColor &figureColor, double fraction,
                        const QColor &fill)
    {
        auto *column = new QWidget(this);
        auto *stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(new TextLabel(label, systemFont(11, FontWeight::medium), Theme::textSecondary(), column));
        row->addStretch(1);
        const QString duration = formatDuration(total);
        row->addWidget(
            new TextLabel(duration, systemFont(12, FontWeight::semibold, FontDesign::rounded), figureColor, column));
        stack->addLayout(row);
        auto *bar = new ProgressBar(fraction, fill, column);
        bar->setAccessibleName(label);
        bar->setAccessibleDescription(duration);
        stack->addWidget(bar);
        return column;
    }

    QColor m_accent;
};

} // namespace

ProgressBar::ProgressBar(double fraction, QColor fill, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_fill(fill)
{
    // The height is fixed and the width expands, so the layout decides the track's length and the
    // fill scales with it.
    setFixedHeight(int(kProgressBarHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double ProgressBar::filledWidth() const
{
    // Computed from the current width on each call, so a resize keeps the fraction: width 300 and
    // fraction 0.5 gives 150.
    return filledBarWidth(width(), m_fraction);
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    // The track spans the widget's full width at the constant height that matches setFixedHeight.
    track.addRoundedRect(QRectF(0, 0, width(), kProgressBarHeight), kBarRadius, kBarRadius);
    painter.fillPath(track, Theme::background());
    QPainterPath filled;
    // The filled part is painted over the track from the left edge, with the same corner radius.
    filled.addRoundedRect(QRectF(0, 0, filledWidth(), kProgressBarHeight), kBarRadius, kBarRadius);
    painter.fillPath(filled, m_fill);
}

// m_data keeps its own copy of the data for data(), and the blocks below are built from the
// parameter.
InsightsProgressSection::InsightsProgressSection(const ProgressData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        makeInsightSectionTitle(QStringLiteral("chart.bar.fill"), Theme::sky(), QStringLiteral("Your progress"), this));
    auto *blocks = new QVBoxLayout;
    blocks->setSpacing(10);
    // A missing comparison adds no block; with neither comparison present, the section holds only
    // its title.
    if (data.week)
        blocks->addWidget(
            new ComparisonBlock(QStringLiteral("This week vs last week"), *data.week, Theme::sky(), this));
    if (data.month)
        blocks->addWidget(
            new ComparisonBlock(QStringLiteral("This month vs last month"), *data.month, Theme::teal(), this));
    column->addLayout(blocks);
}

} // namespace tamlo

#include "moc_InsightsProgressSection.cpp"
