/*
 * Maps chart values to pixels and back, and picks round tick values. LinearScale does the
 * arithmetic. TimeScale wraps a LinearScale and measures moments as milliseconds after its start.
 * BandScale lays equal bands with paddings across a range. niceTicks and niceDomain share
 * tickStep, which picks a step of 1, 2 or 5 times a power of ten, and usableDomain, which rejects
 * empty, reversed, non-finite or zero-count input.
 */
#include "ui/components/ChartScales.h"

#include <algorithm>
#include <cmath>

namespace tamlo {

double LinearScale::map(double value) const
{
    const double width = domainEnd - domainStart;
    // This check avoids dividing by zero. For example, domain 0 to 10 onto range 200 to 0 maps 2.5
    // to 200 + 0.25 × -200 = 150.
    if (width == 0)
        return (rangeStart + rangeEnd) / 2;
    return rangeStart + (value - domainStart) / width * (rangeEnd - rangeStart);
}

std::optional<double> LinearScale::invert(double position) const
{
    const double span = rangeEnd - rangeStart;
    if (span == 0 || !std::isfinite(position))
        return std::nullopt;
    // The position must lie within the range whichever way the range runs; both ends themselves
    // count as inside.
    if (position < std::min(rangeStart, rangeEnd) || position > std::max(rangeStart, rangeEnd))
        return std::nullopt;
    return domainStart + (position - rangeStart) / span * (domainEnd - domainStart);
}

// The linear domain runs from 0 to the span in milliseconds, so map and invert work on offsets
// from m_start; moments before it map to negative offsets.
TimeScale::TimeScale(QDateTime start, QDateTime end, double rangeStart, double rangeEnd)
    : m_start(std::move(start))
    , m_end(std::move(end))
    , m_linear{0, double(m_start.msecsTo(m_end)), rangeStart, rangeEnd}
{}

double TimeScale::map(const QDateTime &moment) const
{
    return m_linear.map(double(m_start.msecsTo(moment)));
}

std::optional<QDateTime> TimeScale::invert(double position) const
{
    const std::optional<double> offset = m_linear.invert(position);
    if (!offset)
        return std::nullopt;
    // The offset is rounded to the nearest whole millisecond before it is added to the start.
    return m_start.addMSecs(qint64(std::llround(*offset)));
}

double BandScale::step() const
{
    // The range holds this many steps: count bands, less the one inner gap that has no band after
    // it, plus the outer padding at both ends. The floor of 1 keeps a count of 0 from dividing by
    // zero. For example, 5 bands with inner 0.2 and outer 0.1 over 0 to 480 give 5 places, a step
    // of 96 and a bandwidth of 76.8.
    const double places = std::max(1.0, count - paddingInner + 2 * paddingOuter);
    return (rangeEnd - rangeStart) / places;
}

double BandScale::bandwidth() const
{
    return step() * (1 - paddingInner);
}

double BandScale::bandStart(int index) const
{
    // Bands are centred in the range when the paddings leave room over.
    const double used = step() * (count - paddingInner);
    // Half of what the bands and gaps leave over goes before the first band. In the 5-band
    // example, used is 460.8 and the lead is 9.6, which is exactly the outer padding of 0.1 step.
    const double lead = (rangeEnd - rangeStart - used) / 2;
    return rangeStart + lead + index * step();
}

double BandScale::bandCentre(int index) const
{
    return bandStart(index) + bandwidth() / 2;
}

std::optional<int> BandScale::invert(double position) const
{
    if (count <= 0 || step() <= 0 || !std::isfinite(position))
        return std::nullopt;
    // The offset is measured from the first band's start, so a position in the leading padding
    // gives none.
    const double offset = position - bandStart(0);
    if (offset < 0)
        return std::nullopt;
    const int index = int(std::floor(offset / step()));
    // An index past the last band means the trailing padding; an offset beyond the bandwidth
    // within its step means a gap. In the example, 100 gives offset 90.4 at index 0, which is past
    // 76.8, so none; 110 gives index 1.
    if (index >= count || offset - index * step() > bandwidth())
        return std::nullopt;
    return index;
}

namespace {

// The round step for about count ticks over a span: 1, 2 or 5 times a power of ten.
double tickStep(double start, double end, int count)
{
    // error is the raw step over its power of ten, so it lies from 1 to below 10. The √2, √10 and
    // √50 thresholds are the geometric midpoints between 1, 2, 5 and 10. For example, 0 to 3.4
    // with 5 ticks gives raw 0.68 and error 6.8, so the step is 0.5.
    const double raw = (end - start) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double error = raw / power;
    const double factor = error >= std::sqrt(50.0)   ? 10
                          : error >= std::sqrt(10.0) ? 5
                          : error >= std::sqrt(2.0)  ? 2
                                                     : 1;
    return factor * power;
}

bool usableDomain(double start, double end, int count)
{
    return count >= 1 && std::isfinite(start) && std::isfinite(end) && end > start;
}

} // namespace

std::vector<double> niceTicks(double start, double end, int count)
{
    std::vector<double> ticks;
    if (!usableDomain(start, end, count))
        return ticks;
    const double step = tickStep(start, end, count);
    // Whole multiples of the step, so 0.1 + 0.2 never shows as 0.30000000000000004.
    const auto first = std::ceil(start / step - 1e-9);
    const auto last = std::floor(end / step + 1e-9);
    for (double i = first; i <= last; ++i)
        ticks.push_back(i * step);
    return ticks;
}

std::pair<double, double> niceDomain(double start, double end, int count)
{
    if (!usableDomain(start, end, count))
        return {start, end};
    // Widening can change the step once; the second pass settles it.
    for (int pass = 0; pass < 2; ++pass) {
        const double step = tickStep(start, end, count);
        // Flooring the start and ceiling the end only widen the domain. For 0 to 3.4 with 5 ticks
        // the step 0.5 gives 0 to 3.5, and the second pass finds 0.5 again.
        start = std::floor(start / step + 1e-9) * step;
        end = std::ceil(end / step - 1e-9) * step;
    }
    return {start, end};
}

std::vector<QDateTime> fixedStepTicks(const QDateTime &start, qint64 stepSeconds, int count)
{
    std::vector<QDateTime> ticks;
    // A negative count reserves nothing and the loop adds no ticks. addSecs adds elapsed seconds,
    // so steps stay equal across a daylight-saving change.
    ticks.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        ticks.push_back(start.addSecs(i * stepSeconds));
    return ticks;
}

} // namespace tamlo
