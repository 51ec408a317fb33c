/*
 * Pure rules that turn focus sessions into the analytics page's figures and words. They cover the
 * period helpers, duration and axis texts, the metric strip, top apps, daily trend points and
 * their summary, places, category slices, donut geometry, and lists for screen readers. Totals
 * gather in first-seen order in OrderedTotals and are then sorted by duration, largest first.
 * Durations are seconds everywhere except the trend points and axis, which are hours. Donut angles
 * are degrees running clockwise from the top, and sectorPath converts them to the painter's
 * convention.
 */
#include "ui/mainwindow/analytics/AnalyticsRules.h"

#include "engine/TextFormatting.h"
#include "platform/Uuid.h"
#include "tracking/AppTracker.h"
#include "tracking/DomainCategories.h"
#include "ui/components/ChartScales.h"
#include "ui/components/SpokenText.h"
#include "ui/components/StatStrip.h"
#include "ui/components/Theme.h"
#include "ui/shared/SessionCardRules.h"

#include <QLineF>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace tamlo {

namespace {

constexpr double kSecondsPerHour = 3600;

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Totals per key in the order the keys were first seen.
template <typename Key> class OrderedTotals
{
public:
    // A new key is entered at zero, so callers can add to it straight away. The returned reference
    // is good only until the next new key, because appending can move the list's storage.
    double &operator[](const Key &key)
    {
        auto it = m_index.constFind(key);
        if (it == m_index.cend()) {
            it = m_index.insert(key, m_pairs.size());
            m_pairs.append({key, 0.0});
        }
        return m_pairs[*it].second;
    }
    const QList<std::pair<Key, double>> &pairs() const { return m_pairs; }

private:
    QHash<Key, qsizetype> m_index;
    QList<std::pair<Key, double>> m_pairs;
};

// The page sorts an application name by the application rules, a name with a full
// stop being looked up as its own bundle identifier too (a site's domain is sorted
// as a name here, not by the site tables); where they say other, by the category the
// session knows the application had in front.
AppCategory analyticsCategory(const FocusSession &session, const QString &name)
{
    // A name containing a full stop is also passed as a bundle identifier; any other name is
    // passed without one.
    const AppCategory byName =
        AppTracker::categorize(name, name.contains(QLatin1Char('.')) ? std::optional(name) : std::nullopt);
    return categoryOrInFront(byName, session.categoryInFront(name));
}

template <typename Item, typename Describe> QString joined(const QList<Item> &items, Describe describe)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const Item &item : items)
        parts << describe(item);
    return parts.join(QStringLiteral("; "));
}

} // namespace

// --- Periods ------------------------------------------------------------------------

std::optional<AnalyticsPeriod> analyticsPeriodFromRawValue(int raw)
{
    // A raw value that matches no period gives nothing.
    for (AnalyticsPeriod period : kAllAnalyticsPeriods) {
        if (rawValue(period) == raw)
            return period;
    }
    return std::nullopt;
}

QString pickerLabel(AnalyticsPeriod period)
{
    // A raw value of 14, for example, reads "14d".
    return QStringLiteral("%1d").arg(rawValue(period));
}

QString spokenPickerLabel(AnalyticsPeriod period)
{
    return spokenDays(rawValue(period));
}

int firstDayOffset(AnalyticsPeriod period)
{
    // The window ends today and includes it; for a raw value of 7 this is -6, so days -6 through 0
    // give seven points.
    return 1 - rawValue(period);
}

int dateLabelStride(AnalyticsPeriod period)
{
    switch (period) {
    case AnalyticsPeriod::sevenDays:
        return 1;
    case AnalyticsPeriod::fourteenDays:
        return 2;
    case AnalyticsPeriod::thirtyDays:
        return 4;
    }
    // Reached only by a value outside the enumeration.
    return 1;
}

// --- Texts --------------------------------------------------------------------------

QString durationText(double hours)
{
    // To the second first: hours summed from seconds (50 minutes as 0.8333… hours)
    // read as the minutes they were, not one less.
    return formatDuration(std::isfinite(hours) ? std::round(hours * kSecondsPerHour) : 0.0);
}

