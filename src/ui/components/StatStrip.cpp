/*
 * Turns a list of StatStripItem values into one row of StatCell widgets on a card, with a thin
 * divider and fixed padding between neighbouring cells. Each cell puts its symbol and caption
 * above a large value, with an optional coloured trend beside the value. setStats keeps the
 * existing cells when the new list has the same length and every cell fits its item at the same
 * index; it then only updates texts, trend colour and the accessible description. Otherwise it
 * deletes every item in the row and builds all cells and dividers again. cells() and dividers()
 * read the row's direct children back, so tests and callers see what is laid out.
 */
#include "ui/components/StatStrip.h"

#include "platform/Uuid.h"
#include "ui/components/SpokenText.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

// Every construction calls newUuid, so two items built from identical figures still differ by id;
// neither fits nor setStats compares ids.
StatStripItem::StatStripItem(QString symbol, QColor symbolColor, QString valueText, QString labelText,
                             std::optional<QString> trendText, bool positive)
    : id(newUuid())
    , icon(std::move(symbol))
    , iconColor(symbolColor)
    , value(std::move(valueText))
    , label(std::move(labelText))
    , trend(std::move(trendText))
    , trendPositive(positive)
{}

const QColor &trendColor(bool trendPositive)
{
    return trendPositive ? Theme::positive() : Theme::negative();
}

// m_value is built in the initialiser list with the item's value, so the setItem call at the end
// of the body finds the text already equal and only sets the accessible description.
StatCell::StatCell(const StatStripItem &item, QWidget *parent)
    : QWidget(parent)
    , m_icon(item.icon)
    , m_label(item.label)
    , m_value(new TextLabel(item.value, systemFont(20, FontWeight::semibold), Theme::textPrimary(), this))
{
    // Expanding width, together with stretch 1 in the strip's row, is what makes the cells share
    // the strip's width equally.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new SymbolIcon(item.icon, 12, item.iconColor, this), 0, Qt::AlignVCenter);
    top->addWidget(new TextLabel(item.label, systemFont(11), Theme::textSecondary(), this), 0, Qt::AlignVCenter);
    top->addStretch(1);
    column->addLayout(top);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    bottom->addWidget(m_value, 0, Qt::AlignBottom);
    // A trend label is made only when the item has a trend, and none is added later: fits treats a
    // change in whether there is a trend as a different cell, which forces a rebuild.
    if (item.trend) {
        m_trend = new TextLabel(*item.trend, systemFont(11), trendColor(item.trendPositive), this);
        // Both texts sit on one baseline: lift the smaller one by the difference of descents.
        const int lift = QFontMetrics(m_value->font()).descent() - QFontMetrics(m_trend->font()).descent();
        // For example, a value descent of 5 px and a trend descent of 3 px give a 2 px bottom
        // margin; qMax keeps the margin at zero if the trend font has the larger descent.
        auto *lifted = new QVBoxLayout;
        lifted->setContentsMargins(0, 0, 0, qMax(0, lift));
        lifted->addWidget(m_trend);
        bottom->addLayout(lifted);
        bottom->setAlignment(lifted, Qt::AlignBottom);
    }
    bottom->addStretch(1);
    column->addLayout(bottom);

    // Screen readers hear the caption with its figure.
    setAccessibleName(item.label);
    // Runs last so that the accessible description is set from the same code path that later
    // updates it.
    setItem(item);
}

bool StatCell::fits(const StatStripItem &item) const
{
    // m_trend being non-null stands for "this cell was built with a trend", which is the only
    // trend property that needs a new widget.
    return item.icon == m_icon && item.label == m_label && item.trend.has_value() == (m_trend != nullptr);
}

void StatCell::setItem(const StatStripItem &item)
{
    if (m_value->text() != item.value)
        m_value->setText(item.value);
    // If only one side has a trend, the trend label is left as it is; setStats calls setItem only
    // after fits has matched them.
    if (m_trend && item.trend) {
        if (m_trend->text() != *item.trend)
            m_trend->setText(*item.trend);
        m_trend->setColor(trendColor(item.trendPositive));
    }
    // The figure in words: "1 hour 18 minutes" for "1h 18m".
    const QString value = spokenFigure(item.value);
    // A value of "1h 18m" with the trend "+12%" gives the description "1 hour 18 minutes +12%";
    // setAccessibleDescriptionIfChanged sends no event when the text is the same.
    setAccessibleDescriptionIfChanged(this, item.trend ? value + QLatin1Char(' ') + *item.trend : value);
}

QString StatCell::value() const
{
    return m_value->text();
}

std::optional<QString> StatCell::trend() const
{
    if (!m_trend)
        return std::nullopt;
    return m_trend->text();
}

QColor StatCell::trendTextColor() const
{
    // A cell without a trend returns an invalid QColor rather than a theme colour.
    return m_trend ? m_trend->color() : QColor();
}

namespace {

// A thin vertical rule.
class StripDivider : public QWidget
{
public:
    explicit StripDivider(QWidget *parent)
        : QWidget(parent)
    {
        // The divider is 1 px wide and always kDividerHeight tall; it is centred vertically in the
        // row.
        setFixedSize(1, StatStrip::kDividerHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SystemColors::separator());
    }
};

} // namespace

StatStrip::StatStrip(QList<StatStripItem> stats, QWidget *parent)
    : TamloCard(TamloCardStyle::standard, nullptr, parent)
    , m_row(new QWidget(this))
{
    // Zero spacing means the only gaps between cells are the explicit kDividerPadding spacings on
    // each side of a divider.
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setContent(m_row);
    setStats(std::move(stats));
}

void StatStrip::setStats(QList<StatStripItem> stats)
{
    m_stats = std::move(stats);
    // The in-place path relies on cells() returning the cells in the same order as m_stats, which
    // is the order in which they were created below.
    const QList<StatCell *> shown = cells();
    // An empty list replacing an empty list counts as the same, so nothing is rebuilt.
    bool same = shown.size() == m_stats.size();
    for (qsizetype i = 0; same && i < shown.size(); ++i)
        same = shown[i]->fits(m_stats[i]);
    if (same) {
        for (qsizetype i = 0; i < shown.size(); ++i)
            shown[i]->setItem(m_stats[i]);
        return;
    }
    auto *row = static_cast<QHBoxLayout *>(m_row->layout());
    // takeAt also returns the spacer items, whose widget() is null; deleting a null pointer does
    // nothing, so only cells and dividers are destroyed.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_stats.size(); ++i) {
        // Three items give cell, padding, divider, padding, cell, padding, divider, padding, cell:
        // two dividers, and stretch 1 only on cells.
        row->addWidget(new StatCell(m_stats[i], m_row), 1);
        if (i + 1 < m_stats.size()) {
            row->addSpacing(kDividerPadding);
            row->addWidget(new StripDivider(m_row), 0, Qt::AlignVCenter);
            row->addSpacing(kDividerPadding);
        }
    }
}

QList<StatCell *> StatStrip::cells() const
{
    return m_row->findChildren<StatCell *>(Qt::FindDirectChildrenOnly);
}

QList<QWidget *> StatStrip::dividers() const
{
    QList<QWidget *> result;
    // StripDivider has no Q_OBJECT macro, so qobject_cast cannot identify it and dynamic_cast is
    // used instead.
    for (QWidget *child : m_row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (dynamic_cast<StripDivider *>(child))
            result.append(child);
    }
    return result;
}

} // namespace tamlo

#include "moc_StatStrip.cpp"
