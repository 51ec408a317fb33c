#pragma once

#include "platform/Clock.h"
#include "platform/InputActivityMonitor.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>

struct xcb_connection_t;

namespace tamlo {

// The X server's idle time: how long ago the last keyboard or mouse input of any
// client came.
//
// Where the server has the SYNC extension's IDLETIME counter (every X.Org server),
// the server says when the idle time reaches the pause and when input ends a pause
// (two alarms), and a read only takes in what it said meanwhile, without a round
// trip and without waking the program in between: while input comes without such a
// pause, the last input is now; during one, the moment the alarm gave. The answer is
// therefore at most one pause later than the truth while someone works, and right
// (to the interval between reads) once they stop. Without the counter, the
// screensaver extension's idle time is asked at each read (a round trip).
class X11IdleMonitor final : public InputActivityMonitor
{
public:
    // The pause after which the server reports idleness.
    static constexpr std::chrono::milliseconds kPause{10000};

    // displayName empty: the DISPLAY of the environment.
    explicit X11IdleMonitor(const Clock &clock, QByteArray displayName = {}, std::chrono::milliseconds pause = kPause);
    ~X11IdleMonitor() override;

    // False without a reachable display or without either extension.
    bool start() override;
    void stop() override;
    std::optional<QDateTime> lastInputTime() override;

    // The server reports idleness by events (the IDLETIME counter).
    bool followsEvents() const { return m_idleAlarm != 0; }

private:
    bool startAlarms();
    void armAlarm(std::uint32_t alarm, bool idle);
    void drainEvents();
    std::optional<QDateTime> askScreenSaver();
    void lost();

    const Clock &m_clock;
    QByteArray m_displayName;
    std::chrono::milliseconds m_pause;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    bool m_loggedFailure = false;

    // Followed by events: the alarms, their event code, and what they said.
    std::uint32_t m_idleAlarm = 0;   // the idle time reached the pause
    std::uint32_t m_activeAlarm = 0; // input ended a pause
    std::uint8_t m_alarmEvent = 0;
    bool m_paused = false;
    QDateTime m_lastInput; // during a pause
};

} // namespace tamlo
