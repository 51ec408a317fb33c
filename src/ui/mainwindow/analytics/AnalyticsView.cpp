/*
 * Builds the Analytics tab inside a scroll page and keeps it in step with an AnalyticsModel. The
 * constructor lays out the header with the period pills, the metric strip and the four section
 * cards. It then wires each chart's hover and leave signals into the model, and the model's
 * changed and hoverChanged signals back to refresh and followHover. refresh pushes the model's
 * snapshot into every widget and chooses between charts and empty states. followHover turns the
 * model's hovered app, day and place into highlights and tooltips by matching them against that
 * same snapshot. When the period changes, the column cross-fades from what CrossFade captured of
 * the old content.
 */
#include "ui/mainwindow/analytics/AnalyticsView.h"

#include "engine/TextFormatting.h"
#include "ui/components/CrossFade.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/PillSelector.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/StatStrip.h"
#include "ui/components/StatusStop.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/analytics/AnalyticsCharts.h"
#include "ui/mainwindow/analytics/CategoryChart.h"
#include "ui/mainwindow/analytics/SectionEmptyState.h"

#include "ui/components/ScrollPage.h"
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Handed to the CrossFade built at the end of the constructor, together with the ease-in-out
// curve.
constexpr int kPeriodChangeMs = 300;

// A section's card: its header over its content column (spacing 12).
TamloCard *sectionCard(const QString &title, const QString &symbol, std::initializer_list<QWidget *> content,
                       QWidget *parent)
{
    // The card takes parent at once; each content widget is reparented to the card, so charts and
    // empty states built without a parent end up owned by it.
    auto *card = new TamloCard(TamloCardStyle::standard, nullptr, parent);
    card->setAccessibleName(title);
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(12);
    column->addWidget(new SectionHeader(title, symbol, nullptr, card));
    for (QWidget *widget : content) {
        widget->setParent(card);
        column->addWidget(widget);
    }
    return card;
}

// One pill per period in kAllAnalyticsPeriods order, keyed by rawValue(period), the same value the
// selectionChanged handler turns back into a period; the third field stays empty.
QList<PillOption> periodOptions()
{
    QList<PillOption> options;
    for (AnalyticsPeriod period : kAllAnalyticsPeriods)
        options.append(PillOption{rawValue(period), pickerLabel(period), std::nullopt, spokenPickerLabel(period)});
    return options;
}

} // namespace

