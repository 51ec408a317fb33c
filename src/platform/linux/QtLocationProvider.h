#pragma once

#include "platform/LocationProvider.h"
#include "platform/Scheduler.h"

#include <QGeoPositionInfoSource>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class Clock;

// The location service through Qt Positioning; on the desktop its GeoClue2 plugin asks
// GeoClue, whose agent may prompt the person.
//
// GeoClue has no permission state to query, so the status is learnt from what the
// service does:
//  - no source, or a source that offers no positioning method: restricted (1);
//  - a permission request starts the source; its first fix means authorizedAlways (3),
//    an access error denied (2), a closed service restricted (1);
//  - later, an access error withdraws access (denied) and any fix grants it again;
//  - no answer within kAuthorizationTimeout, or an unknown source error, ends the
//    request with notDetermined (0) again, so it may be asked once more later.
// Every request therefore ends in a didChangeAuthorization() report.
//
// Qt has no distance filter; fixes closer than the filter to the last reported fix are
// dropped here.
class QtLocationProvider final : public LocationProvider
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kAuthorizationTimeout{60};

    // Takes ownership of source; null stands for a desktop without a location service.
    QtLocationProvider(QGeoPositionInfoSource *source, const Clock &clock, Scheduler &scheduler,
                       QObject *parent = nullptr);
    // The source is made when it is first needed (a permission request or a start of
    // updates), by makeSource, once; it may give none. Until then the status is
    // notDetermined.
    using SourceFactory = std::function<QGeoPositionInfoSource *()>;
    QtLocationProvider(SourceFactory makeSource, const Clock &clock, Scheduler &scheduler, QObject *parent = nullptr);
    ~QtLocationProvider() override;

    // The provider over the GeoClue2 plugin; desktopId: the installed desktop entry's
    // id (its file name without ".desktop"). Where GeoClue is neither running nor
    // startable on the system bus the provider is restricted and the plugin is never
    // loaded; elsewhere the plugin's source is made when it is first needed.
    static std::unique_ptr<QtLocationProvider> createDefault(const QString &desktopId, const Clock &clock,
                                                             Scheduler &scheduler);

    LocationAuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override;
    void setDesiredAccuracy(LocationAccuracy accuracy) override;
    void setDistanceFilter(double meters) override { m_distanceFilter = meters; }
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;

    // A Qt position as a fix: attributes that are missing or not numbers become -1;
    // a fix without a time gets fallbackTime.
    static LocationFix fixFromPositionInfo(const QGeoPositionInfo &info, const QDateTime &fallbackTime);

private:
    void adopt(QGeoPositionInfoSource *source);
    // The source, made now if it is still to be made.
    QGeoPositionInfoSource *source();
    bool serviceAvailable();
    void onPositionUpdated(const QGeoPositionInfo &info);
    void onError(QGeoPositionInfoSource::Error error);
    void finishRequest(LocationAuthorizationStatus status);
    void changeStatus(LocationAuthorizationStatus status);
    void reportLater();
    void updateSourceRunning();
    void logMissingOnce();

    std::unique_ptr<QGeoPositionInfoSource> m_source;
    SourceFactory m_makeSource; // empty once the source is made
    std::optional<LocationAccuracy> m_accuracy;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    LocationAuthorizationStatus m_status = LocationAuthorizationStatus::notDetermined;
    bool m_updating = false;
    bool m_requesting = false;
    bool m_sourceRunning = false;
    bool m_holdSource = false; // while a request's end is reported
    bool m_loggedMissing = false;
    double m_distanceFilter = 0;
    std::optional<LocationCoordinate> m_lastReported;
    std::unique_ptr<ScheduledTask> m_requestTimeout;
};

} // namespace tamlo
