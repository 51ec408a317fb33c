#pragma once

#include <QDateTime>

#include <optional>

namespace tamlo {

// When the person last used the keyboard or the mouse, as the desktop knows it.
// Only the moment is ever read: no key codes, no positions, no event contents.
class InputActivityMonitor
{
public:
    virtual ~InputActivityMonitor() = default;

    // Starts watching. False when the desktop offers no idle time; the monitor then
    // reports nothing and callers measure idleness some other way.
    virtual bool start() = 0;
    virtual void stop() = 0;

    // The moment of the latest keyboard or mouse input; nothing when unknown (not
    // started, or the desktop stopped answering). Cheap enough to ask once a second
    // on the main thread.
    virtual std::optional<QDateTime> lastInputTime() = 0;
};

} // namespace tamlo
