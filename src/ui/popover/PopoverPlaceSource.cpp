/*
 * Answers the live card's place questions from two components: a place pipeline, fetched through a
 * callback on each call, and a LocationManager held by a guarded pointer. The manager's signals
 * are re-emitted as changed(). Where the pipeline and its capture service exist they decide the
 * permission status and handle the request; otherwise the manager does. The place name combines
 * both through the popover rules, and the source is busy while either component is working.
 */
#include "ui/popover/PopoverPlaceSource.h"

#include "location/LocationCaptureServiceInterface.h"
#include "location/LocationCategorizationManager.h"
#include "location/LocationManager.h"
#include "ui/popover/MainPopoverRules.h"

namespace tamlo {

LocationPlaceSource::LocationPlaceSource(LocationManager *locationManager,
                                         std::function<LocationCategorizationManager *()> pipeline, QObject *parent)
    : PopoverPlaceSource(parent)
    , m_locationManager(locationManager)
    , m_pipeline(std::move(pipeline))
{
    // Only the manager is observed; changes in the pipeline reach the card through the popover's
    // per-second followPlace.
    if (locationManager) {
        connect(locationManager, &LocationManager::currentLocationChanged, this, &PopoverPlaceSource::changed);
        connect(locationManager, &LocationManager::authorizationStatusChanged, this, &PopoverPlaceSource::changed);
        connect(locationManager, &LocationManager::isDetectingChanged, this, &PopoverPlaceSource::changed);
    }
}

LocationCategorizationManager *LocationPlaceSource::pipeline() const
{
    // An empty callback means no pipeline.
    return m_pipeline ? m_pipeline() : nullptr;
}

LocationAuthorizationStatus LocationPlaceSource::authorizationStatus() const
{
    // The pipeline's capture service decides the status when it exists.
    if (const LocationCategorizationManager *places = pipeline(); places && places->captureService())
        return places->captureService()->authorizationStatus();
    // With neither component, the status is notDetermined.
    return m_locationManager ? m_locationManager->authorizationStatus() : LocationAuthorizationStatus::notDetermined;
}

std::optional<QString> LocationPlaceSource::displayLocation() const
{
    const LocationCategorizationManager *places = pipeline();
    std::optional<QString> olderName;
    // The manager's current location name, passed as the fallback.
    if (m_locationManager && m_locationManager->currentLocation())
        olderName = m_locationManager->currentLocation()->name;
    // The pipeline's name and the manager's name are combined by the popover rules'
    // displayLocation.
    return tamlo::displayLocation(places ? places->displayLocation() : std::nullopt, olderName);
}

bool LocationPlaceSource::isBusy() const
{
    const LocationCategorizationManager *places = pipeline();
    // Busy while the pipeline categorizes or the manager detects.
    return (places && places->isCategorizing()) || (m_locationManager && m_locationManager->isDetecting());
}

void LocationPlaceSource::requestPermission()
{
    if (LocationCategorizationManager *places = pipeline(); places && places->captureService()) {
        // Nothing waits for the answer: the row follows the published status.
        places->captureService()->requestPermission(this, [](bool) {});
    } else if (m_locationManager && m_locationManager->locationManager()) {
        // Fallback: ask the manager's underlying platform manager for when-in-use access.
        m_locationManager->locationManager()->requestWhenInUseAuthorization();
    }
}

} // namespace tamlo

#include "moc_PopoverPlaceSource.cpp"
