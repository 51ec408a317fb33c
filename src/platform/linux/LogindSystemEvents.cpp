/*
 * Turns logind's sleep and shutdown signals and the screensavers' ActiveChanged signal into
 * SystemEvents signals. start() connects everything once: on the system bus it subscribes to
 * PrepareForSleep and PrepareForShutdown and asynchronously requests a delay inhibitor; on the
 * session bus it subscribes to ActiveChanged at three screensaver paths. The inhibitor is released
 * right after willSleep or willPowerOff is emitted and requested again on wake or when a shutdown
 * is called off. m_screensAsleep filters repeated screensaver states.
 */
#include "platform/linux/LogindSystemEvents.h"

#include "platform/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tamlo {

namespace {

const QString kLoginService = QString::fromLatin1(LogindSystemEvents::kLoginService);
const QString kLoginPath = QString::fromLatin1(LogindSystemEvents::kLoginPath);
const QString kLoginInterface = QString::fromLatin1(LogindSystemEvents::kLoginInterface);

bool serviceRegistered(const QDBusConnection &bus, const QString &service)
{
    const QDBusConnectionInterface *interface = bus.interface();
    return interface && interface->isServiceRegistered(service).value();
}

} // namespace

LogindSystemEvents::LogindSystemEvents(QDBusConnection systemBus, QDBusConnection sessionBus, QObject *parent)
    : SystemEvents(parent)
    , m_systemBus(std::move(systemBus))
    , m_sessionBus(std::move(sessionBus))
{}

LogindSystemEvents::LogindSystemEvents(QObject *parent)
    : LogindSystemEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{}

LogindSystemEvents::~LogindSystemEvents() = default;

void LogindSystemEvents::start()
{
    // m_started is set before any bus check, so a start() that found no bus is not retried.
    if (m_started)
        return;
    m_started = true;

    if (!m_systemBus.isConnected()) {
        TAMLO_DEBUG(QStringLiteral("[SystemEvents] No system bus: sleep, wake and power-off are not followed"));
    } else {
        // The subscriptions are made even when logind is not registered yet; only the inhibitor
        // needs the service present now.
        m_systemBus.connect(kLoginService, kLoginPath, kLoginInterface, QStringLiteral("PrepareForSleep"), this,
                            SLOT(onPrepareForSleep(bool)));
        m_systemBus.connect(kLoginService, kLoginPath, kLoginInterface, QStringLiteral("PrepareForShutdown"), this,
                            SLOT(onPrepareForShutdown(bool)));
        if (serviceRegistered(m_systemBus, kLoginService))
            takeInhibitor();
        else
            TAMLO_DEBUG(
                QStringLiteral("[SystemEvents] No login manager (logind): sleep, wake and power-off are not followed"));
    }

    if (!m_sessionBus.isConnected()) {
        TAMLO_DEBUG(QStringLiteral("[SystemEvents] No session bus: the screens' sleep is not followed"));
        return;
    }
    // Any sender: the screensaver may start after us.
    const struct
    {
        const char *path;
        const char *interface;
    } screenSavers[] = {
        {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
        {"/ScreenSaver", "org.freedesktop.ScreenSaver"},
        {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    };
    // An empty service matches the signal from whichever sender serves these path and interface
    // pairs.
    for (const auto &saver : screenSavers) {
        m_sessionBus.connect(QString(), QString::fromLatin1(saver.path), QString::fromLatin1(saver.interface),
                             QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActiveChanged(bool)));
    }
    if (!serviceRegistered(m_sessionBus, QStringLiteral("org.freedesktop.ScreenSaver")) &&
        !serviceRegistered(m_sessionBus, QStringLiteral("org.gnome.ScreenSaver")))
        TAMLO_DEBUG(QStringLiteral(
            "[SystemEvents] No screensaver service yet: the screens' sleep is followed once one starts"));
}

void LogindSystemEvents::takeInhibitor()
{
    // A held descriptor or a pending request makes this do nothing, so a wake and a called-off
    // shutdown close together ask only once.
    if (m_inhibitor.isValid() || m_inhibitorRequested)
        return;
    m_inhibitorRequested = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLoginService, kLoginPath, kLoginInterface, QStringLiteral("Inhibit"));
    // Arguments are what, who, why and mode; "delay" makes logind wait for the descriptor to close
    // instead of refusing sleep or shutdown.
    call << QStringLiteral("sleep:shutdown") << QStringLiteral("Tamlo")
         << QStringLiteral("Saving the running focus session") << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        m_inhibitorRequested = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError() || !reply.value().isValid()) {
            // Only the first failure is logged; later requests fail silently but are still retried
            // on every wake.
            if (!m_loggedInhibitFailure) {
                m_loggedInhibitFailure = true;
                TAMLO_DEBUG(QStringLiteral("[SystemEvents] No delay inhibitor: ") + reply.error().message());
            }
            return;
        }
        // Holding this descriptor is what keeps the inhibitor; releaseInhibitor drops it.
        m_inhibitor = reply.value();
    });
}

void LogindSystemEvents::releaseInhibitor()
{
    // Closing our copy of the descriptor lets the system go on.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void LogindSystemEvents::onPrepareForSleep(bool start)
{
    if (start) {
        // Emitted before the release, so the handlers run while logind still waits on the
        // inhibitor.
        emit willSleep();
        releaseInhibitor();
    } else {
        // Requested again before didWake so the next sleep can be delayed; the request is
        // asynchronous and may still be pending when the handlers run.
        takeInhibitor();
        emit didWake();
    }
}

void LogindSystemEvents::onPrepareForShutdown(bool start)
{
    if (start) {
        emit willPowerOff();
        releaseInhibitor();
    } else {
        // The shutdown was called off.
        takeInhibitor();
    }
}

void LogindSystemEvents::onScreenSaverActiveChanged(bool active)
{
    // Drops repeats, such as ActiveChanged(true) arriving from more than one of the subscribed
    // screensaver interfaces for one lock.
    if (active == m_screensAsleep)
        return;
    m_screensAsleep = active;
    if (active)
        emit screensDidSleep();
    else
        emit screensDidWake();
}

} // namespace tamlo

#include "moc_LogindSystemEvents.cpp"
