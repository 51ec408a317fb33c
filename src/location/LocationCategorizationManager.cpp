/*
 * Samples from the capture service are each queued as a task into handleSample, which remembers
 * the sample, drops inaccurate ones, feeds the dwell detector and calls categorize either for the
 * single sample or for a dwell event naming a new cluster. categorize holds m_isCategorizing from
 * its start until finishCategorizing; the override and cache paths finish at once, while
 * searchNearby and reverseGeocode finish inside their callbacks, so every path must end in
 * finishCategorizing or the flag stays set. finishCategorizing then runs the dwell event parked
 * meanwhile, if any. Capture, and so the flow of samples, begins only after start has been granted
 * permission and called startCapture.
 */
#include "location/LocationCategorizationManager.h"

#include "location/ClusterKey.h"
#include "location/DwellDetector.h"
#include "location/GooglePlacesClientInterface.h"
#include "location/LocationCacheStore.h"
#include "location/LocationCaptureServiceInterface.h"
#include "location/PlaceCategorizer.h"
#include "location/UserPlaceOverrideStore.h"
#include "platform/Clock.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/ReverseGeocoder.h"

#include <QPointer>

namespace tamlo {

LocationCategorizationManager::LocationCategorizationManager(
    std::unique_ptr<LocationCaptureServiceInterface> captureService,
    std::unique_ptr<GooglePlacesClientInterface> placesClient, std::unique_ptr<PlaceCategorizerInterface> categorizer,
    std::unique_ptr<LocationCacheStoreInterface> cacheStore,
    std::unique_ptr<UserPlaceOverrideStoreInterface> overrideStore,
    std::unique_ptr<DwellDetectorInterface> dwellDetector, std::unique_ptr<ReverseGeocoder> geocoder,
    const Clock &clock, QObject *parent)
    : LocationCategorizationManagerInterface(parent)
    , m_captureService(std::move(captureService))
    , m_placesClient(std::move(placesClient))
    , m_categorizer(std::move(categorizer))
    , m_cacheStore(std::move(cacheStore))
    , m_overrideStore(std::move(overrideStore))
    , m_dwellDetector(std::move(dwellDetector))
    , m_geocoder(std::move(geocoder))
    , m_clock(clock)
{
    // Every collaborator except the places client must exist; a null places client sends each
    // categorization straight to the reverse geocoder.
    Q_ASSERT(m_captureService && m_categorizer && m_cacheStore && m_overrideStore && m_dwellDetector && m_geocoder);
    // The subscription exists before start runs, so samples are heard as soon as startCapture
    // returns, even before start's completion is called.
    setupSampleSubscriptions();
}

LocationCategorizationManager::~LocationCategorizationManager()
{
    // The capture service goes with us; no sample may reach a half-destroyed manager.
    if (m_captureService)
        m_captureService->disconnect(this);
}

void LocationCategorizationManager::launch(QObject *context,
                                           std::unique_ptr<LocationCaptureServiceInterface> captureService,
                                           std::unique_ptr<GooglePlacesClientInterface> placesClient,
                                           std::unique_ptr<ReverseGeocoder> geocoder, const Clock &clock,
                                           const Locations &locations,
                                           std::function<void(std::unique_ptr<LocationCategorizationManager>)> keep)
{
    struct Parts
    {
        std::unique_ptr<LocationCaptureServiceInterface> captureService;
        std::unique_ptr<GooglePlacesClientInterface> placesClient;
        std::unique_ptr<ReverseGeocoder> geocoder;
    };
    // The three parts go into a shared holder so the queued lambda captures only a copyable
    // pointer; each part is moved out once when the task runs. clock is captured by reference and
    // must outlive the task; locations is captured by copy.
    auto parts =
        std::make_shared<Parts>(Parts{std::move(captureService), std::move(placesClient), std::move(geocoder)});
    // Queued, so the manager is built only in a later event-loop turn on context's thread; if
    // context is destroyed first, nothing is built.
    QMetaObject::invokeMethod(
        context,
        [parts, &clock, locations, keep = std::move(keep)] {
            // The clock is shared by the cache store, the dwell detector and the manager; the
            // stores get the captured copy of locations.
            auto manager = std::make_unique<LocationCategorizationManager>(
                std::move(parts->captureService), std::move(parts->placesClient), std::make_unique<PlaceCategorizer>(),
                std::make_unique<LocationCacheStore>(clock, locations),
                std::make_unique<UserPlaceOverrideStore>(locations), std::make_unique<DwellDetector>(clock),
                std::move(parts->geocoder), clock);
            // kept watches the manager after ownership moves to keep: if keep lets it be
            // destroyed, start is skipped.
            const QPointer<LocationCategorizationManager> kept = manager.get();
            keep(std::move(manager));
            if (!kept)
                return;
            // The manager is its own context, so a completion still waiting when the manager is
            // destroyed is never run.
            kept->start(kept, [](const std::optional<StartError> &error) {
                if (!error)
                    return;
                // Both error alternatives have description(), so one generic visitor yields the
                // text for either.
                const QString description = std::visit([](const auto &e) { return e.description(); }, *error);
                TAMLO_DEBUG(QStringLiteral("Place categorization did not start: %1").arg(description));
            });
        },
        Qt::QueuedConnection);
}

CategorizedPlace LocationCategorizationManager::fallbackPlace()
{
    return CategorizedPlace{.category = LocationCategory::other, .confidence = 0.1};
}

std::optional<QString> LocationCategorizationManager::displayLocation() const
{
    if (m_currentPlaceName && !m_currentPlaceName->isEmpty())
        return m_currentPlaceName;
    // With no usable name, the category's display name is shown, e.g. "Café" for cafe.
    if (m_currentCategory)
        return displayName(*m_currentCategory);
    return std::nullopt;
}

// The permission request is bound to the manager, while the caller's context is checked inside the
// callback: a destroyed context means no completion and also no capture started.
void LocationCategorizationManager::start(QObject *context, StartCompletion completion)
{
    const QPointer<QObject> guard(context);
    // hasContext tells a null context (no bound) from one destroyed since; the QPointer alone
    // reads null in both cases.
    const bool hasContext = context != nullptr;
    m_captureService->requestPermission(
        this, [this, guard, hasContext, completion = std::move(completion)](bool granted) {
            if (hasContext && !guard)
                return;
            // A refusal is reported as the pipeline's own error; a refusal raised by startCapture
            // instead reaches the caller as the capture service's error alternative.
            if (!granted) {
                completion(LocationCategorizationError(LocationCategorizationError::Code::notAuthorized));
                return;
            }
            try {
                m_captureService->startCapture();
            } catch (const LocationCaptureError &error) {
                completion(error);
                return;
            }
            TAMLO_DEBUG(QStringLiteral("Place categorization started"));
            completion(std::nullopt);
        });
}

// Clearing the cluster key lets the next dwell in the same cluster categorize again, and clearing
// the category lets the next sample without a dwell categorize from that sample; the cache is left
// as it is.
void LocationCategorizationManager::resetForNewSession()
{
    m_lastCategorizedClusterKey.reset();
    setCurrentCategory(std::nullopt);
    setCurrentPlaceName(std::nullopt);
    setCurrentCategoryConfidence(0);
}

// Unlike resetForNewSession, the cache is emptied too, so the repeat cannot be answered from it.
void LocationCategorizationManager::forceRecategorize()
{
    m_cacheStore->clearAll();
    setCurrentCategory(std::nullopt);
    setCurrentCategoryConfidence(0);
    setCurrentPlaceName(std::nullopt);
    m_lastCategorizedClusterKey.reset();
    // With no sample yet there is nothing to redo; the next sample categorizes, since the category
    // is now empty.
    if (!m_lastKnownSample)
        return;
    const LocationSample sample = *m_lastKnownSample;
    // Runs in a later task as a singleSample event at confidence 0.5, so it is dropped if a
    // categorization is running by then.
    QMetaObject::invokeMethod(
        this, [this, sample] { categorize(eventFromSample(sample, kForcedConfidence), Origin::singleSample); },
        Qt::QueuedConnection);
}

void LocationCategorizationManager::setupSampleSubscriptions()
{
    // One task per sample, bound to the manager: samples that arrive after it is gone
    // are dropped.
    connect(m_captureService.get(), &LocationCaptureServiceInterface::sampleCaptured, this,
            [this](const LocationSample &sample) {
                // Queuing here lets the capture service's emit return before any categorization
                // starts.
                QMetaObject::invokeMethod(
                    this, [this, sample] { handleSample(sample); }, Qt::QueuedConnection);
            });
}

// A zero-length event: start and end are both the sample's time, centred on the sample, with the
// given confidence as its dwell confidence.
DwellEvent LocationCategorizationManager::eventFromSample(const LocationSample &sample, double confidence)
{
    return DwellEvent{
        .centerLatitude = sample.latitude,
        .centerLongitude = sample.longitude,
        .startTimestamp = sample.timestamp,
        .endTimestamp = sample.timestamp,
        .dwellConfidence = confidence,
    };
}

void LocationCategorizationManager::handleSample(const LocationSample &sample)
{
    // Remembered before the accuracy check, so forceRecategorize can reuse even a sample dropped
    // below, e.g. one at 150 m.
    m_lastKnownSample = sample;
    // Written so that a NaN accuracy fails too.
    if (!(sample.horizontalAccuracy > 0 && sample.horizontalAccuracy <= kMaximumSampleAccuracyMeters))
        return;

    // Only samples with accuracy in (0, 100] m reach the dwell detector; 0, negative, 150 m or NaN
    // returned above.
    m_dwellDetector->addSample(sample);
    const std::optional<DwellEvent> event = m_dwellDetector->detectDwell();
    if (!event) {
        // Nothing known yet: categorize the spot of this sample at once.
        if (!m_currentCategory)
            categorize(eventFromSample(sample, kSingleSampleConfidence), Origin::singleSample);
        return;
    }

    // Events are compared by cluster key, so a new dwell whose center falls in the last
    // categorized cluster is ignored.
    const QString key = clusterKey(event->centerLatitude, event->centerLongitude);
    if (m_lastCategorizedClusterKey == key)
        return;
    // Recorded before categorize runs, so a dwell for this cluster that is parked or running is
    // not queued again by later samples.
    m_lastCategorizedClusterKey = key;
    categorize(*event, Origin::dwell);
}

void LocationCategorizationManager::categorize(const DwellEvent &event, Origin origin)
{
    if (m_isCategorizing) {
        // A stay at a new place must not be lost behind the running categorization.
        if (origin == Origin::dwell) {
            TAMLO_DEBUG(QStringLiteral("Place categorization busy; dwell event kept for later"));
            m_pendingDwellEvent = event;
        }
        return;
    }
    // Set before any lookup; every branch below ends in finishCategorizing, now or in a search
    // callback, which clears it.
    setIsCategorizing(true);

    const QString key = clusterKey(event.centerLatitude, event.centerLongitude);
    TAMLO_DEBUG(QStringLiteral("Categorizing place %1").arg(key));

    // The person's override wins over the cache and is never written to it; it is published at
    // confidence 1.0 with their label as the place name.
    if (const std::optional<UserPlaceOverride> userOverride = m_overrideStore->override(key)) {
        TAMLO_DEBUG(QStringLiteral("Place %1: the person's override").arg(key));
        setCurrentCategory(userOverride->category);
        setCurrentCategoryConfidence(1.0);
        setCurrentPlaceName(userOverride->customLabel);
        finishCategorizing();
        return;
    }

    // A cache hit is published without being stored again.
    if (const std::optional<CachedPlaceResult> cached = m_cacheStore->cachedResult(key)) {
        TAMLO_DEBUG(QStringLiteral("Place %1: from the cache").arg(key));
        publish(cached->categorizedPlace);
        finishCategorizing();
        return;
    }

    // Without a places client the search step is skipped and the geocoder decides.
    if (!m_placesClient) {
        reverseGeocode(event, key);
        return;
    }
    searchNearby(event, key);
}

void LocationCategorizationManager::searchNearby(const DwellEvent &event, const QString &key)
{
    // The callback is bound to the manager; event and key are captured by value because it runs
    // after categorize has returned.
    m_placesClient->searchNearbyPOIs(
        event.centerLatitude, event.centerLongitude, this,
        [this, event, key](GooglePlacesClientInterface::Result result) {
            // A search error, an empty result list and a result below 0.3 all fall back to reverse
            // geocoding, whose callback then ends the categorization.
            if (const auto *error = std::get_if<GooglePlacesError>(&result)) {
                TAMLO_DEBUG(QStringLiteral("Place %1: search failed (%2)").arg(key, error->description()));
                reverseGeocode(event, key);
                return;
            }
            const auto &places = std::get<QList<PlaceResult>>(result);
            if (places.isEmpty()) {
                TAMLO_DEBUG(QStringLiteral("Place %1: no place nearby").arg(key));
                reverseGeocode(event, key);
                return;
            }
            // Only the first place is judged, with the event's dwell confidence and the fixed 30 m
            // accuracy; e.g. confidence 0.25 goes to the geocoder, 0.3 is kept.
            const CategorizedPlace place =
                m_categorizer->categorize(places.constFirst(), event.dwellConfidence, kAssumedAccuracyMeters);
            if (place.confidence < kMinimumSearchConfidence) {
                TAMLO_DEBUG(QStringLiteral("Place %1: search result too uncertain (%2)")
                                .arg(key)
                                .arg(place.confidence, 0, 'f', 3));
                reverseGeocode(event, key);
                return;
            }
            // Stored before publishing, so the cache already holds the place when the change
            // signals fire.
            storeResult(place, key);
            publish(place);
            finishCategorizing();
        });
}

void LocationCategorizationManager::reverseGeocode(const DwellEvent &event, const QString &key)
{
    m_geocoder->reverseGeocode(event.center(), this, [this, key](ReverseGeocoder::Result result) {
        if (const auto *error = std::get_if<GeocodingError>(&result)) {
            // Offline or a failing service: publish the fallback, but do not keep it for
            // the day, so the place is tried again.
            TAMLO_DEBUG(QStringLiteral("Place %1: reverse geocoding failed (%2)").arg(key, error->description));
            publish(fallbackPlace());
            finishCategorizing();
            return;
        }
        const auto &placemarks = std::get<QList<Placemark>>(result);
        // An empty placemark list is a successful answer, so its fallback is cached, unlike the
        // fallback of a failed geocoding.
        const CategorizedPlace place =
            placemarks.isEmpty() ? fallbackPlace()
                                 : m_categorizer->categorizePlacemark(placemarks.constFirst(), kAssumedAccuracyMeters);
        storeResult(place, key);
        publish(place);
        finishCategorizing();
    });
}

void LocationCategorizationManager::storeResult(const CategorizedPlace &place, const QString &key)
{
    // The entry carries the key both inside the record and as the store key, stamped with the
    // clock's current time.
    m_cacheStore->store(CachedPlaceResult{.categorizedPlace = place, .cachedAt = m_clock.now(), .clusterKey = key},
                        key);
}

void LocationCategorizationManager::publish(const CategorizedPlace &place)
{
    // Each setter below emits its own signal in turn, so a listener on the category signal still
    // reads the old confidence and name.
    TAMLO_DEBUG(QStringLiteral("Place: %1 (%2)").arg(rawValue(place.category)).arg(place.confidence, 0, 'f', 3));
    setCurrentCategory(place.category);
    setCurrentCategoryConfidence(place.confidence);
    setCurrentPlaceName(place.name);
}

void LocationCategorizationManager::finishCategorizing()
{
    // Cleared before the parked event runs; otherwise categorize would only park it again.
    setIsCategorizing(false);
    if (!m_pendingDwellEvent)
        return;
    const DwellEvent next = *std::exchange(m_pendingDwellEvent, std::nullopt);
    categorize(next, Origin::dwell);
}

void LocationCategorizationManager::setCurrentCategory(std::optional<LocationCategory> category)
{
    // Each setter emits even when the value is unchanged, so a reset always signals.
    m_currentCategory = category;
    emit currentCategoryChanged();
}

void LocationCategorizationManager::setCurrentCategoryConfidence(double confidence)
{
    m_currentCategoryConfidence = confidence;
    emit currentCategoryConfidenceChanged();
}

void LocationCategorizationManager::setCurrentPlaceName(std::optional<QString> name)
{
    m_currentPlaceName = std::move(name);
    emit currentPlaceNameChanged();
}

void LocationCategorizationManager::setIsCategorizing(bool categorizing)
{
    m_isCategorizing = categorizing;
    emit isCategorizingChanged();
}

} // namespace tamlo

#include "moc_LocationCategorizationManager.cpp"