AnalyticsView::AnalyticsView(AnalyticsServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(new AnalyticsModel(std::move(services), this))
    , m_scroll(new ScrollPage(24, 24, this))
{
    setAccessibleName(QStringLiteral("Analytics"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QWidget *content = m_scroll->content();
    QVBoxLayout *column = m_scroll->contentColumn();

    auto *header = new QHBoxLayout;
    header->addWidget(
        new TextLabel(QStringLiteral("Analytics"), systemFont(24, FontWeight::semibold), Theme::textPrimary(), content),
        0, Qt::AlignVCenter);
    header->addStretch(1);
    // The pills start on the model's period; refresh sets them again on every change.
    m_picker = new PillSelector(periodOptions(), rawValue(m_model->selectedPeriod()), content);
    m_picker->setAccessibleName(QStringLiteral("Period"));
    header->addWidget(m_picker, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_strip = new StatStrip({}, content);
    column->addWidget(m_strip);

    // Built without a parent; sectionCard adopts it and its empty state, and refresh shows exactly
    // one of the two depending on whether there are slices.
    m_categories = new CategoryChart(m_model);
    m_categoriesEmpty = new SectionEmptyState(QStringLiteral("chart.pie"), QStringLiteral("No category data"),
                                              QStringLiteral("Complete some focus sessions to see your category "
                                                             "breakdown."));
    column->addWidget(sectionCard(QStringLiteral("Categories"), QStringLiteral("chart.pie"),
                                  {m_categories, m_categoriesEmpty}, content));

    m_trend = new DailyTrendChart;
    m_summary = new TrendSummaryRow;
    TamloCard *trendCard =
        sectionCard(QStringLiteral("Daily Trend"), QStringLiteral("chart.xyaxis.line"), {m_trend}, content);
    // Added after sectionCard returns, so the summary row sits below the trend chart and is
    // left-aligned rather than stretched.
    trendCard->contentLayout()->addWidget(m_summary, 0, Qt::AlignLeft);
    column->addWidget(trendCard);

    m_apps = new HorizontalBarChart;
    m_apps->setAccessibleName(QStringLiteral("Top apps chart"));
    // Makes the bar chart a keyboard stop, so a screen reader reaches the description that refresh
    // sets.
    StatusStop::attach(m_apps, 8, false);
    m_appsEmpty = new SectionEmptyState(QStringLiteral("square.grid.2x2"), QStringLiteral("No app data"),
                                        QStringLiteral("Complete some focus sessions to see your top apps."));
    column->addWidget(
        sectionCard(QStringLiteral("Top Apps"), QStringLiteral("square.grid.2x2"), {m_apps, m_appsEmpty}, content));

    m_locations = new HorizontalBarChart;
    m_locations->setAccessibleName(QStringLiteral("Locations chart"));
    StatusStop::attach(m_locations, 8, false);
    // Locations has no empty state; refresh hides the whole card when there are no places.
    m_locationsCard = sectionCard(QStringLiteral("Locations"), QStringLiteral("location"), {m_locations}, content);
    column->addWidget(m_locationsCard);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Created before the first refresh, which never uses it because m_shownPeriod is still empty
    // then.
    m_periodFade = new CrossFade(m_scroll->viewport(), kPeriodChangeMs, Motion::easeInOut());

    connect(m_picker, &PillSelector::selectionChanged, this, [this](const QVariant &value) {
        // A raw value that is not 7, 14 or 30 is ignored rather than changing the period.
        if (const std::optional<AnalyticsPeriod> period = analyticsPeriodFromRawValue(value.toInt()))
            m_model->setSelectedPeriod(*period);
    });
    connect(m_apps, &HorizontalBarChart::hovered, m_model, &AnalyticsModel::hoverApp);
    connect(m_apps, &HorizontalBarChart::left, m_model, &AnalyticsModel::leaveApps);
    connect(m_trend, &DailyTrendChart::hovered, m_model, &AnalyticsModel::hoverDay);
    connect(m_trend, &DailyTrendChart::left, m_model, &AnalyticsModel::leaveTrend);
    connect(m_locations, &HorizontalBarChart::hovered, m_model, &AnalyticsModel::hoverLocation);
    connect(m_locations, &HorizontalBarChart::left, m_model, &AnalyticsModel::leaveLocations);
    // Data changes rebuild everything, while hover changes only redo the highlights and tooltips.
    connect(m_model, &AnalyticsModel::changed, this, &AnalyticsView::refresh);
    connect(m_model, &AnalyticsModel::hoverChanged, this, &AnalyticsView::followHover);
    refresh();
}

void AnalyticsView::refresh()
{
    const AnalyticsSnapshot &s = m_model->snapshot();
    // A newly chosen period: the column fades from the old figures to the new.
    const bool fades = m_shownPeriod && *m_shownPeriod != s.period && m_periodFade->capture(m_scroll->widget());
    m_shownPeriod = s.period;
    // Keeps the pills on the snapshot's period, whatever changed the model.
    m_picker->setSelection(rawValue(s.period));
    m_strip->setStats(s.metrics);

    m_categories->refresh();
    m_categories->setVisible(!s.slices.isEmpty());
    m_categoriesEmpty->setVisible(s.slices.isEmpty());

    m_trend->setPoints(s.points, s.period);
    m_summary->setSummary(s.summary);

    // Bars are measured in hours (5400 s gives 1.5) but labelled with formatDuration of the
    // seconds. Each bar takes its category's colour and has no annotation.
    QList<ChartBar> apps;
    for (const AppUsageBar &bar : s.apps)
        apps.append(ChartBar{
            bar.appName, bar.duration / 3600, toQColor(color(bar.category)), formatDuration(bar.duration), {}});
    m_apps->setBars(apps);
    m_apps->setAccessibleDescription(appBarsText(s.apps));
    m_apps->setVisible(!s.apps.isEmpty());
    m_appsEmpty->setVisible(s.apps.isEmpty());

    // Places share one accent colour at 80% opacity, and their annotation is the session count,
    // e.g. "(3)".
    QList<ChartBar> places;
    for (const LocationStat &stat : s.locations)
        places.append(ChartBar{stat.name, stat.duration / 3600, withOpacity(Theme::accent(), 0.8),
                               formatDuration(stat.duration), sessionCountText(stat.sessionCount)});
    m_locations->setBars(places);
    m_locations->setAccessibleDescription(locationBarsText(s.locations));
    m_locationsCard->setVisible(!s.locations.isEmpty());
    // Re-run against the new snapshot, so a hovered name that is no longer listed loses its
    // tooltip.
    followHover();
    if (fades)
        m_periodFade->start(m_scroll->widget());
}

void AnalyticsView::followHover()
{
    const AnalyticsSnapshot &s = m_model->snapshot();

    // The hovered name highlights the bar as it stands; a tooltip appears only when a bar of that
    // name is in the snapshot, and the first match wins.
    m_apps->setHighlighted(m_model->hoveredApp());
    std::optional<ChartTooltip> appTip;
    if (const std::optional<QString> name = m_model->hoveredApp()) {
        for (const AppUsageBar &bar : s.apps) {
            if (bar.appName == *name) {
                appTip = ChartTooltip{bar.appName, appTooltipDetail(bar, s.appsTotal), Theme::textSecondary()};
                break;
            }
        }
    }
    m_apps->setTooltip(appTip);

    m_trend->setHoveredDay(m_model->timelineHoverDate());
    std::optional<ChartTooltip> dayTip;
    if (const std::optional<QDateTime> day = m_model->timelineHoverDate()) {
        // pointOnDay matches by local calendar day, and the title uses that point's local date,
        // e.g. "Sat, Mar 14".
        if (const std::optional<DailyFocusPoint> point = pointOnDay(s.points, *day))
            dayTip = ChartTooltip{weekdayMonthDayText(point->date.toLocalTime().date()), dayTooltipDetail(*point),
                                  Theme::teal()};
    }
    m_trend->setTooltip(dayTip);

    m_locations->setHighlighted(m_model->hoveredLocation());
    std::optional<ChartTooltip> placeTip;
    if (const std::optional<QString> name = m_model->hoveredLocation()) {
        for (const LocationStat &stat : s.locations) {
            if (stat.name == *name) {
                placeTip = ChartTooltip{stat.name, locationTooltipDetail(stat), Theme::textSecondary()};
                break;
            }
        }
    }
    m_locations->setTooltip(placeTip);
}

void AnalyticsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole tab with the theme background behind the scroll page.
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo

#include "moc_AnalyticsView.cpp"
