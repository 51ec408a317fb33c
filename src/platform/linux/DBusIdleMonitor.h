#pragma once

#include "platform/Clock.h"
#include "platform/InputActivityMonitor.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace tamlo {

// The desktop's idle time on the session bus, for desktops without an X11 display:
// GNOME's idle monitor (org.gnome.Mutter.IdleMonitor, GetIdletime) or the
// screensaver service's session idle time (org.freedesktop.ScreenSaver,
// GetSessionIdleTime). Both answer in milliseconds.
//
// Reads never block: each one hands back the latest answer and asks again in the
// background, so the moment it reports is at most one read old.
class DBusIdleMonitor final : public QObject, public InputActivityMonitor
{
    Q_OBJECT
public:
    DBusIdleMonitor(const Clock &clock, QDBusConnection bus, QObject *parent = nullptr);
    ~DBusIdleMonitor() override;

    // Asks the two services in turn (waiting at most a second for each) and keeps
    // the first that answers; false when neither does.
    bool start() override;
    void stop() override;
    std::optional<QDateTime> lastInputTime() override;

private:
    enum class Source { none, mutter, screenSaver };

    QDBusMessage request(Source source) const;
    bool absorb(const QDBusMessage &reply);

    const Clock &m_clock;
    QDBusConnection m_bus;
    Source m_source = Source::none;
    QPointer<QDBusPendingCallWatcher> m_pending;
    std::optional<QDateTime> m_lastInput;
    bool m_loggedFailure = false;
};

} // namespace tamlo
