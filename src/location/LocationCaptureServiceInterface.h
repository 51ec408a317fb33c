#pragma once

#include "location/LocationSample.h"
#include "platform/LocationProvider.h"

#include <QObject>

#include <functional>

namespace tamlo {

// The seam through which the place pipeline and the views use location capture.
class LocationCaptureServiceInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocationCaptureServiceInterface() override = default;

    // The last status the location service reported (published).
    virtual LocationAuthorizationStatus authorizationStatus() const = 0;

    // Asks for location access when it has not been decided yet and answers whether it
    // is granted. Answers at once (before returning) when the status is already known,
    // otherwise with the next status the location service reports. The completion is
    // not called once context is destroyed; a null context means no such bound.
    virtual void requestPermission(QObject *context, std::function<void(bool granted)> completion) = 0;

    // Starts continuous capture; throws LocationCaptureError when access is not granted.
    virtual void startCapture() = 0;

signals:
    void authorizationStatusChanged(tamlo::LocationAuthorizationStatus status);
    // Each accepted sample, to the subscribers connected at the time it is sent.
    void sampleCaptured(const tamlo::LocationSample &sample);
};

} // namespace tamlo
