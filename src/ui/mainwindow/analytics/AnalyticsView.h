#pragma once

#include "ui/components/ScrollPage.h"
#include "ui/mainwindow/analytics/AnalyticsModel.h"

#include <QWidget>

namespace tamlo {

class CategoryChart;
class DailyTrendChart;
class HorizontalBarChart;
class PillSelector;
class CrossFade;
class SectionEmptyState;
class StatStrip;
class TamloCard;
class TrendSummaryRow;

// The Analytics tab: one scrolling column of the header with the period pills, the
// metric strip, and the Categories, Daily Trend, Top Apps and (with place data)
// Locations cards, all from the chosen period's sessions.
class AnalyticsView : public QWidget
{
    Q_OBJECT
public:
    explicit AnalyticsView(AnalyticsServices services, QWidget *parent = nullptr);

    AnalyticsModel *model() const { return m_model; }

    PillSelector *periodPicker() const { return m_picker; }
    StatStrip *metricStrip() const { return m_strip; }
    CategoryChart *categoryChart() const { return m_categories; }
    SectionEmptyState *categoriesEmptyState() const { return m_categoriesEmpty; }
    DailyTrendChart *trendChart() const { return m_trend; }
    TrendSummaryRow *trendSummary() const { return m_summary; }
    HorizontalBarChart *topAppsChart() const { return m_apps; }
    SectionEmptyState *topAppsEmptyState() const { return m_appsEmpty; }
    TamloCard *locationsCard() const { return m_locationsCard; }
    HorizontalBarChart *locationsChart() const { return m_locations; }
    ScrollPage *scrollArea() const { return m_scroll; }
    // The column cross-fades to a newly chosen period.
    CrossFade *periodFade() const { return m_periodFade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void followHover();

    AnalyticsModel *m_model;
    ScrollPage *m_scroll;
    PillSelector *m_picker;
    StatStrip *m_strip;
    CategoryChart *m_categories;
    SectionEmptyState *m_categoriesEmpty;
    DailyTrendChart *m_trend;
    TrendSummaryRow *m_summary;
    HorizontalBarChart *m_apps;
    SectionEmptyState *m_appsEmpty;
    TamloCard *m_locationsCard;
    HorizontalBarChart *m_locations;
    CrossFade *m_periodFade;
    std::optional<AnalyticsPeriod> m_shownPeriod;
};

} // namespace tamlo
