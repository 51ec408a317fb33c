#pragma once

#include "ui/mainwindow/analytics/AnalyticsRules.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tamlo {

class AnalyticsModel;
class HighlightFade;
class TextLabel;

// The Categories donut: one sector per slice clockwise from the top, the total or the
// highlighted category in its centre. The pointer on the ring highlights the sector
// under it. Screen readers get the slice list with percentages.
class DonutChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    static constexpr int kMaxWidth = 240;

    explicit DonutChart(AnalyticsModel *model, QWidget *parent = nullptr);

    // The slices changed: draw them.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintCentre(QPainter &painter, const DonutRing &ring);
    void followHighlight();

    QPointer<AnalyticsModel> m_model;
    HighlightFade *m_fade;
};

// One legend row: the category's dot and name, its time and share; the row
// highlights its category while the pointer is over it.
class CategoryLegendRow : public QWidget
{
    Q_OBJECT
public:
    CategoryLegendRow(const CategorySlice &slice, AnalyticsModel *model, QWidget *parent = nullptr);

    AppCategory category() const { return m_category; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AppCategory m_category;
    QPointer<AnalyticsModel> m_model;
    TextLabel *m_name;
    bool m_highlighted = false;
};

// The Categories section's content: the donut and, right of it, the legend.
class CategoryChart : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryChart(AnalyticsModel *model, QWidget *parent = nullptr);

    DonutChart *donut() const { return m_donut; }
    QList<CategoryLegendRow *> legendRows() const { return m_rows; }

    // The model's slices changed.
    void refresh();

private:
    void followHighlight();

    QPointer<AnalyticsModel> m_model;
    DonutChart *m_donut;
    QVBoxLayout *m_legend;
    QList<CategoryLegendRow *> m_rows;
    QList<CategorySlice> m_shown;
};

} // namespace tamlo
