#pragma once

#include "location/CategorizedPlace.h"
#include "location/DwellEvent.h"
#include "location/LocationCategorizationManagerInterface.h"
#include "location/LocationSample.h"

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class Clock;
class DwellDetectorInterface;
class GooglePlacesClientInterface;
class LocationCacheStoreInterface;
class LocationCaptureServiceInterface;
class Locations;
class PlaceCategorizerInterface;
class ReverseGeocoder;
class UserPlaceOverrideStoreInterface;

// Turns location samples into the kind of place the computer is at and publishes it as
// a category, a confidence and a place name.
//
// A place is categorized when nothing is known yet (from a single sample) or when a
// dwell event names a new cluster. Its cluster key is resolved in a fixed order: the
// person's override, the day's cache, the nearby-place search judged by the categorizer
// (used at confidence 0.3 or more), the reverse geocoder judged by the same categorizer,
// and last the fallback {other, 0.1}. A fresh result is stored in the cache before it is
// published; a fallback that came from a failed geocoding is published but not cached,
// so the place is tried again once the network is back. One categorization runs at a
// time; a dwell event that arrives meanwhile waits (the latest one) and runs next.
//
// Made on the main thread, which owns all of its state; samples are handled in a task
// of their own each, and the searches answer on the main thread.
class LocationCategorizationManager final : public LocationCategorizationManagerInterface
{
    Q_OBJECT
public:
    // A search result below this confidence is left to the geocoder.
    static constexpr double kMinimumSearchConfidence = 0.3;
    // The accuracy the categorizer is told for every place.
    static constexpr double kAssumedAccuracyMeters = 30;
    // Samples less accurate than this (or without accuracy) change nothing.
    static constexpr double kMaximumSampleAccuracyMeters = 100;
    // The dwell confidence of an event made from a single sample, and from the last
    // sample after the cache was cleared.
    static constexpr double kSingleSampleConfidence = 0.3;
    static constexpr double kForcedConfidence = 0.5;

    // placesClient may be null (no search key configured).
    LocationCategorizationManager(std::unique_ptr<LocationCaptureServiceInterface> captureService,
                                  std::unique_ptr<GooglePlacesClientInterface> placesClient,
                                  std::unique_ptr<PlaceCategorizerInterface> categorizer,
                                  std::unique_ptr<LocationCacheStoreInterface> cacheStore,
                                  std::unique_ptr<UserPlaceOverrideStoreInterface> overrideStore,
                                  std::unique_ptr<DwellDetectorInterface> dwellDetector,
                                  std::unique_ptr<ReverseGeocoder> geocoder, const Clock &clock,
                                  QObject *parent = nullptr);
    ~LocationCategorizationManager() override;

    // Start-up's wiring: in a main-thread task (after the launch sequence) makes the
    // categorizer, the cache and override stores (the overrides in the product folder
    // of locations) and an empty dwell detector, builds the manager, hands it to keep
    // and starts it. A failed start is only logged; the manager stays and receives no
    // samples in this run.
    static void launch(QObject *context, std::unique_ptr<LocationCaptureServiceInterface> captureService,
                       std::unique_ptr<GooglePlacesClientInterface> placesClient,
                       std::unique_ptr<ReverseGeocoder> geocoder, const Clock &clock, const Locations &locations,
                       std::function<void(std::unique_ptr<LocationCategorizationManager>)> keep);

    // Published values.
    std::optional<LocationCategory> currentCategory() const override { return m_currentCategory; }
    double currentCategoryConfidence() const { return m_currentCategoryConfidence; }
    std::optional<QString> currentPlaceName() const override { return m_currentPlaceName; }
    bool isCategorizing() const { return m_isCategorizing; }

    std::optional<QString> displayLocation() const override;
    void resetForNewSession() override;
    void start(QObject *context, StartCompletion completion) override;
    void forceRecategorize() override;

    // The sample source, for the views' permission row and request.
    LocationCaptureServiceInterface *captureService() const { return m_captureService.get(); }

    const std::optional<LocationSample> &lastKnownSample() const { return m_lastKnownSample; }
    const std::optional<QString> &lastCategorizedClusterKey() const { return m_lastCategorizedClusterKey; }

    // The place published when nothing better is known: other, 0.1, nothing else.
    static CategorizedPlace fallbackPlace();

signals:
    void currentCategoryConfidenceChanged();
    void isCategorizingChanged();

private:
    enum class Origin {
        singleSample, // dropped while another categorization runs
        dwell,        // kept (the latest) and run next
    };

    void setupSampleSubscriptions();
    void handleSample(const LocationSample &sample);
    void categorize(const DwellEvent &event, Origin origin);
    void searchNearby(const DwellEvent &event, const QString &key);
    void reverseGeocode(const DwellEvent &event, const QString &key);
    void storeResult(const CategorizedPlace &place, const QString &key);
    void publish(const CategorizedPlace &place);
    void finishCategorizing();

    void setCurrentCategory(std::optional<LocationCategory> category);
    void setCurrentCategoryConfidence(double confidence);
    void setCurrentPlaceName(std::optional<QString> name);
    void setIsCategorizing(bool categorizing);

    static DwellEvent eventFromSample(const LocationSample &sample, double confidence);

    std::optional<LocationCategory> m_currentCategory;
    double m_currentCategoryConfidence = 0;
    std::optional<QString> m_currentPlaceName;
    bool m_isCategorizing = false;

    std::unique_ptr<LocationCaptureServiceInterface> m_captureService;
    std::unique_ptr<GooglePlacesClientInterface> m_placesClient;
    std::unique_ptr<PlaceCategorizerInterface> m_categorizer;
    std::unique_ptr<LocationCacheStoreInterface> m_cacheStore;
    std::unique_ptr<UserPlaceOverrideStoreInterface> m_overrideStore;
    std::unique_ptr<DwellDetectorInterface> m_dwellDetector;
    std::unique_ptr<ReverseGeocoder> m_geocoder;
    const Clock &m_clock;

    std::optional<LocationSample> m_lastKnownSample;
    std::optional<QString> m_lastCategorizedClusterKey;
    // The latest dwell event that arrived while a categorization ran.
    std::optional<DwellEvent> m_pendingDwellEvent;
};

} // namespace tamlo
