#pragma once

#include "platform/Clock.h"
#include "platform/InputActivityMonitor.h"

#include <memory>

namespace tamlo {

// The program's input monitor: the X11 idle counter, or the desktop's idle-time
// service on D-Bus where there is no X11 display. On a Wayland session the D-Bus
// service comes first, since an X11 compatibility display sees only its own clients'
// input. Without either it reports nothing (logged once) and the focus engine
// measures idleness from application changes.
class LinuxInputActivityMonitor final : public InputActivityMonitor
{
public:
    explicit LinuxInputActivityMonitor(const Clock &clock);
    ~LinuxInputActivityMonitor() override;

    bool start() override;
    void stop() override;
    std::optional<QDateTime> lastInputTime() override;

private:
    const Clock &m_clock;
    std::unique_ptr<InputActivityMonitor> m_active;
};

} // namespace tamlo
