/*
 * Computes the progress section's figures from the session history. progressData sets the local
 * week and month boundaries from now, sums each period's active seconds through compare and total,
 * and reports a comparison only when both periods hold a session. The other functions turn one
 * comparison into its per cent change, its direction, its text and the bars' fractions and widths.
 * They work on the two totals alone and keep no state between calls.
 */
#include "ui/popover/InsightsProgress.h"

#include "engine/TextFormatting.h"
#include "platform/CalendarWeek.h"

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

// A period [start, end): its summed active time, and whether any session started in it.
struct PeriodTotal
{
    double seconds = 0;
    bool hasSession = false;
};

// Scans the whole history on each call, so the sessions need not be sorted. A session counts by
// its start time only, so one that began before start is left out even if it ran into the period.
PeriodTotal total(const QList<FocusSession> &history, const QDateTime &start, const QDateTime &end)
{
    PeriodTotal period;
    for (const FocusSession &session : history) {
        if (session.startTime < start || session.startTime >= end)
            continue;
        // This is set before the duration check, so a session with a zero or damaged duration
        // still marks the period as having a session, which gives a comparison with 0 seconds.
        period.hasSession = true;
        // A damaged record's negative or endless duration adds nothing.
        if (std::isfinite(session.activeDuration) && session.activeDuration > 0)
            period.seconds += session.activeDuration;
    }
    return period;
}

std::optional<PeriodComparison> compare(const QList<FocusSession> &history, const QDateTime &previousStart,
                                        const QDateTime &currentStart, const QDateTime &now)
{
    // The previous period ends exactly where the current one starts, so a session starting at
    // currentStart counts only in the current period.
    const PeriodTotal previous = total(history, previousStart, currentStart);
    const PeriodTotal current = total(history, currentStart, now);
    // A period without a session gives no comparison. Last week empty and this week 3600 s gives
    // nullopt rather than an endless change.
    if (!previous.hasSession || !current.hasSession)
        return std::nullopt;
    return PeriodComparison{previous.seconds, current.seconds};
}

} // namespace

ProgressData progressData(const QList<FocusSession> &history, const QDateTime &now)
{
    // The boundaries are taken in local time: a now given in UTC is converted first, so the day
    // follows the user's clock.
    const QDate today = now.toLocalTime().date();
    const QDate weekStart = startOfLocaleWeek(today);
    const QDate monthStart(today.year(), today.month(), 1);
    const QDateTime w0 = weekStart.startOfDay();
    const QDateTime w1 = weekStart.addDays(-7).startOfDay();
    const QDateTime m0 = monthStart.startOfDay();
    // Day 1 stays day 1, so m1 is the first of last month; in January it goes back to December of
    // the year before.
    const QDateTime m1 = monthStart.addMonths(-1).startOfDay();
    // One invalid boundary returns the default ProgressData, with hasData false and neither
    // comparison.
    if (!w0.isValid() || !w1.isValid() || !m0.isValid() || !m1.isValid())
        return {};

    ProgressData data;
    data.week = compare(history, w1, w0, now);
    data.month = compare(history, m1, m0, now);
    data.hasData = data.week || data.month;
    return data;
}

double changePercent(const PeriodComparison &comparison)
{
    if (comparison.previousTotal <= 0)
        return 0;
    // Previous 3600 and current 5400 gives (5400 - 3600) / 3600 * 100 = 50; current 1200 gives
    // about -66.7.
    return (comparison.currentTotal - comparison.previousTotal) / comparison.previousTotal * 100;
}

bool isIncrease(const PeriodComparison &comparison)
{
    return comparison.currentTotal - comparison.previousTotal > 0;
}

QString changeText(const PeriodComparison &comparison)
{
    return formatSignedPercent(changePercent(comparison));
}

BarFractions barFractions(const PeriodComparison &comparison)
{
    // Both bars are scaled to the larger total, so that one fills its track: previous 3600 and
    // current 1800 give before 1.0 and after 0.5.
    const double larger = std::max(comparison.previousTotal, comparison.currentTotal);
    if (larger <= 0)
        return {};
    return {comparison.previousTotal / larger, comparison.currentTotal / larger};
}

double filledBarWidth(double width, double fraction)
{
    // The floor also applies at fraction 0: width 200 and fraction 0.01 gives 2, raised to 4.
    return std::max(kMinimumBarWidth, width * fraction);
}

} // namespace tamlo
