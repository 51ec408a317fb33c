/*
 * Draws the "Today's Summary" card: a clickable row with total focus and deep work that folds a
 * details area open and shut. The details hold the session count with a tinted quality badge, the
 * main place and best category, the top apps and a comparison with yesterday. StatBlock pairs a
 * caption with a value label and an optional symbol, and TintedBox paints the badge's rounded
 * tint. setFigures() writes every figure, hiding rows whose data is absent and skipping unchanged
 * texts. setExpanded() keeps the chevron, the row's expanded state and the fold in step, and the
 * details close whenever the card is hidden.
 */
#include "ui/popover/TodaysSummaryStatsCard.h"

#include "engine/TextFormatting.h"
#include "ui/components/CardShadow.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/shared/SessionWidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Inner margin on all four sides of the card.
constexpr int kPadding = 14;
constexpr double kSummaryCornerRadius = 12;
// The details' fold when the summary row is clicked.
constexpr Spring kFoldSpring(0.45, 0.88);

// A rounded box tinted in one colour, behind a row of its own.
class TintedBox final : public QWidget
{
public:
    using QWidget::QWidget;

    // Repaints only when the tint actually changes.
    void setTint(const QColor &tint)
    {
        if (tint == m_tint)
            return;
        m_tint = tint;
        update();
    }

protected:
    // Corner radius 6 for the badge, smaller than the card's 12.
    void paintEvent(QPaintEvent *) override { paintRoundedFill(this, 6, m_tint); }

private:
    QColor m_tint;
};

// A zero-margin row with the given spacing, used for the summary row, the badge and the detail
// rows.
QHBoxLayout *row(QWidget *widget, int spacing)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// ---------------------------------------------------------------------------------

