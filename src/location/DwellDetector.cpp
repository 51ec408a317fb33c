/*
 * Keeps a time-ordered window of location samples. It turns the window into a stay event when
 * enough samples, spread over a long enough time, lie close to a weighted centre with good mean
 * accuracy and high enough confidence. addSample prunes the window against the clock and re-sorts
 * it. detectDwell runs its checks in a fixed order and remembers the last event it reported, which
 * it uses to suppress duplicates.
 */
#include "location/DwellDetector.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>

namespace tamlo {

DwellDetector::DwellDetector(const Clock &clock)
    : m_clock(clock)
{}

void DwellDetector::addSample(const LocationSample &sample)
{
    const QDateTime now = m_clock.now();
    // A sample exactly at the window's edge stays, and so does one dated in the future.
    std::erase_if(m_samples,
                  [&](const LocationSample &s) { return secondsBetween(s.timestamp, now) > kWindowSeconds; });
    m_samples.push_back(sample);
    // Sorting after every insert keeps the oldest sample first even when samples arrive out of
    // order; the stable sort keeps arrival order for equal times.
    std::stable_sort(m_samples.begin(), m_samples.end(),
                     [](const LocationSample &a, const LocationSample &b) { return a.timestamp < b.timestamp; });
}

LocationCoordinate DwellDetector::weightedCentroid() const
{
    double weightSum = 0;
    double latitudeSum = 0;
    double longitudeSum = 0;
    for (const LocationSample &s : m_samples) {
        // A 4 m sample weighs 0.2 and a 19 m one weighs 0.05, so the sharper fix counts four times
        // as much.
        const double weight = 1.0 / (s.horizontalAccuracy + 1.0);
        weightSum += weight;
        latitudeSum += weight * s.latitude;
        longitudeSum += weight * s.longitude;
    }
    if (weightSum > 0)
        return {latitudeSum / weightSum, longitudeSum / weightSum};

    // Reached only when the weights do not add up to a positive sum; an empty window gives 0, 0.
    double plainLatitude = 0;
    double plainLongitude = 0;
    for (const LocationSample &s : m_samples) {
        plainLatitude += s.latitude;
        plainLongitude += s.longitude;
    }
    const double n = double(std::max<std::size_t>(m_samples.size(), 1));
    return {plainLatitude / n, plainLongitude / n};
}

double DwellDetector::dwellConfidence(int sampleCount, double spanSeconds, double meanAccuracyMeters)
{
    // Each term is capped: beyond 20 samples, beyond 600 s, and at an accuracy of 30 m or worse,
    // that term adds nothing more. For example, 10 samples over 450 s at 15 m give 0.15 + 0.3 +
    // 0.15 = 0.6.
    const double count = double(sampleCount) / 20.0;
    const double duration = spanSeconds / 600.0;
    const double accuracy = 1.0 - meanAccuracyMeters / 30.0;
    const double countTerm = count < 1.0 ? 0.3 * count : 0.3;
    const double durationTerm = duration < 1.0 ? 0.4 * duration : 0.4;
    const double accuracyTerm = accuracy >= 0 ? 0.3 * accuracy : 0.0;
    return countTerm + durationTerm + accuracyTerm;
}

std::optional<DwellEvent> DwellDetector::detectDwell()
{
    if (m_samples.size() < std::size_t(kMinimumSampleCount))
        return std::nullopt;

    const QDateTime now = m_clock.now();
    // The span runs from the oldest sample to now, not to the newest sample.
    const double span = secondsBetween(m_samples.front().timestamp, now);
    if (span < kMinimumDwellSeconds)
        return std::nullopt;

    const LocationCoordinate center = weightedCentroid();
    for (const LocationSample &s : m_samples) {
        if (distanceMeters(s.coordinate(), center) > kMaximumRadiusMeters)
            return std::nullopt;
    }

    double accuracySum = 0;
    for (const LocationSample &s : m_samples)
        accuracySum += s.horizontalAccuracy;
    const double n = double(m_samples.size());
    const double meanAccuracy = accuracySum / n;
    if (meanAccuracy > kMaximumMeanAccuracyMeters)
        return std::nullopt;

    const double confidence = dwellConfidence(int(m_samples.size()), span, meanAccuracy);
    // Passing the earlier checks is not enough: 3 samples over 300 s at 30 m score 0.045 + 0.2 + 0
    // = 0.245, below the minimum.
    if (confidence < kMinimumConfidence)
        return std::nullopt;

    const DwellEvent event{
        .centerLatitude = center.latitude,
        .centerLongitude = center.longitude,
        .startTimestamp = m_samples.front().timestamp,
        .endTimestamp = now,
        .dwellConfidence = confidence,
    };

    // A suppressed event does not replace the last one, so the 60 s are counted from the last
    // event that was reported.
    if (m_lastDwellEvent && secondsBetween(m_lastDwellEvent->endTimestamp, now) < kDuplicateSeconds &&
        distanceMeters(m_lastDwellEvent->center(), center) < kDuplicateMeters) {
        return std::nullopt;
    }

    TAMLO_DEBUG(QStringLiteral("Dwell detected: %1 samples over %2 s, confidence %3")
                    .arg(m_samples.size())
                    .arg(span, 0, 'f', 0)
                    .arg(confidence, 0, 'f', 3));
    m_lastDwellEvent = event;
    return event;
}

} // namespace tamlo
