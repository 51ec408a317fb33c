#pragma once

#include <QDateTime>

#include <optional>
#include <vector>

namespace tamlo {

// The scales of our charts: a value axis maps a domain onto a span of pixels and
// back. Inverting a position outside the span yields no value, so a pointer over
// an axis label leaves a chart's hover state as it was.

// Numbers onto pixels, linearly. The range may run backwards (a y axis whose
// values grow upwards runs from the bottom pixel to the top one).
struct LinearScale
{
    double domainStart = 0;
    double domainEnd = 1;
    double rangeStart = 0;
    double rangeEnd = 1;

    // A value's position; values outside the domain extrapolate. A domain of no
    // width puts everything at the middle of the range.
    double map(double value) const;
    // The value at a position, or none outside the range (or for a range of no width).
    std::optional<double> invert(double position) const;
};

// Moments onto pixels, linearly in milliseconds (a day with a daylight-saving
// change is 23 or 25 hours wide, not 24).
class TimeScale
{
public:
    TimeScale(QDateTime start, QDateTime end, double rangeStart, double rangeEnd);

    const QDateTime &start() const { return m_start; }
    const QDateTime &end() const { return m_end; }

    double map(const QDateTime &moment) const;
    // The moment at a position (to the millisecond), or none outside the range.
    std::optional<QDateTime> invert(double position) const;

private:
    QDateTime m_start;
    QDateTime m_end;
    LinearScale m_linear;
};

// Categories onto equal bands of a span, with gaps between them (bar charts).
// Paddings are fractions of a step: inner between bands, outer before the first
// and after the last.
struct BandScale
{
    int count = 0;
    double rangeStart = 0;
    double rangeEnd = 1;
    double paddingInner = 0.2;
    double paddingOuter = 0.1;

    // Distance from one band's start to the next one's.
    double step() const;
    double bandwidth() const;
    double bandStart(int index) const;
    double bandCentre(int index) const;
    // The band under a position, or none in the gaps and outside.
    std::optional<int> invert(double position) const;
};

// About count evenly spaced round values (steps of 1, 2 or 5 times a power of ten)
// within start to end, both included when round. Empty for an empty or reversed
// domain or a count below 1.
std::vector<double> niceTicks(double start, double end, int count);

// The domain widened outward to the round step niceTicks would use, so an axis
// ends on a labelled value (0 to 3.4 with 5 ticks becomes 0 to 3.5).
std::pair<double, double> niceDomain(double start, double end, int count);

// count moments, step seconds apart from start (fixed steps of elapsed time).
std::vector<QDateTime> fixedStepTicks(const QDateTime &start, qint64 stepSeconds, int count);

} // namespace tamlo
