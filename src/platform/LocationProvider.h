#pragma once

#include "platform/LocationCoordinate.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace tamlo {

// Whether this program may use the desktop's location service. The numbers are
// stable: features compare and log them.
enum class LocationAuthorizationStatus : int {
    notDetermined = 0,       // not asked yet, or the last request got no answer
    restricted = 1,          // there is no usable location service
    denied = 2,              // the person or the system refused access
    authorizedAlways = 3,    // fixes may be taken at any time
    authorizedWhenInUse = 4, // fixes may be taken while the program is in use
};

// How precise the fixes should be; finer costs more power.
enum class LocationAccuracy {
    best,
    hundredMeters,
};

// One position report of the location service. Values the service does not know
// are negative (accuracy, speed, course), as an invalid fix has a negative accuracy.
struct LocationFix
{
    LocationCoordinate coordinate;
    double horizontalAccuracy = -1; // metres, radius of uncertainty
    double speed = -1;              // metres per second
    double course = -1;             // degrees clockwise from true north
    QDateTime timestamp;            // when the fix was taken, UTC

    friend bool operator==(const LocationFix &, const LocationFix &) = default;
};

enum class LocationErrorCode : int {
    locationUnknown = 0, // no fix yet; the service keeps trying
    denied = 1,          // access was refused
    other = 2,
};

struct LocationError
{
    LocationErrorCode code = LocationErrorCode::other;
    QString description;
};

// The desktop's location service as one location manager: permission, continuous
// updates with a desired accuracy and a distance filter, and reports through
// signals on the thread the provider lives on (the main thread).
//
// Every requestWhenInUseAuthorization() ends, after it returns, in a
// didChangeAuthorization() report, also when the service cannot decide; callers
// waiting for an answer never hang.
class LocationProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocationProvider() override = default;

    virtual LocationAuthorizationStatus authorizationStatus() const = 0;
    virtual void requestWhenInUseAuthorization() = 0;

    virtual void setDesiredAccuracy(LocationAccuracy accuracy) = 0;
    // Metres the computer must move before the next fix is reported; 0 reports every fix.
    virtual void setDistanceFilter(double meters) = 0;

    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;

signals:
    // New fixes, oldest first.
    void didUpdateLocations(const QList<tamlo::LocationFix> &fixes);
    void didFailWithError(const tamlo::LocationError &error);
    // The authorisation was (re)reported; read authorizationStatus().
    void didChangeAuthorization();
};

} // namespace tamlo
