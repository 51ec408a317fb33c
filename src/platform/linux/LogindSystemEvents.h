#pragma once

#include "platform/SystemEvents.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

namespace tamlo {

// Sleep, wake and power-off from systemd-logind on the system bus, and the screens'
// sleep from the session's screensaver on the session bus.
//
//  - logind's PrepareForSleep(true) is willSleep, (false) didWake; PrepareForShutdown(true)
//    is willPowerOff. While the program runs it holds a "delay" inhibitor of sleep and
//    shutdown, so the system waits (up to logind's InhibitDelayMaxSec) until the
//    handlers of willSleep and willPowerOff have returned; it is released right after
//    them and taken again on wake (or when a shutdown is called off).
//  - The screensaver's ActiveChanged(true) is screensDidSleep, (false) screensDidWake
//    (org.freedesktop.ScreenSaver, and GNOME's org.gnome.ScreenSaver); repeats of the
//    same state are not reported twice.
// A bus or service that is missing is logged once and skipped.
class LogindSystemEvents final : public SystemEvents
{
    Q_OBJECT
public:
    static constexpr const char *kLoginService = "org.freedesktop.login1";
    static constexpr const char *kLoginPath = "/org/freedesktop/login1";
    static constexpr const char *kLoginInterface = "org.freedesktop.login1.Manager";

    LogindSystemEvents(QDBusConnection systemBus, QDBusConnection sessionBus, QObject *parent = nullptr);
    // The buses of the running session.
    explicit LogindSystemEvents(QObject *parent = nullptr);
    ~LogindSystemEvents() override;

    void start() override;

    // A delay inhibitor is held now.
    bool holdsInhibitor() const { return m_inhibitor.isValid(); }

private slots:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);
    void onScreenSaverActiveChanged(bool active);

private:
    void takeInhibitor();
    void releaseInhibitor();

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_started = false;
    bool m_inhibitorRequested = false;
    bool m_loggedInhibitFailure = false;
    bool m_screensAsleep = false;
};

} // namespace tamlo
