#pragma once

#include "engine/FocusSession.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tamlo {

// The Insights page's progress section: focused time of this calendar week against
// the last one, and of this month against the last. Plain functions, computed afresh
// from the session history at each drawing.

// Two periods' summed active seconds.
struct PeriodComparison
{
    double previousTotal = 0;
    double currentTotal = 0;

    friend bool operator==(const PeriodComparison &, const PeriodComparison &) = default;
};

struct ProgressData
{
    bool hasData = false;
    std::optional<PeriodComparison> week;  // both weeks hold a session
    std::optional<PeriodComparison> month; // both months hold a session

    friend bool operator==(const ProgressData &, const ProgressData &) = default;
};

// The periods are half open, [start, end): this week [W0, now), last week [W0 - 1
// week, W0), this month [M0, now), last month [M0 - 1 month, M0); weeks start on the
// locale's first weekday, at local midnight. A session counts where it started. A
// period start that cannot be formed gives no data.
ProgressData progressData(const QList<FocusSession> &history, const QDateTime &now);

// (current - previous) / previous * 100; 0 without a previous total.
double changePercent(const PeriodComparison &comparison);
// Strictly more than before; equal totals read as a decrease (with +0%).
bool isIncrease(const PeriodComparison &comparison);
// The change as "%+.0f%%": "+50%", "-67%", "+0%".
QString changeText(const PeriodComparison &comparison);

// The bars' fractions of the larger total (both 0 when it is 0).
struct BarFractions
{
    double before = 0;
    double after = 0;

    friend bool operator==(const BarFractions &, const BarFractions &) = default;
};
BarFractions barFractions(const PeriodComparison &comparison);

// A tiny or zero total still shows a sliver of this width.
inline constexpr double kMinimumBarWidth = 4;
// The filled part of a bar of the given width.
double filledBarWidth(double width, double fraction);

} // namespace tamlo
