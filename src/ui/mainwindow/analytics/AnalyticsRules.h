#pragma once

#include "engine/AnalyticsPeriod.h"
#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"
#include "ui/shared/SessionCardRules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace tamlo {

struct StatStripItem;

// The analytics page's rules: everything it shows, computed from the sessions of the
// chosen period (newest first) without widgets.

// --- Periods ------------------------------------------------------------------------

inline constexpr std::array<AnalyticsPeriod, 3> kAllAnalyticsPeriods{
    AnalyticsPeriod::sevenDays, AnalyticsPeriod::fourteenDays, AnalyticsPeriod::thirtyDays};

// The period of a raw value: 7, 14 or 30; nothing for any other number.
std::optional<AnalyticsPeriod> analyticsPeriodFromRawValue(int raw);
// The picker's label: "7d", "14d", "30d"; and what it says: "7 days".
QString pickerLabel(AnalyticsPeriod period);
QString spokenPickerLabel(AnalyticsPeriod period);
// Days added to today to find the trend's first day: -6, -13, -29.
int firstDayOffset(AnalyticsPeriod period);
// Days between two date labels of the trend: 1, 2, 4.
int dateLabelStride(AnalyticsPeriod period);

// --- Texts --------------------------------------------------------------------------

// Percentages and figures are written by engine/TextFormatting.h ("42%").
// A number of hours of focus as every duration is written (formatDuration): "2h 30m",
// "50m", "1m"; what screen readers hear of the trend's days.
QString durationText(double hours);
// The trend's hours in tenths of an hour: "2.5h", "0.0h".
QString trendHoursText(double hours);
// What durationText draws, in words: "2 hours 30 minutes", "50 minutes".
QString spokenDurationText(double hours);
// The hours axis' label, to the minute: "0", "15m", "1h", "1h 30m"; nothing for a
// value that is not a number.
std::optional<QString> hoursAxisLabel(double hours);
// The hours axis of a chart whose longest value is maxHours: a domain from 0 that ends
// on a mark (0 to 1 hour without any time), and at most five marks (0 included) a
// round number of minutes or hours apart (1, 2, 5, 10, 15, 20 or 30 minutes, 1, 2,
// 3, 4, 6, 8 or 12 hours, or whole days), so no two labels read alike.
struct HoursAxis
{
    double end = 1;
    std::vector<double> ticks;
};
HoursAxis hoursAxis(double maxHours);
// Abbreviated month and day in the current locale: "Mar 14".
QString monthDayText(const QDate &date);
// Abbreviated weekday, month and day: "Sat, Mar 14".
QString weekdayMonthDayText(const QDate &date);

// --- Sorting ------------------------------------------------------------------------

// Stable sort by seconds, largest first: a pair moves before another only when its
// seconds are strictly greater.
template <typename Key> void sortDurationsDescending(QList<std::pair<Key, double>> &pairs);
void sortAppDurationsDescending(QList<std::pair<QString, double>> &pairs);
void sortCategoryDurationsDescending(QList<std::pair<AppCategory, double>> &pairs);

// --- Metric strip -------------------------------------------------------------------

struct AnalyticsMetrics
{
    double total = 0;     // seconds of active focus
    double deep = 0;      // seconds after deep 1 was reached, never negative per session
    double deepShare = 0; // percent of total
    int count = 0;
    double average = 0; // seconds per session
};
AnalyticsMetrics analyticsMetrics(const QList<FocusSession> &sessions);
// The four cells: "Total Focus", "Deep Work", "Sessions", "Avg Session".
QList<StatStripItem> metricStrip(const QList<FocusSession> &sessions);

// --- Top apps -----------------------------------------------------------------------

struct AppUsageBar
{
    QUuid id;
    QString appName;
    AppCategory category = AppCategory::other;
    double duration = 0; // seconds over the period
};
// The ten applications and sites with the most recorded seconds over the sessions'
// breakdowns, largest first; system processes left out, sessions without a
// breakdown add nothing; equal times keep the order in which the names were first
// seen. A name's category comes from the application rules (a name with a full
// stop also looked up as a bundle identifier) or, where they say other, from the
// category a session knows its application had in front (FocusSession::categoryInFront).
QList<AppUsageBar> appTotals(const QList<FocusSession> &sessions);
// The bar's tooltip line: "1h 5m · Coding · 42%" (the share of total seconds).
QString appTooltipDetail(const AppUsageBar &bar, double total);

// --- Daily trend --------------------------------------------------------------------

struct DailyFocusPoint
{
    QUuid id;
    QDateTime date; // the start of a local calendar day
    double hours = 0;
};
// One point per local calendar day from the period's first day to today, oldest
// first; a session counts in full for the day it started on.
QList<DailyFocusPoint> dailyFocusPoints(const QList<FocusSession> &sessions, AnalyticsPeriod period,
                                        const QDateTime &now);