QString trendHoursText(double hours)
{
    return formatFigure("%.1fh", hours);
}

QString spokenDurationText(double hours)
{
    // Rounded to whole seconds like durationText; a non-finite value is read as zero.
    return spokenHoursAndMinutes(std::isfinite(hours) ? std::round(hours * kSecondsPerHour) : 0.0);
}

namespace {

// "2.5 hours", "1.0 hours": the trend's tenths, as they are drawn.
QString spokenTrendHours(double hours)
{
    return formatFigure("%.1f hours", hours);
}

} // namespace

std::optional<QString> hoursAxisLabel(double hours)
{
    // NaN gives no label, while an infinite value falls through to 0 minutes and reads "0".
    if (std::isnan(hours))
        return std::nullopt;
    // Example: 1.5 hours is 90 minutes and reads "1h 30m"; 0.25 reads "15m"; 2 reads "2h".
    const qint64 minutes = std::isfinite(hours) ? std::llround(hours * 60) : 0;
    // A mark computed a hair below zero reads 0, not -0.
    if (minutes <= 0)
        return QStringLiteral("0");
    if (minutes < 60)
        return QStringLiteral("%1m").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("%1h").arg(minutes / 60);
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

// Picks the smallest step that covers the maximum in at most four marks. Example: 2.5 hours is 150
// minutes; a step of 30 needs 5 marks, a step of 60 needs 3, so ticks run 0, 1, 2, 3 and the axis
// ends at 3 h. A non-positive or non-finite maximum is treated as 60 minutes, giving 15-minute
// steps up to 1 h.
HoursAxis hoursAxis(double maxHours)
{
    constexpr int kMarks = 4; // besides 0
    constexpr std::array<qint64, 14> kStepMinutes{1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360, 480, 720};
    const double maxMinutes = std::isfinite(maxHours) && maxHours > 0 ? maxHours * 60 : 60;
    qint64 step = 0;
    for (const qint64 candidate : kStepMinutes) {
        // The small epsilon keeps an exact fit, such as 240 minutes in steps of 60, from rounding
        // up to an extra mark through floating-point error.
        if (std::ceil(maxMinutes / double(candidate) - 1e-9) <= kMarks) {
            step = candidate;
            break;
        }
    }
    if (step == 0) // beyond two days: whole days
        step = qint64(std::ceil(maxMinutes / kMarks / 1440.0)) * 1440;
    // At least one step, so the axis never ends at zero.
    const auto count = qint64(std::max(1.0, std::ceil(maxMinutes / double(step) - 1e-9)));
    HoursAxis axis;
    axis.end = double(count * step) / 60.0;
    for (qint64 i = 0; i <= count; ++i)
        axis.ticks.push_back(double(i * step) / 60.0);
    return axis;
}

QString monthDayText(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("MMM d"));
}

QString weekdayMonthDayText(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("ddd, MMM d"));
}

// --- Sorting ------------------------------------------------------------------------

void sortAppDurationsDescending(QList<std::pair<QString, double>> &pairs)
{
    sortDurationsDescending(pairs);
}

void sortCategoryDurationsDescending(QList<std::pair<AppCategory, double>> &pairs)
{
    sortDurationsDescending(pairs);
}

// --- Metric strip -------------------------------------------------------------------

AnalyticsMetrics analyticsMetrics(const QList<FocusSession> &sessions)
{
    AnalyticsMetrics metrics;
    for (const FocusSession &session : sessions) {
        metrics.total += session.activeDuration;
        // Deep time is the active time after the session reached deep focus, floored at zero; a
        // session without that moment adds none.
        if (session.timeToDeep1)
            metrics.deep += std::max(0.0, session.activeDuration - *session.timeToDeep1);
    }
    metrics.count = int(sessions.size());
    // The share and the average stay at zero when there is no time or there are no sessions.
    if (metrics.total > 0)
        metrics.deepShare = metrics.deep / metrics.total * 100;
    if (metrics.count > 0)
        metrics.average = metrics.total / metrics.count;
    return metrics;
}

