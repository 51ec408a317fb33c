#pragma once

#include "ui/components/TamloCard.h"

#include <QColor>
#include <QList>
#include <QUuid>

#include <optional>

namespace tamlo {

class SymbolIcon;
class TextLabel;

// One statistic of a strip. Every item made gets a fresh id.
struct StatStripItem
{
    StatStripItem(QString symbol, QColor symbolColor, QString valueText, QString labelText,
                  std::optional<QString> trendText = std::nullopt, bool positive = true);

    QUuid id;
    QString icon;
    QColor iconColor;
    QString value;
    QString label;
    std::optional<QString> trend; // for example a signed percentage made by the caller
    bool trendPositive = true;    // chooses the trend's colour, whatever its text says
};

// The colour of a trend text.
const QColor &trendColor(bool trendPositive);

// One cell: the symbol and caption over the value and its optional trend.
class StatCell : public QWidget
{
    Q_OBJECT
public:
    explicit StatCell(const StatStripItem &item, QWidget *parent = nullptr);

    // Whether item has this cell's symbol, caption and kind of trend: then setItem
    // shows it without making the cell again.
    bool fits(const StatStripItem &item) const;
    // Shows item's figures, telling screen readers only what changed.
    void setItem(const StatStripItem &item);

    QString value() const;
    std::optional<QString> trend() const;
    QColor trendTextColor() const;

private:
    QString m_icon;
    QString m_label;
    TextLabel *m_value;
    TextLabel *m_trend = nullptr;
};

// A row of statistics on a default card, cells sharing its width equally with a
// divider between neighbours. New figures for the same statistics change the cells'
// texts in place (a figure that ticks sends screen readers one change, not a new
// strip).
class StatStrip : public TamloCard
{
    Q_OBJECT
public:
    explicit StatStrip(QList<StatStripItem> stats = {}, QWidget *parent = nullptr);

    const QList<StatStripItem> &stats() const { return m_stats; }
    void setStats(QList<StatStripItem> stats);

    QList<StatCell *> cells() const;
    QList<QWidget *> dividers() const;

    static constexpr int kDividerHeight = 36;
    static constexpr int kDividerPadding = 12;

private:
    QList<StatStripItem> m_stats;
    QWidget *m_row;
};

} // namespace tamlo
