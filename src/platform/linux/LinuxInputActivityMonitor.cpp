/*
 * Picks one working idle-time backend at start() and forwards lastInputTime() to it. On Wayland
 * the D-Bus monitor is tried before X11, elsewhere X11 first; each is kept only if its own start()
 * succeeds, and with neither the monitor logs and reports no time.
 */
#include "platform/linux/LinuxInputActivityMonitor.h"

#include "platform/Log.h"
#include "platform/linux/DBusIdleMonitor.h"
#include "platform/linux/X11IdleMonitor.h"

#include <QDBusConnection>

namespace tamlo {

LinuxInputActivityMonitor::LinuxInputActivityMonitor(const Clock &clock)
    : m_clock(clock)
{}

LinuxInputActivityMonitor::~LinuxInputActivityMonitor() = default;

bool LinuxInputActivityMonitor::start()
{
    if (m_active)
        return true;
    const bool wayland = qgetenv("XDG_SESSION_TYPE") == "wayland";
    auto x11 = [&]() -> std::unique_ptr<InputActivityMonitor> {
        // Without DISPLAY no X11 monitor is even constructed.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return nullptr;
        auto monitor = std::make_unique<X11IdleMonitor>(m_clock);
        return monitor->start() ? std::move(monitor) : nullptr;
    };
    auto dbus = [&]() -> std::unique_ptr<InputActivityMonitor> {
        auto monitor = std::make_unique<DBusIdleMonitor>(m_clock, QDBusConnection::sessionBus());
        return monitor->start() ? std::move(monitor) : nullptr;
    };
    // The second choice runs only when the first failed, so a Wayland session with no idle service
    // but an X11 DISPLAY ends on X11.
    m_active = wayland ? dbus() : x11();
    if (!m_active)
        m_active = wayland ? x11() : dbus();
    if (!m_active)
        TAMLO_DEBUG(QStringLiteral("[Input] No idle time available; idleness follows application changes"));
    return m_active != nullptr;
}

void LinuxInputActivityMonitor::stop()
{
    m_active.reset();
}

std::optional<QDateTime> LinuxInputActivityMonitor::lastInputTime()
{
    return m_active ? m_active->lastInputTime() : std::nullopt;
}

} // namespace tamlo