QList<StatStripItem> metricStrip(const QList<FocusSession> &sessions)
{
    const AnalyticsMetrics m = analyticsMetrics(sessions);
    return {
        StatStripItem(QStringLiteral("clock.fill"), Theme::teal(), formatDuration(m.total),
                      QStringLiteral("Total Focus")),
        StatStripItem(QStringLiteral("flame.fill"), SystemColors::orange(), formatPercent(m.deepShare),
                      QStringLiteral("Deep Work")),
        StatStripItem(QStringLiteral("number"), Theme::accent(), QString::number(m.count), QStringLiteral("Sessions")),
        StatStripItem(QStringLiteral("timer"), Theme::positive(), formatDuration(m.average),
                      QStringLiteral("Avg Session")),
    };
}

// --- Top apps -----------------------------------------------------------------------

QList<AppUsageBar> appTotals(const QList<FocusSession> &sessions)
{
    OrderedTotals<QString> totals;
    // A name keeps the category of its first entry, unless that was other and a later
    // session knows the category its application had in front.
    QHash<QString, AppCategory> categories;
    for (const FocusSession &session : sessions) {
        // A session without a breakdown adds nothing here, unlike in categoryTotals.
        if (!session.appUsageBreakdown)
            continue;
        for (auto it = session.appUsageBreakdown->cbegin(); it != session.appUsageBreakdown->cend(); ++it) {
            if (isSystemProcess(it.key()))
                continue;
            totals[it.key()] += it.value();
            auto category = categories.find(it.key());
            if (category == categories.end())
                categories.insert(it.key(), analyticsCategory(session, it.key()));
            else if (*category == AppCategory::other)
                *category = analyticsCategory(session, it.key());
        }
    }
    QList<std::pair<QString, double>> pairs = totals.pairs();
    sortAppDurationsDescending(pairs);
    QList<AppUsageBar> bars;
    // Only the ten largest are kept; every kept name has a category entry, because each total was
    // recorded together with one.
    for (const auto &[name, seconds] : pairs.first(std::min<qsizetype>(pairs.size(), 10)))
        bars.append(AppUsageBar{newUuid(), name, categories.value(name), seconds});
    return bars;
}

QString appTooltipDetail(const AppUsageBar &bar, double total)
{
    // A share of the total passed in; a zero total reads 0%.
    const double share = total > 0 ? bar.duration / total * 100 : 0;
    return formatDuration(bar.duration) + QStringLiteral(" · ") + rawValue(bar.category) + QStringLiteral(" · ") +
           formatPercent(share);
}

// --- Daily trend --------------------------------------------------------------------

QList<DailyFocusPoint> dailyFocusPoints(const QList<FocusSession> &sessions, AnalyticsPeriod period,
                                        const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    // An invalid clock date yields no points.
    if (!today.isValid())
        return {};
    QHash<QDate, double> secondsPerDay;
    for (const FocusSession &session : sessions)
        secondsPerDay[session.startTime.toLocalTime().date()] += session.activeDuration;

    QList<DailyFocusPoint> points;
    // One point per day from the first day through today; days without sessions get 0 hours, and
    // each date is the start of its local day in UTC.
    for (QDate day = today.addDays(firstDayOffset(period)); day.isValid() && day <= today; day = day.addDays(1))
        points.append(DailyFocusPoint{newUuid(), day.startOfDay().toUTC(), secondsPerDay.value(day) / kSecondsPerHour});
    return points;
}

TrendSummary trendSummary(const QList<DailyFocusPoint> &points)
{
    TrendSummary summary;
    for (const DailyFocusPoint &point : points) {
        summary.total += point.hours;
        // The comparison is strict, so the earliest of equal days stays best; when every day is
        // zero, the first day is best.
        if (!summary.best || point.hours > summary.best->hours)
            summary.best = point;
    }
    if (!points.isEmpty())
        summary.average = summary.total / double(points.size());
    return summary;
}

