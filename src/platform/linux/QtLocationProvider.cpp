/*
 * Adapts a Qt position source (GeoClue through its Qt plugin, when the system bus offers it) to
 * the program's LocationProvider signals. The source is either handed over at construction or
 * built by a factory on first use. Either way the provider owns it and runs it only while updates
 * are wanted or a permission request is pending. A request simply runs the source and reads the
 * answer from what arrives: a fix means authorizedAlways, an access error means denied, a closed
 * connection means restricted, and an unknown error or the scheduled time-out leaves the status
 * notDetermined.
 */
#include "platform/linux/QtLocationProvider.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGeoPositionInfo>

#include <cmath>
#include <utility>

namespace tamlo {

namespace {

// Absent and non-finite values (NaN, infinity) both come back as -1, so a LocationFix has one
// marker for "unknown".
double attributeOrUnknown(const QGeoPositionInfo &info, QGeoPositionInfo::Attribute attribute)
{
    if (!info.hasAttribute(attribute))
        return -1;
    const double value = info.attribute(attribute);
    return std::isfinite(value) ? value : -1;
}

QString errorText(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("access to the location service was denied");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("the location service closed the connection");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("no position within the update timeout");
    case QGeoPositionInfoSource::UnknownSourceError:
        return QStringLiteral("unknown location service error");
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return QStringLiteral("no error");
}

} // namespace

// The source, which may be null, is adopted at once, and the status is decided here: notDetermined
// if the source offers any positioning method, otherwise restricted with a single log line.
QtLocationProvider::QtLocationProvider(QGeoPositionInfoSource *source, const Clock &clock, Scheduler &scheduler,
                                       QObject *parent)
    : LocationProvider(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    adopt(source);
    if (serviceAvailable()) {
        m_status = LocationAuthorizationStatus::notDetermined;
    } else {
        m_status = LocationAuthorizationStatus::restricted;
        logMissingOnce();
    }
}

// Nothing is built yet. The factory runs on the first call to source(), such as from
// serviceAvailable() or startUpdatingLocation().
QtLocationProvider::QtLocationProvider(SourceFactory makeSource, const Clock &clock, Scheduler &scheduler,
                                       QObject *parent)
    : LocationProvider(parent)
    , m_makeSource(std::move(makeSource))
    , m_clock(clock)
    , m_scheduler(scheduler)
{}

QtLocationProvider::~QtLocationProvider()
{
    // Only a source this provider started is stopped.
    if (m_source && m_sourceRunning)
        m_source->stopUpdates();
}

void QtLocationProvider::adopt(QGeoPositionInfoSource *source)
{
    // reset deletes any source held before. A null source leaves the provider without one, and
    // every later call checks for that.
    m_source.reset(source);
    if (!m_source)
        return;
    // Clearing the Qt parent keeps a parent object from deleting the source while the unique_ptr
    // still holds it.
    m_source->setParent(nullptr); // owned here
    connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, this, &QtLocationProvider::onPositionUpdated);
    connect(m_source.get(), &QGeoPositionInfoSource::errorOccurred, this, &QtLocationProvider::onError);
    // An accuracy set before the source existed is applied now.
    if (m_accuracy)
        setDesiredAccuracy(*m_accuracy);
}

QGeoPositionInfoSource *QtLocationProvider::source()
{
    // std::exchange empties m_makeSource before the call, so the factory runs at most once. If it
    // returns null, source() keeps returning null.
    if (m_makeSource)
        adopt(std::exchange(m_makeSource, {})());
    return m_source.get();
}

namespace {

// GeoClue is running, or the system bus can start it.
bool geoClueOnSystemBus()
{
    const QString service = QStringLiteral("org.freedesktop.GeoClue2");
    const QDBusConnectionInterface *bus = QDBusConnection::systemBus().interface();
    if (!bus)
        return false;
    // An invalid reply counts as "not running", and activation is then checked as a second chance.
    const QDBusReply<bool> running = bus->isServiceRegistered(service);
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> startable = bus->activatableServiceNames();
    return startable.isValid() && startable.value().contains(service);
}

} // namespace

