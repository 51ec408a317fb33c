#include "location/LocationCaptureService.h"

#include "location/LocationCaptureError.h"
#include "platform/Log.h"

namespace tamlo {

namespace {
bool isGranted(LocationAuthorizationStatus status)
{
    // Only "always" counts: capture runs in the background of a tray program.
    return status == LocationAuthorizationStatus::authorizedAlways;
}
} // namespace

LocationCaptureService::LocationCaptureService(std::unique_ptr<LocationProvider> provider, QObject *parent)
    : LocationCaptureServiceInterface(parent)
    , m_provider(std::move(provider))
{
    connect(m_provider.get(), &LocationProvider::didUpdateLocations, this, &LocationCaptureService::onLocationsUpdated);
    connect(m_provider.get(), &LocationProvider::didFailWithError, this, &LocationCaptureService::onFailure);
    connect(m_provider.get(), &LocationProvider::didChangeAuthorization, this,
            &LocationCaptureService::onAuthorizationChanged);
    m_provider->setDesiredAccuracy(LocationAccuracy::best);
    m_provider->setDistanceFilter(kDistanceFilterMeters);
    m_authorizationStatus = m_provider->authorizationStatus();
}

LocationCaptureService::~LocationCaptureService()
{
    // Stop reports first: answering may run code that is being torn down with us.
    m_provider->disconnect(this);
    answer(std::exchange(m_pendingRequests, {}), false);
}

void LocationCaptureService::requestPermission(QObject *context, std::function<void(bool granted)> completion)
{
    if (m_authorizationStatus != LocationAuthorizationStatus::notDetermined) {
        // Decided before: the person is not asked again.
        completion(isGranted(m_authorizationStatus));
        return;
    }
    // Wait for the next report, whatever it says. Registered before asking, so a
    // provider that answers at once is heard too.
    m_pendingRequests.push_back(PendingRequest{QPointer<QObject>(context), context != nullptr, std::move(completion)});
    m_provider->requestWhenInUseAuthorization();
}

void LocationCaptureService::startCapture()
{
    if (!isGranted(m_authorizationStatus))
        throw LocationCaptureError(LocationCaptureError::Code::notAuthorized);
    if (m_isCapturing)
        return;
    m_isCapturing = true;
    m_provider->startUpdatingLocation();
    TAMLO_DEBUG(QStringLiteral("Location capture started"));
}

void LocationCaptureService::onLocationsUpdated(const QList<LocationFix> &fixes)
{
    if (fixes.isEmpty())
        return;
    // Only the newest fix of a batch counts.
    const LocationFix &fix = fixes.constLast();
    // Written so that a NaN accuracy fails too.
    if (!(fix.horizontalAccuracy > 0 && fix.horizontalAccuracy <= kMaximumAccuracyMeters)) {
        TAMLO_DEBUG(QStringLiteral("Location fix dropped: accuracy %1 m").arg(fix.horizontalAccuracy));
        return;
    }
    emit sampleCaptured(LocationSample::fromFix(fix));
}

void LocationCaptureService::onFailure(const LocationError &error)
{
    if (error.code == LocationErrorCode::locationUnknown)
        return; // the service keeps trying
    TAMLO_DEBUG(QStringLiteral("Location service error: %1").arg(error.description));
}

void LocationCaptureService::onAuthorizationChanged()
{
    const LocationAuthorizationStatus status = m_provider->authorizationStatus();
    setAuthorizationStatus(status);
    if (!isGranted(status) && m_isCapturing) {
        m_isCapturing = false;
        m_provider->stopUpdatingLocation();
        TAMLO_DEBUG(QStringLiteral("Location capture stopped: access withdrawn"));
    }
}

void LocationCaptureService::setAuthorizationStatus(LocationAuthorizationStatus status)
{
    m_authorizationStatus = status;
    emit authorizationStatusChanged(status);
    // Every report ends the waits registered before it, also one that is still "not
    // determined".
    answer(std::exchange(m_pendingRequests, {}), isGranted(status));
}

void LocationCaptureService::answer(const std::vector<PendingRequest> &requests, bool granted)
{
    for (const PendingRequest &request : requests) {
        if (request.hasContext && !request.context)
            continue;
        request.completion(granted);
    }
}

} // namespace tamlo

#include "moc_LocationCaptureService.cpp"