StatBlock::StatBlock(const QString &symbol, const QColor &symbolColor, const QString &caption, const QFont &valueFont,
                     const QColor &valueColor, Order order, QWidget *parent)
    : QWidget(parent)
    , m_value(new TextLabel(QString(), valueFont, valueColor, this))
{
    // The caption is the accessible name and setValue puts the value in the description, so
    // assistive tools read "Total Focus" together with its duration.
    setAccessibleName(caption);
    QHBoxLayout *line = row(this, 8);
    // An empty symbol name adds no icon, as with the Today page's blocks.
    if (!symbol.isEmpty())
        line->addWidget(new SymbolIcon(symbol, 14, symbolColor, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Order decides both the stacking and the caption colour. valueFirst puts the value above a
    // secondaryLabel caption; captionFirst puts the caption on top in the theme's secondary text
    // colour.
    auto *captionLabel =
        new TextLabel(caption, systemFont(11),
                      order == Order::valueFirst ? SystemColors::secondaryLabel() : Theme::textSecondary(), this);
    texts->addWidget(order == Order::valueFirst ? m_value : captionLabel);
    texts->addWidget(order == Order::valueFirst ? captionLabel : m_value);
    line->addLayout(texts);
    // The trailing stretch keeps the block's content left-aligned within its share of the row.
    line->addStretch(1);
}

QString StatBlock::value() const
{
    return m_value->text();
}

void StatBlock::setValue(const QString &value)
{
    // Skips identical values, so repeated refreshes leave the label and the accessible description
    // untouched.
    if (m_value->text() == value)
        return;
    m_value->setText(value);
    setAccessibleDescription(value);
}

// ---------------------------------------------------------------------------------

TodaysSummaryStatsCard::TodaysSummaryStatsCard(QWidget *parent)
    : QWidget(parent)
    , m_summaryRow(new RowButton(this))
    , m_total(new StatBlock(QStringLiteral("clock.fill"), SystemColors::blue(), QStringLiteral("Total Focus"),
                            systemFont(18, FontWeight::semibold, FontDesign::rounded), SystemColors::label(),
                            StatBlock::Order::valueFirst, m_summaryRow))
    , m_deep(new StatBlock(QStringLiteral("flame.fill"), SystemColors::orange(), QStringLiteral("Deep Work"),
                           systemFont(18, FontWeight::semibold, FontDesign::rounded), SystemColors::orange(),
                           StatBlock::Order::valueFirst, m_summaryRow))
    , m_chevron(new SymbolIcon(QStringLiteral("chevron.down"), 12, SystemColors::secondaryLabel(), m_summaryRow))
    , m_details(new QWidget(this))
    , m_count(new TextLabel(QString(), systemFont(15, FontWeight::semibold), SystemColors::label(), m_details))
    , m_unit(new TextLabel(QString(), systemFont(12, FontWeight::medium), SystemColors::secondaryLabel(), m_details))
    , m_quality(new TintedBox(m_details))
    , m_qualityText(new TextLabel(QString(), systemFont(12, FontWeight::semibold), QColor(), m_quality))
    , m_qualitySymbol(new SymbolIcon(QString(), 10, QColor(), m_quality))
    , m_placeRow(new QWidget(m_details))
    , m_placePart(new QWidget(m_placeRow))
    , m_place(new TextLabel(QString(), systemFont(12, FontWeight::medium), SystemColors::label(), m_placePart))
    , m_categoryPart(new QWidget(m_placeRow))
    , m_categorySymbol(new SymbolIcon(QString(), 11, QColor(), m_categoryPart))
    , m_category(new TextLabel(QString(), systemFont(12, FontWeight::medium), SystemColors::label(), m_categoryPart))
    , m_categoryTime(new TextLabel(QString(), systemFont(12), SystemColors::secondaryLabel(), m_categoryPart))
    , m_appsRow(new QWidget(m_details))
    , m_apps(new TextLabel(QString(), systemFont(11, FontWeight::medium), SystemColors::label(), m_appsRow))
    , m_comparisonRow(new QWidget(m_details))
    , m_comparisonSymbol(new SymbolIcon(QString(), 9, QColor(), m_comparisonRow))
    , m_comparison(
          new TextLabel(QString(), systemFont(10), withOpacity(SystemColors::secondaryLabel(), 0.7), m_comparisonRow))
{
    setAccessibleName(QStringLiteral("Today's Summary"));
    (new CardShadow(this, kSummaryCornerRadius))->setLook(faintCardShadow());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);
    column->addWidget(new TextLabel(QStringLiteral("Today's Summary"), systemFont(13, FontWeight::semibold),
                                    SystemColors::label(), this));

    // Total focus and deep work; the whole row opens and closes the details.
    setExpandedState(m_summaryRow, false);
    m_summaryRow->setAccessibleName(QStringLiteral("Today's Summary details"));
    QHBoxLayout *summary = row(m_summaryRow, 0);
    summary->addWidget(m_total, 1);
    summary->addWidget(m_deep, 1);
    m_chevron->setFixedWidth(20);
    summary->addWidget(m_chevron, 0, Qt::AlignVCenter | Qt::AlignRight);
    column->addWidget(m_summaryRow);
    // Each click flips m_expanded through setExpanded, which also turns the chevron and moves the
    // fold.
    connect(m_summaryRow, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });

    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 8, 0, 0);
    details->setSpacing(8);
    // The divider opens the details, below the 8 px top margin that separates them from the
    // summary row.
    details->addWidget(makeDivider(0, Theme::surface(), m_details));

    // The session count and the quality grade.
    auto *qualityRow = new QHBoxLayout;
    qualityRow->setSpacing(4);
    qualityRow->addWidget(new SymbolIcon(QStringLiteral("list.bullet"), 12, SystemColors::blue(), m_details), 0,
                          Qt::AlignVCenter);
    qualityRow->addWidget(m_count, 0, Qt::AlignVCenter);
    qualityRow->addWidget(m_unit, 0, Qt::AlignVCenter);
    qualityRow->addStretch(1);
    // The fixed 8 px after the stretch keeps the badge apart from the count even when the row is
    // tight.
    qualityRow->addSpacing(8);
    QHBoxLayout *badge = row(m_quality, 5);
    badge->setContentsMargins(9, 4, 9, 4);
    badge->addWidget(new TextLabel(QStringLiteral("Quality"), systemFont(10, FontWeight::medium),
                                   withOpacity(SystemColors::secondaryLabel(), 0.8), m_quality),
                     0, Qt::AlignVCenter);
    badge->addWidget(m_qualityText, 0, Qt::AlignVCenter);
    badge->addWidget(m_qualitySymbol, 0, Qt::AlignVCenter);
    m_quality->setAccessibleName(QStringLiteral("Quality"));
    // A fixed size keeps the badge hugging its texts instead of widening with the row.
    m_quality->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    qualityRow->addWidget(m_quality, 0, Qt::AlignVCenter);
    details->addLayout(qualityRow);

    // The main place and the best category.
    QHBoxLayout *placeRow = row(m_placeRow, 8);
    QHBoxLayout *place = row(m_placePart, 6);
    place->addWidget(
        new SymbolIcon(QStringLiteral("location.fill"), 11, withOpacity(SystemColors::blue(), 0.8), m_placePart), 0,
        Qt::AlignVCenter);
    m_place->setElided();
    place->addWidget(m_place, 1);
    // The place part takes stretch 1 and so the spare width, leaving the category part at the
    // right.
    placeRow->addWidget(m_placePart, 1);
    placeRow->addStretch(0);
    QHBoxLayout *category = row(m_categoryPart, 6);
    category->addWidget(m_categorySymbol, 0, Qt::AlignVCenter);
    category->addWidget(m_category);
    category->addWidget(m_categoryTime);
    placeRow->addWidget(m_categoryPart, 0, Qt::AlignRight);
    details->addWidget(m_placeRow);

    // The top applications.
    QHBoxLayout *apps = row(m_appsRow, 3);
    apps->addWidget(new TextLabel(QStringLiteral("Apps:"), systemFont(11, FontWeight::medium),
                                  SystemColors::secondaryLabel(), m_appsRow));
    m_apps->setElided();
    apps->addWidget(m_apps, 1);
    details->addWidget(m_appsRow);

    // Deep work against yesterday.
    QHBoxLayout *comparison = row(m_comparisonRow, 4);
    comparison->setContentsMargins(0, 4, 0, 0);
    comparison->addWidget(m_comparisonSymbol, 0, Qt::AlignVCenter);
    comparison->addWidget(m_comparison);
    comparison->addStretch(1);
    details->addWidget(m_comparisonRow);

    column->addWidget(m_details);
    // The fold must exist before setExpanded(false) runs below, since setExpanded drives it.
    m_fold = new FoldReveal(m_details, kFoldSpring, this);
    setExpanded(false);
    // Default figures fill every label once, so contents and row visibility are consistent before
    // the first real figures arrive.
    setFigures(TodaysSummaryFigures{});
}

void TodaysSummaryStatsCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_chevron->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    // The row's expanded state follows the chevron, so assistive tools report whether the details
    // are open.
    setExpandedState(m_summaryRow, expanded);
    m_fold->setOpen(expanded);
}

void TodaysSummaryStatsCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Collapsing on hide means the card shows only the summary row the next time it appears.
    setExpanded(false);
}

void TodaysSummaryStatsCard::setFigures(const TodaysSummaryFigures &figures)
{
    m_total->setValue(formatDuration(figures.totalFocusTime));
    m_deep->setValue(formatDuration(figures.deepWorkTime));

    setTextIfChanged(m_count, QString::number(figures.sessionsCount));
    setTextIfChanged(m_unit, sessionCountUnit(figures.sessionsCount));
    // The grade text stands for the whole badge: colour, symbol, tint and description change only
    // when it does. The box gets the grade colour at 15% opacity behind the full-colour text.
    if (m_qualityText->text() != figures.focusQuality) {
        const QColor tint = qualityGradeColor(figures.focusQuality);
        m_qualityText->setText(figures.focusQuality);
        m_qualityText->setColor(tint);
        m_qualitySymbol->setSymbol(qualityGradeSymbol(figures.focusQuality));
        m_qualitySymbol->setColor(tint);
        // m_quality was created as a TintedBox, so the cast reaches its setTint.
        static_cast<TintedBox *>(m_quality)->setTint(withOpacity(tint, 0.15));
        m_quality->setAccessibleDescription(figures.focusQuality);
    }

    // The row shows when either part has data. For example, with a category but no location, only
    // the right-aligned category part shows.
    m_placeRow->setVisible(figures.primaryLocation || figures.bestCategory);
    m_placePart->setVisible(figures.primaryLocation.has_value());
    if (figures.primaryLocation)
        setTextIfChanged(m_place, *figures.primaryLocation);
    m_categoryPart->setVisible(figures.bestCategory.has_value());
    // best->first is the category and best->second its time, formatted like the other durations.
    if (const auto &best = figures.bestCategory) {
        m_categorySymbol->setSymbol(summaryCategorySymbol(best->first));
        m_categorySymbol->setColor(withOpacity(toQColor(color(best->first)), 0.8));
        setTextIfChanged(m_category, summaryCategoryLabel(best->first));
        setTextIfChanged(m_categoryTime, formatDuration(best->second));
    }

    m_appsRow->setVisible(!figures.topApps.empty());
    // The text is set even when there are no apps, while the row stays hidden.
    setTextIfChanged(m_apps, tamlo::appsText(figures.topApps));

    m_comparisonRow->setVisible(figures.yesterdayComparison.has_value());
    if (const std::optional<double> change = figures.yesterdayComparison) {
        // Zero counts as up. A change of 0 shows the green up-right arrow; a change of -0.2 shows
        // the red down-right one.
        const bool up = *change >= 0;
        m_comparisonSymbol->setSymbol(up ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"));
        m_comparisonSymbol->setColor(withOpacity(up ? SystemColors::green() : SystemColors::red(), 0.7));
        setTextIfChanged(m_comparison, tamlo::comparisonText(*change));
    }
}

void TodaysSummaryStatsCard::paintEvent(QPaintEvent *)
{
    paintRoundedFill(this, kSummaryCornerRadius, SystemColors::controlBackground());
}

} // namespace tamlo

#include "moc_TodaysSummaryStatsCard.cpp"