std::unique_ptr<QtLocationProvider> QtLocationProvider::createDefault(const QString &desktopId, const Clock &clock,
                                                                      Scheduler &scheduler)
{
    // Without GeoClue the provider gets a null source, so its constructor marks it restricted.
    if (!geoClueOnSystemBus())
        return std::make_unique<QtLocationProvider>(static_cast<QGeoPositionInfoSource *>(nullptr), clock, scheduler);
    // GeoClue and its agent match the client to the installed desktop entry by this id.
    const QVariantMap parameters{{QStringLiteral("desktopId"), desktopId}};
    return std::make_unique<QtLocationProvider>(SourceFactory([parameters] {
                                                    return QGeoPositionInfoSource::createSource(
                                                        QStringLiteral("geoclue2"), parameters, nullptr);
                                                }),
                                                clock, scheduler);
}

bool QtLocationProvider::serviceAvailable()
{
    QGeoPositionInfoSource *made = source();
    // This may build the source through the factory, so the first check can be slow.
    return made && made->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

void QtLocationProvider::logMissingOnce()
{
    if (m_loggedMissing)
        return;
    m_loggedMissing = true;
    TAMLO_DEBUG(QStringLiteral("No location service on this desktop; places are not detected"));
}

void QtLocationProvider::requestWhenInUseAuthorization()
{
    // A factory-built provider learns here, on its first request, whether any service exists.
    if (m_status == LocationAuthorizationStatus::notDetermined && !serviceAvailable()) {
        logMissingOnce();
        m_status = LocationAuthorizationStatus::restricted;
    }
    if (m_status != LocationAuthorizationStatus::notDetermined) {
        // Decided already: say so again, after returning, as a fresh decision would be.
        reportLater();
        return;
    }
    if (m_requesting)
        return; // the running request reports for both
    m_requesting = true;
    // If no fix or error answers within kAuthorizationTimeout, the request ends undecided and a
    // later request may ask again.
    m_requestTimeout = m_scheduler.schedule(kAuthorizationTimeout, false, this, [this] {
        TAMLO_DEBUG(QStringLiteral("The location service did not answer the permission request"));
        finishRequest(LocationAuthorizationStatus::notDetermined);
    });
    // Running the source is the request itself: its first fix or error settles it.
    updateSourceRunning();
}

void QtLocationProvider::reportLater()
{
    // The zero delay hands the signal to the event loop, so a caller never receives it from inside
    // its own request call.
    m_scheduler.singleShot(Scheduler::Duration(0), this, [this] { emit didChangeAuthorization(); });
}

void QtLocationProvider::finishRequest(LocationAuthorizationStatus status)
{
    m_requesting = false;
    m_requestTimeout.reset();
    // Report first: a listener that starts updates in answer keeps the source running.
    // Stopping it and starting it again at once makes GeoClue's Qt plugin use a client
    // it has already deleted.
    m_holdSource = true;
    changeStatus(status);
    m_holdSource = false;
    // Recomputed after the report. If no listener started updates, m_requesting is now false and
    // the source stops.
    updateSourceRunning();
}

void QtLocationProvider::changeStatus(LocationAuthorizationStatus status)
{
    m_status = status;
    emit didChangeAuthorization();
}

void QtLocationProvider::setDesiredAccuracy(LocationAccuracy accuracy)
{
    m_accuracy = accuracy; // for a source made later
    if (!m_source)
        return;
    m_source->setPreferredPositioningMethods(accuracy == LocationAccuracy::best
                                                 ? QGeoPositionInfoSource::AllPositioningMethods
                                                 : QGeoPositionInfoSource::NonSatellitePositioningMethods);
}

void QtLocationProvider::startUpdatingLocation()
{
    if (!source()) {
        logMissingOnce();
        return;
    }
    if (!m_updating)
        m_lastReported.reset(); // the first fix after a start is always reported
    m_updating = true;
    updateSourceRunning();
}

void QtLocationProvider::stopUpdatingLocation()
{
    m_updating = false;
    updateSourceRunning();
}

void QtLocationProvider::updateSourceRunning()
{
    // The held case is resolved by finishRequest, which calls this again once its report is done.
    if (!m_source || m_holdSource)
        return;
    // Example: requesting with no updates runs the source. When the request ends with both flags
    // false, the source stops. If a listener started updates meanwhile, it keeps running
    // untouched.
    const bool wanted = m_updating || m_requesting;
    if (wanted == m_sourceRunning)
        return;
    m_sourceRunning = wanted;
    if (wanted)
        m_source->startUpdates();
    else
        m_source->stopUpdates();
}

LocationFix QtLocationProvider::fixFromPositionInfo(const QGeoPositionInfo &info, const QDateTime &fallbackTime)
{
    // Qt timestamps are converted to UTC. An invalid timestamp takes the clock's time of arrival
    // instead.
    const QDateTime timestamp = info.timestamp().isValid() ? info.timestamp().toUTC() : fallbackTime;
    return LocationFix{
        .coordinate = {info.coordinate().latitude(), info.coordinate().longitude()},
        .horizontalAccuracy = attributeOrUnknown(info, QGeoPositionInfo::HorizontalAccuracy),
        .speed = attributeOrUnknown(info, QGeoPositionInfo::GroundSpeed),
        .course = attributeOrUnknown(info, QGeoPositionInfo::Direction),
        .timestamp = timestamp,
    };
}

void QtLocationProvider::onPositionUpdated(const QGeoPositionInfo &info)
{
    // A fix proves access, whether or not a request is running.
    if (m_requesting)
        finishRequest(LocationAuthorizationStatus::authorizedAlways);
    else if (m_status != LocationAuthorizationStatus::authorizedAlways)
        changeStatus(LocationAuthorizationStatus::authorizedAlways);

    // Fixes that arrive only because of a permission request still settle it, but they are not
    // forwarded.
    if (!m_updating)
        return;
    if (!info.coordinate().isValid()) {
        TAMLO_DEBUG(QStringLiteral("Location fix without a valid coordinate ignored"));
        return;
    }
    const LocationFix fix = fixFromPositionInfo(info, m_clock.now());
    // Example: with a filter of 50 m and the new fix 30 m from the last reported one, the fix is
    // dropped. m_lastReported is not moved, so slow drift adds up until it passes 50 m. A filter
    // of 0 or less reports every fix.
    if (m_lastReported && m_distanceFilter > 0 && distanceMeters(*m_lastReported, fix.coordinate) < m_distanceFilter)
        return;
    m_lastReported = fix.coordinate;
    emit didUpdateLocations({fix});
}

void QtLocationProvider::onError(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::NoError:
        return;
    case QGeoPositionInfoSource::AccessError:
        // Listeners get the error before the status change.
        emit didFailWithError(LocationError{LocationErrorCode::denied, errorText(error)});
        if (m_requesting)
            finishRequest(LocationAuthorizationStatus::denied);
        else if (m_status != LocationAuthorizationStatus::denied)
            changeStatus(LocationAuthorizationStatus::denied);
        return;
    case QGeoPositionInfoSource::ClosedError:
        emit didFailWithError(LocationError{LocationErrorCode::other, errorText(error)});
        // Before any fix it means there is no service to ask; later it may be a restart
        // of the service, which does not take access away.
        if (m_requesting)
            finishRequest(LocationAuthorizationStatus::restricted);
        return;
    case QGeoPositionInfoSource::UpdateTimeoutError:
        // No fix yet; a running request waits for its own time-out.
        emit didFailWithError(LocationError{LocationErrorCode::locationUnknown, errorText(error)});
        return;
    case QGeoPositionInfoSource::UnknownSourceError:
        // The request ends undecided, as on its time-out, so m_status stays notDetermined and a
        // new request can run.
        emit didFailWithError(LocationError{LocationErrorCode::other, errorText(error)});
        if (m_requesting)
            finishRequest(LocationAuthorizationStatus::notDetermined);
        return;
    }
}

} // namespace tamlo

#include "moc_QtLocationProvider.cpp"
