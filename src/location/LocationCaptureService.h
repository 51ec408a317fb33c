#pragma once

#include "location/LocationCaptureServiceInterface.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace tamlo {

// The application's source of location samples for place categorization. It owns one
// location provider (best accuracy, 10 m distance filter), asks for permission, keeps
// only fixes accurate to 100 m or better and publishes them as samples. Capture starts
// only through startCapture() and stops when access is withdrawn; it does not restart
// by itself. Main thread only.
class LocationCaptureService final : public LocationCaptureServiceInterface
{
    Q_OBJECT
public:
    static constexpr double kMaximumAccuracyMeters = 100;
    static constexpr double kDistanceFilterMeters = 10;

    explicit LocationCaptureService(std::unique_ptr<LocationProvider> provider, QObject *parent = nullptr);
    // Pending permission requests answer false.
    ~LocationCaptureService() override;

    LocationAuthorizationStatus authorizationStatus() const override { return m_authorizationStatus; }
    void requestPermission(QObject *context, std::function<void(bool granted)> completion) override;
    void startCapture() override;

    bool isCapturing() const { return m_isCapturing; }

private:
    struct PendingRequest
    {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(bool)> completion;
    };

    void onLocationsUpdated(const QList<LocationFix> &fixes);
    void onFailure(const LocationError &error);
    void onAuthorizationChanged();
    void setAuthorizationStatus(LocationAuthorizationStatus status);
    void answer(const std::vector<PendingRequest> &requests, bool granted);

    std::unique_ptr<LocationProvider> m_provider;
    LocationAuthorizationStatus m_authorizationStatus = LocationAuthorizationStatus::notDetermined;
    bool m_isCapturing = false;
    // Requests waiting for the next reported status.
    std::vector<PendingRequest> m_pendingRequests;
};

} // namespace tamlo