struct TrendSummary
{
    double total = 0;                    // hours
    double average = 0;                  // hours per point
    std::optional<DailyFocusPoint> best; // the earliest point with the most hours
};
TrendSummary trendSummary(const QList<DailyFocusPoint> &points);
// "2.5h — Mar 14".
QString bestDayText(const DailyFocusPoint &best);
// The summary row's values under "Total", "Daily avg" and "Best day".
QStringList trendSummaryValues(const TrendSummary &summary);
// The summary row as it is drawn, in words: "Total 2.5 hours; Daily avg 0.4 hours;
// Best day 0.8 hours, Mar 14".
QString spokenTrendSummary(const TrendSummary &summary);
// The point on the local day of date, if the series has one.
std::optional<DailyFocusPoint> pointOnDay(const QList<DailyFocusPoint> &points, const QDateTime &date);
// The day tooltip's second line: "2.5h focus".
QString dayTooltipDetail(const DailyFocusPoint &point);
// The indices of the points that carry a date label: every 1, 2 or 4 days from the
// first.
QList<qsizetype> dateLabelIndices(qsizetype pointCount, AnalyticsPeriod period);

// --- Locations ----------------------------------------------------------------------

inline constexpr auto kUnknownPlace = "Unknown";

struct LocationStat
{
    QUuid id;
    QString name;
    double duration = 0; // seconds
    int sessionCount = 0;
};
// Every place with its seconds and sessions, largest first; "Unknown" (sessions with
// no place name) only when it has more than 0 seconds.
QList<LocationStat> locationStats(const QList<FocusSession> &sessions);
// The bar's annotation count: "(3)".
QString sessionCountText(int count);
// The tooltip's line: "1h 5m · 3 sessions", "50m · 1 sessions" (the word is always plural).
QString locationTooltipDetail(const LocationStat &stat);

// --- Categories ---------------------------------------------------------------------

struct CategorySlice
{
    QUuid id;
    AppCategory category = AppCategory::other;
    double duration = 0;   // seconds
    double percentage = 0; // of all slices' seconds, 0 to 100
};
// Seconds per category, largest first: each breakdown's recorded seconds by the
// application rules (as appTotals sorts names), system processes left out; a
// session without a breakdown counts its active time under its primary category.
// A category of 0 seconds keeps its slice; empty when there are no seconds at all.
QList<CategorySlice> categoryTotals(const QList<FocusSession> &sessions);
// "1 categories", "4 categories" (the word is always plural).
QString categoryCountText(qsizetype count);
// The slice of a category, if any.
std::optional<CategorySlice> sliceOf(const QList<CategorySlice> &slices, std::optional<AppCategory> category);

// --- The donut ----------------------------------------------------------------------

inline constexpr double kDonutInnerRatio = 0.55;
inline constexpr double kDonutAngularInset = 1.5;
inline constexpr double kDonutCornerRadius = 3;

struct DonutRing
{
    QPointF centre;
    double outer = 0;
    double inner = 0;
};
// The ring of a chart frame of that size, centred in it.
DonutRing donutRing(const QSizeF &size);
// The point lies on the ring, both circles included.
bool isWithinDonutRing(const QSizeF &size, const QPointF &point);
// Degrees clockwise from the top of the frame's centre to the point, 0 to 360.
double angleFromTop(const QSizeF &size, const QPointF &point);
// The position along the donut, in seconds from the start of the first slice, at
// that angle.
double selectionValue(const QList<CategorySlice> &slices, double angleDegrees);
// The first slice at which the running sum of seconds reaches value; nothing past
// the last.
std::optional<qsizetype> sliceIndexForValue(const QList<CategorySlice> &slices, double value);

// Each slice's start and end, in degrees clockwise from the top, in list order.
struct SliceAngles
{
    double start = 0;
    double end = 0;
};
QList<SliceAngles> sliceAngles(const QList<CategorySlice> &slices);
// A ring sector of the ring around centre, inset by inset points at both straight
// edges and rounded by cornerRadius; empty when the inset leaves nothing.
QPainterPath sectorPath(const DonutRing &ring, const SliceAngles &angles, double inset = kDonutAngularInset,
                        double cornerRadius = kDonutCornerRadius);

// --- Words for screen readers -------------------------------------------------------

// "Coding 50%, 1h 0m; Writing 50%, 1h 0m".
QString sliceListText(const QList<CategorySlice> &slices);
// "Mar 8: 1h 12m; Mar 9: 0m; …".
QString dailyValuesText(const QList<DailyFocusPoint> &points);
// "Code Editor 1h 5m, 42%; …".
QString appBarsText(const QList<AppUsageBar> &bars);
// "Home 1h 5m, 3 sessions; …".
QString locationBarsText(const QList<LocationStat> &stats);

template <typename Key> void sortDurationsDescending(QList<std::pair<Key, double>> &pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
}

} // namespace tamlo
