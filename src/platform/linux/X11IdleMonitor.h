#pragma once

#include "platform/Clock.h"
#include "platform/InputActivityMonitor.h"

#include <QByteArray>

#include <cstdint>

struct xcb_connection_t;

namespace tamlo {

// The X server's idle counter (the screensaver extension): milliseconds since the
// last keyboard or mouse input of any client. Asked synchronously at each read.
class X11IdleMonitor final : public InputActivityMonitor
{
public:
    // displayName empty: the DISPLAY of the environment.
    explicit X11IdleMonitor(const Clock &clock, QByteArray displayName = {});
    ~X11IdleMonitor() override;

    // False without a reachable display or without the screensaver extension.
    bool start() override;
    void stop() override;
    std::optional<QDateTime> lastInputTime() override;

private:
    const Clock &m_clock;
    QByteArray m_displayName;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    bool m_loggedFailure = false;
};

} // namespace tamlo