QString bestDayText(const DailyFocusPoint &best)
{
    return trendHoursText(best.hours) + QStringLiteral(" — ") + monthDayText(best.date.toLocalTime().date());
}

QStringList trendSummaryValues(const TrendSummary &summary)
{
    return {trendHoursText(summary.total), trendHoursText(summary.average),
            summary.best ? bestDayText(*summary.best) : QString()};
}

QString spokenTrendSummary(const TrendSummary &summary)
{
    QString text = QStringLiteral("Total ") + spokenTrendHours(summary.total) + QStringLiteral("; Daily avg ") +
                   spokenTrendHours(summary.average);
    if (summary.best)
        text += QStringLiteral("; Best day ") + spokenTrendHours(summary.best->hours) + QStringLiteral(", ") +
                monthDayText(summary.best->date.toLocalTime().date());
    return text;
}

std::optional<DailyFocusPoint> pointOnDay(const QList<DailyFocusPoint> &points, const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    for (const DailyFocusPoint &point : points) {
        // Matched by local calendar day, so any moment within the day finds its point.
        if (point.date.toLocalTime().date() == day)
            return point;
    }
    return std::nullopt;
}

QString dayTooltipDetail(const DailyFocusPoint &point)
{
    return trendHoursText(point.hours) + QStringLiteral(" focus");
}

QList<qsizetype> dateLabelIndices(qsizetype pointCount, AnalyticsPeriod period)
{
    QList<qsizetype> indices;
    // Example: 30 points with a stride of 4 label indices 0, 4, 8, … 28, eight labels in all.
    for (qsizetype i = 0; i < pointCount; i += dateLabelStride(period))
        indices.append(i);
    return indices;
}

// --- Locations ----------------------------------------------------------------------

QList<LocationStat> locationStats(const QList<FocusSession> &sessions)
{
    OrderedTotals<QString> seconds;
    QHash<QString, int> counts;
    for (const FocusSession &session : sessions) {
        // The final place name comes first, then the session's location, and only then the
        // unknown-place name.
        const QString name =
            session.finalPlaceName.value_or(session.location.value_or(QString::fromLatin1(kUnknownPlace)));
        seconds[name] += session.activeDuration;
        ++counts[name];
    }
    QList<std::pair<QString, double>> pairs = seconds.pairs();
    // The unknown place is dropped only when its time is not positive; named places with zero time
    // stay listed.
    pairs.removeIf([](const auto &pair) { return pair.first == QLatin1String(kUnknownPlace) && pair.second <= 0; });
    sortDurationsDescending(pairs);
    QList<LocationStat> stats;
    for (const auto &[name, total] : pairs)
        stats.append(LocationStat{newUuid(), name, total, counts.value(name)});
    return stats;
}

QString sessionCountText(int count)
{
    return QStringLiteral("(%1)").arg(count);
}

QString locationTooltipDetail(const LocationStat &stat)
{
    return formatDuration(stat.duration) + QStringLiteral(" · ") + QString::number(stat.sessionCount) +
           QStringLiteral(" sessions");
}

// --- Categories ---------------------------------------------------------------------

QList<CategorySlice> categoryTotals(const QList<FocusSession> &sessions)
{
    OrderedTotals<AppCategory> totals;
    for (const FocusSession &session : sessions) {
        // A breakdown, even an empty one or one of system processes alone, speaks for
        // the session; only a session without one counts under its primary category.
        if (session.appUsageBreakdown) {
            for (auto it = session.appUsageBreakdown->cbegin(); it != session.appUsageBreakdown->cend(); ++it) {
                if (!isSystemProcess(it.key()))
                    totals[analyticsCategory(session, it.key())] += it.value();
            }
        } else if (session.primaryCategory) {
            totals[*session.primaryCategory] += session.activeDuration;
        }
    }
    double total = 0;
    for (const auto &pair : totals.pairs())
        total += pair.second;
    // Also catches a NaN total; with nothing positive the donut gets no slices.
    if (!(total > 0))
        return {};
    QList<std::pair<AppCategory, double>> pairs = totals.pairs();
    sortCategoryDurationsDescending(pairs);
    QList<CategorySlice> slices;
    for (const auto &[category, seconds] : pairs)
        slices.append(CategorySlice{newUuid(), category, seconds, seconds / total * 100});
    return slices;
}

