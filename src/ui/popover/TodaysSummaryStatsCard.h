#pragma once

#include "ui/shared/TodayRules.h"

#include <QWidget>

namespace tamlo {

class ColorDot;
class FoldReveal;
class RowButton;
class SymbolIcon;
class TextLabel;

// A statistic: its symbol (when it has one) beside the value over the caption, or
// the caption over the value. Screen readers hear the caption as its name and the
// value as its description.
class StatBlock : public QWidget
{
    Q_OBJECT
public:
    enum class Order { valueFirst, captionFirst };

    StatBlock(const QString &symbol, const QColor &symbolColor, const QString &caption, const QFont &valueFont,
              const QColor &valueColor, Order order = Order::valueFirst, QWidget *parent = nullptr);

    QString value() const;
    void setValue(const QString &value);
    TextLabel *valueLabel() const { return m_value; }

private:
    TextLabel *m_value;
};

// "Today's Summary": total focus and deep work in a row that opens, on a click, into
// the details: the session count with the quality grade, the main place and the best
// category, the top applications and the change in deep work against yesterday. It
// starts closed and shows the figures it is given.
class TodaysSummaryStatsCard : public QWidget
{
    Q_OBJECT
public:
    explicit TodaysSummaryStatsCard(QWidget *parent = nullptr);

    void setFigures(const TodaysSummaryFigures &figures);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    RowButton *summaryRow() const { return m_summaryRow; }
    StatBlock *totalFocus() const { return m_total; }
    StatBlock *deepWork() const { return m_deep; }
    QWidget *details() const { return m_details; }
    TextLabel *sessionCount() const { return m_count; }
    TextLabel *sessionUnit() const { return m_unit; }
    QWidget *qualityBadge() const { return m_quality; }
    TextLabel *qualityText() const { return m_qualityText; }
    QWidget *placeRow() const { return m_placeRow; }
    TextLabel *placeText() const { return m_place; }
    TextLabel *categoryText() const { return m_category; }
    QWidget *appsRow() const { return m_appsRow; }
    TextLabel *appsText() const { return m_apps; }
    QWidget *comparisonRow() const { return m_comparisonRow; }
    TextLabel *comparisonText() const { return m_comparison; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Leaving the screen (the Focus page left, the popover closed) folds the card, so
    // it enters the view folded every time.
    void hideEvent(QHideEvent *event) override;

private:
    bool m_expanded = false;
    RowButton *m_summaryRow;
    StatBlock *m_total;
    StatBlock *m_deep;
    SymbolIcon *m_chevron;
    QWidget *m_details;
    FoldReveal *m_fold = nullptr; // opens and closes the details
    TextLabel *m_count;
    TextLabel *m_unit;
    QWidget *m_quality;
    TextLabel *m_qualityText;
    SymbolIcon *m_qualitySymbol;
    QWidget *m_placeRow;
    QWidget *m_placePart;
    TextLabel *m_place;
    QWidget *m_categoryPart;
    SymbolIcon *m_categorySymbol;
    TextLabel *m_category;
    TextLabel *m_categoryTime;
    QWidget *m_appsRow;
    TextLabel *m_apps;
    QWidget *m_comparisonRow;
    SymbolIcon *m_comparisonSymbol;
    TextLabel *m_comparison;
};

} // namespace tamlo
