#include "ui/mainwindow/dashboard/RefreshThrottle.h"

#include "platform/Clock.h"

namespace tamlo {

RefreshThrottle::RefreshThrottle(const Clock &clock, Scheduler &scheduler, Scheduler::Duration interval,
                                 QObject *context, std::function<void()> refresh)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_interval(interval)
    , m_context(context)
    , m_refresh(std::move(refresh))
{}

RefreshThrottle::~RefreshThrottle() = default;

bool RefreshThrottle::isWaiting() const
{
    return m_waiting && m_waiting->isActive();
}

void RefreshThrottle::push()
{
    if (isWaiting())
        return;
    const QDateTime now = m_clock.now();
    const qint64 since = m_lastRefresh ? m_lastRefresh->msecsTo(now) : m_interval.count();
    // A clock that went back counts as a quiet interval.
    if (since >= m_interval.count() || since < 0) {
        run();
        return;
    }
    // The handle stays until the next wait replaces it: a task must not end its own timer.
    m_waiting =
        m_scheduler.schedule(Scheduler::Duration(m_interval.count() - since), false, m_context, [this] { run(); });
}

void RefreshThrottle::cancel()
{
    m_waiting.reset();
}

void RefreshThrottle::run()
{
    m_lastRefresh = m_clock.now();
    m_refresh();
}

} // namespace tamlo