QString categoryCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" categories");
}

std::optional<CategorySlice> sliceOf(const QList<CategorySlice> &slices, std::optional<AppCategory> category)
{
    if (!category)
        return std::nullopt;
    for (const CategorySlice &slice : slices) {
        if (slice.category == *category)
            return slice;
    }
    return std::nullopt;
}

// --- The donut ----------------------------------------------------------------------

DonutRing donutRing(const QSizeF &size)
{
    // The ring fills the smaller side and sits centred; a zero size gives zero radii.
    const double outer = std::min(size.width(), size.height()) / 2;
    return DonutRing{QPointF(size.width() / 2, size.height() / 2), outer, kDonutInnerRatio * outer};
}

bool isWithinDonutRing(const QSizeF &size, const QPointF &point)
{
    const DonutRing ring = donutRing(size);
    const double d = QLineF(ring.centre, point).length();
    // A point on either circle counts; 0.55 of a radius is not exact in binary.
    constexpr double kOnCircle = 1e-9;
    return ring.inner - kOnCircle <= d && d <= ring.outer + kOnCircle;
}

double angleFromTop(const QSizeF &size, const QPointF &point)
{
    const QPointF v = point - donutRing(size).centre;
    // atan2(x, -y) with screen y pointing down puts 0° at the top and runs clockwise. A point to
    // the right gives 90°, below gives 180°, and to the left gives -90°, which becomes 270°.
    const double angle = degrees(std::atan2(v.x(), -v.y()));
    return angle < 0 ? angle + 360 : angle;
}

double selectionValue(const QList<CategorySlice> &slices, double angleDegrees)
{
    double total = 0;
    for (const CategorySlice &slice : slices)
        total += slice.duration;
    // Turns the angle into seconds along the ring, the same measure sliceIndexForValue walks; with
    // no slices this is zero.
    return angleDegrees / 360.0 * total;
}

std::optional<qsizetype> sliceIndexForValue(const QList<CategorySlice> &slices, double value)
{
    double sum = 0;
    for (qsizetype i = 0; i < slices.size(); ++i) {
        sum += slices[i].duration;
        // Returns the first slice whose running end reaches the value; a value beyond the running
        // sum gives nothing.
        if (sum >= value)
            return i;
    }
    return std::nullopt;
}

QList<SliceAngles> sliceAngles(const QList<CategorySlice> &slices)
{
    double total = 0;
    for (const CategorySlice &slice : slices)
        total += slice.duration;
    QList<SliceAngles> angles;
    double sum = 0;
    for (const CategorySlice &slice : slices) {
        // Each slice spans from the running sum before it to the one after it, as degrees of the
        // whole; a zero total gives 0–0 for every slice.
        const double start = total > 0 ? sum / total * 360 : 0;
        sum += slice.duration;
        angles.append(SliceAngles{start, total > 0 ? sum / total * 360 : 0});
    }
    return angles;
}

