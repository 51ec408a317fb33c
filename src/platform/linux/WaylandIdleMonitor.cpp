#include "platform/linux/WaylandIdleMonitor.h"

#include "platform/linux/WaylandConnection.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <wayland-client.h>

namespace tamlo {

// One subscription to the compositor's idle notices, in whichever protocol it speaks.
struct WaylandIdleMonitor::Notification
{
    const Clock &clock;
    std::chrono::milliseconds noticeTime;
    ext_idle_notifier_v1 *notifier = nullptr;
    ext_idle_notification_v1 *notification = nullptr;
    org_kde_kwin_idle *kdeIdle = nullptr;
    org_kde_kwin_idle_timeout *kdeTimeout = nullptr;
    // The moment the seat went idle, minus the notice time; nothing while in use.
    std::optional<QDateTime> idleSince;

    void idled() { idleSince = clock.now().addMSecs(-noticeTime.count()); }
    void resumed() { idleSince.reset(); }

    static void onIdled(void *data, ext_idle_notification_v1 *) { static_cast<Notification *>(data)->idled(); }
    static void onResumed(void *data, ext_idle_notification_v1 *) { static_cast<Notification *>(data)->resumed(); }
    static void onKdeIdle(void *data, org_kde_kwin_idle_timeout *) { static_cast<Notification *>(data)->idled(); }
    static void onKdeResumed(void *data, org_kde_kwin_idle_timeout *) { static_cast<Notification *>(data)->resumed(); }

    static const ext_idle_notification_v1_listener kListener;
    static const org_kde_kwin_idle_timeout_listener kKdeListener;

    ~Notification()
    {
        if (notification)
            ext_idle_notification_v1_destroy(notification);
        if (notifier)
            ext_idle_notifier_v1_destroy(notifier);
        if (kdeTimeout)
            org_kde_kwin_idle_timeout_release(kdeTimeout);
        if (kdeIdle)
            org_kde_kwin_idle_destroy(kdeIdle);
    }
};

const ext_idle_notification_v1_listener WaylandIdleMonitor::Notification::kListener = {
    .idled = &Notification::onIdled,
    .resumed = &Notification::onResumed,
};

const org_kde_kwin_idle_timeout_listener WaylandIdleMonitor::Notification::kKdeListener = {
    .idle = &Notification::onKdeIdle,
    .resumed = &Notification::onKdeResumed,
};

WaylandIdleMonitor::WaylandIdleMonitor(std::shared_ptr<WaylandConnection> connection, const Clock &clock,
                                       std::chrono::milliseconds noticeTime)
    : m_connection(std::move(connection))
    , m_clock(clock)
    , m_noticeTime(noticeTime)
{}

WaylandIdleMonitor::~WaylandIdleMonitor()
{
    stop();
    if (m_seat)
        wl_seat_destroy(m_seat);
}

bool WaylandIdleMonitor::start()
{
    if (m_notification)
        return true;
    if (m_connection->isBroken())
        return false;
    if (!m_seat)
        m_seat = static_cast<wl_seat *>(m_connection->bind(wl_seat_interface, 1));
    if (!m_seat)
        return false;
    auto notification = std::make_unique<Notification>(Notification{m_clock, m_noticeTime});
    const auto timeout = std::uint32_t(m_noticeTime.count());
    notification->notifier = static_cast<ext_idle_notifier_v1 *>(m_connection->bind(ext_idle_notifier_v1_interface, 1));
    if (notification->notifier) {
        notification->notification =
            ext_idle_notifier_v1_get_idle_notification(notification->notifier, timeout, m_seat);
        ext_idle_notification_v1_add_listener(notification->notification, &Notification::kListener, notification.get());
    } else {
        notification->kdeIdle = static_cast<org_kde_kwin_idle *>(m_connection->bind(org_kde_kwin_idle_interface, 1));
        if (!notification->kdeIdle)
            return false;
        notification->kdeTimeout = org_kde_kwin_idle_get_idle_timeout(notification->kdeIdle, m_seat, timeout);
        org_kde_kwin_idle_timeout_add_listener(notification->kdeTimeout, &Notification::kKdeListener,
                                               notification.get());
    }
    m_connection->flush();
    m_notification = std::move(notification);
    return true;
}

void WaylandIdleMonitor::stop()
{
    m_notification.reset();
    m_connection->flush();
}

std::optional<QDateTime> WaylandIdleMonitor::lastInputTime()
{
    if (!m_notification || m_connection->isBroken())
        return std::nullopt;
    return m_notification->idleSince ? *m_notification->idleSince : m_clock.now();
}

QString WaylandIdleMonitor::protocolName() const
{
    if (!m_notification)
        return {};
    return m_notification->notifier ? QStringLiteral("ext-idle-notify") : QStringLiteral("KDE idle");
}

} // namespace tamlo
