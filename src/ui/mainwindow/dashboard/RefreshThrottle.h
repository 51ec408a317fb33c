#pragma once

#include "platform/Scheduler.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace tamlo {

class Clock;

// Lets through at most one refresh per interval. A push after a quiet interval
// refreshes at once; pushes within the interval after a refresh wait and are answered
// by one refresh at its end, which then reads the latest values.
class RefreshThrottle
{
public:
    // refresh runs on context's thread and never after context is gone.
    RefreshThrottle(const Clock &clock, Scheduler &scheduler, Scheduler::Duration interval, QObject *context,
                    std::function<void()> refresh);
    ~RefreshThrottle();

    void push();
    // Drops a waiting refresh; the next push starts afresh.
    void cancel();

    bool isWaiting() const;

private:
    void run();

    const Clock &m_clock;
    Scheduler &m_scheduler;
    Scheduler::Duration m_interval;
    QObject *m_context;
    std::function<void()> m_refresh;
    std::optional<QDateTime> m_lastRefresh;
    std::unique_ptr<ScheduledTask> m_waiting;
};

} // namespace tamlo
