#pragma once

#include "platform/Clock.h"
#include "platform/InputActivityMonitor.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

struct wl_seat;

namespace tamlo {

class WaylandConnection;

// The idle time of a Wayland compositor through its idle notification:
// ext_idle_notifier_v1, or KDE's older org_kde_kwin_idle where only that exists
// (Sway 1.7). The compositor says when the seat has had no input for the notice
// time and when input comes back, so nothing is polled: while input is recent the
// last input is taken as now (at most the notice time early), once the seat is idle
// it is the moment the notice time began.
class WaylandIdleMonitor final : public InputActivityMonitor
{
public:
    static constexpr std::chrono::milliseconds kDefaultNoticeTime{10000};

    WaylandIdleMonitor(std::shared_ptr<WaylandConnection> connection, const Clock &clock,
                       std::chrono::milliseconds noticeTime = kDefaultNoticeTime);
    ~WaylandIdleMonitor() override;

    // False when the compositor offers neither protocol or no seat.
    bool start() override;
    void stop() override;
    std::optional<QDateTime> lastInputTime() override;

    // The protocol in use: "ext-idle-notify" or "KDE idle"; empty when not started.
    QString protocolName() const;

private:
    struct Notification;

    std::shared_ptr<WaylandConnection> m_connection;
    const Clock &m_clock;
    std::chrono::milliseconds m_noticeTime;
    wl_seat *m_seat = nullptr;
    std::unique_ptr<Notification> m_notification;
};

} // namespace tamlo
