#pragma once

#include "location/DwellDetectorInterface.h"

#include <vector>

namespace tamlo {

class Clock;

// Decides from the samples of the last ten minutes whether the computer stays in one
// spot, and reports each stay once (a stay seen again within a minute and 25 m is not
// reported twice). Main thread only.
class DwellDetector final : public DwellDetectorInterface
{
public:
    // Samples older than this leave the window when the next one is added.
    static constexpr double kWindowSeconds = 600;
    // The stay must have lasted this long, counted from the oldest sample.
    static constexpr double kMinimumDwellSeconds = 300;
    static constexpr int kMinimumSampleCount = 3;
    // Every sample must lie this close to the centre.
    static constexpr double kMaximumRadiusMeters = 50;
    static constexpr double kMaximumMeanAccuracyMeters = 30;
    static constexpr double kMinimumConfidence = 0.5;
    // An event this soon after the last one and this close to it is the same stay.
    static constexpr double kDuplicateSeconds = 60;
    static constexpr double kDuplicateMeters = 25;

    explicit DwellDetector(const Clock &clock);

    void addSample(const LocationSample &sample) override;
    std::optional<DwellEvent> detectDwell() override;

    // How sure a window of sampleCount samples over spanSeconds with the given mean
    // accuracy is a stay: count, duration and accuracy terms, 0 to 1.
    static double dwellConfidence(int sampleCount, double spanSeconds, double meanAccuracyMeters);

    // The centre of the window, each sample weighted by 1 / (accuracy + 1).
    LocationCoordinate weightedCentroid() const;

    const std::vector<LocationSample> &samples() const { return m_samples; }
    const std::optional<DwellEvent> &lastDwellEvent() const { return m_lastDwellEvent; }

private:
    const Clock &m_clock;
    std::vector<LocationSample> m_samples; // oldest first
    std::optional<DwellEvent> m_lastDwellEvent;
};

} // namespace tamlo