QPainterPath sectorPath(const DonutRing &ring, const SliceAngles &angles, double inset, double cornerRadius)
{
    const double R = ring.outer;
    const double r = ring.inner;
    // Zero or negative radii, or a span that is not positive, give an empty path.
    if (!(R > 0) || !(r > 0) || !(angles.end > angles.start))
        return {};
    // The straight edges run parallel to the radius, inset points inside the sector,
    // so neighbours keep an even gap; on a circle of radius x that is this many degrees.
    const auto insetAt = [inset](double x) { return degrees(std::asin(std::min(1.0, inset / x))); };
    const double o0 = angles.start + insetAt(R);
    const double o1 = angles.end - insetAt(R);
    // A slice too thin for the inset at the outer radius is not drawn.
    if (!(o1 > o0))
        return {};
    double i0 = angles.start + insetAt(r);
    double i1 = angles.end - insetAt(r);
    // When the inner inset swallows the span, both inner corners meet at the slice's middle angle.
    if (i1 < i0)
        i0 = i1 = (angles.start + angles.end) / 2;

    const QPointF c = ring.centre;
    const auto at = [c](double angle, double radius) {
        // Sine for x and negated cosine for y match the clockwise-from-top angles on a screen
        // whose y grows downward.
        return c + QPointF(radius * std::sin(radians(angle)), -radius * std::cos(radians(angle)));
    };
    const QPointF a = at(o0, R);
    const QPointF b = at(o1, R);
    const QPointF cc = at(i1, r);
    const QPointF d = at(i0, r);
    const double edge = QLineF(a, d).length();
    if (!(edge > 0))
        return {};
    const QPointF u0 = (d - a) / edge;
    const QPointF u1 = (cc - b) / QLineF(b, cc).length();
    // Each corner is held to half its arc's length and half the straight edge, so the two corners
    // on one side can never overlap.
    const double outerCorner = std::min({cornerRadius, R * radians(o1 - o0) / 2, edge / 2});
    const double innerCorner = std::min({cornerRadius, r * radians(i1 - i0) / 2, edge / 2});
    // Converts the corner's length along the circle into degrees of that circle.
    const double dO = degrees(outerCorner / R);
    const double dI = degrees(innerCorner / r);
    const QRectF outerRect(c.x() - R, c.y() - R, 2 * R, 2 * R);
    const QRectF innerRect(c.x() - r, c.y() - r, 2 * r, 2 * r);

    // Angles here run clockwise from the top; the painter's run counter-clockwise
    // from three o'clock.
    QPainterPath path;
    path.moveTo(a + u0 * outerCorner);
    path.quadTo(a, at(o0 + dO, R));
    // The painter measures counter-clockwise from three o'clock, so a clockwise angle θ is 90 − θ
    // there, and the negative sweep runs clockwise.
    path.arcTo(outerRect, 90 - (o0 + dO), -((o1 - dO) - (o0 + dO)));
    path.quadTo(b, b + u1 * outerCorner);
    path.lineTo(cc - u1 * innerCorner);
    path.quadTo(cc, at(i1 - dI, r));
    // The inner arc runs back counter-clockwise, which is a positive sweep, so the outline closes
    // on itself.
    path.arcTo(innerRect, 90 - (i1 - dI), (i1 - dI) - (i0 + dI));
    path.quadTo(d, d - u0 * innerCorner);
    path.closeSubpath();
    return path;
}

// --- Words for screen readers -------------------------------------------------------

QString sliceListText(const QList<CategorySlice> &slices)
{
    // Items are joined with "; ".
    return joined(slices, [](const CategorySlice &slice) -> QString {
        return rawValue(slice.category) + QLatin1Char(' ') + formatPercent(slice.percentage) + QStringLiteral(", ") +
               spokenMinutes(slice.duration);
    });
}

QString dailyValuesText(const QList<DailyFocusPoint> &points)
{
    return joined(points, [](const DailyFocusPoint &point) -> QString {
        return monthDayText(point.date.toLocalTime().date()) + QStringLiteral(": ") + spokenDurationText(point.hours);
    });
}

QString appBarsText(const QList<AppUsageBar> &bars)
{
    double total = 0;
    for (const AppUsageBar &bar : bars)
        total += bar.duration;
    // Shares are of the listed bars' sum, so they add up to 100% across the list.
    return joined(bars, [total](const AppUsageBar &bar) -> QString {
        return bar.appName + QLatin1Char(' ') + spokenMinutes(bar.duration) + QStringLiteral(", ") +
               formatPercent(total > 0 ? bar.duration / total * 100 : 0);
    });
}

QString locationBarsText(const QList<LocationStat> &stats)
{
    return joined(stats, [](const LocationStat &stat) -> QString {
        return stat.name + QLatin1Char(' ') + spokenMinutes(stat.duration) + QStringLiteral(", ") +
               countText(stat.sessionCount, QStringLiteral("session"), QStringLiteral("sessions"));
    });
}

} // namespace tamlo
