#pragma once

#include "platform/Numeric.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace tamlo {

// A timer or delayed task handed out by a Scheduler. Destroying the handle cancels it.
class ScheduledTask
{
public:
    virtual ~ScheduledTask() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Every wait and timer in the models goes through a Scheduler, so tests replace real
// time with a manual scheduler and run hours of timers instantly.
class Scheduler
{
public:
    using Duration = std::chrono::milliseconds;

    virtual ~Scheduler() = default;

    // Runs task after delay, once, or every interval when repeating. The task never
    // runs after the handle is destroyed or cancelled, nor after context is destroyed.
    virtual std::unique_ptr<ScheduledTask> schedule(Duration delay, bool repeating, QObject *context,
                                                    std::function<void()> task) = 0;

    // A one-shot task whose lifetime is bound to context alone (fire and forget).
    virtual void singleShot(Duration delay, QObject *context, std::function<void()> task) = 0;

    // The scheduler of the running program, backed by QTimer on the calling thread.
    static Scheduler &main();
};

// QTimer-backed scheduler. Tasks run on the thread that scheduled them.
class QtScheduler final : public Scheduler
{
public:
    std::unique_ptr<ScheduledTask> schedule(Duration delay, bool repeating, QObject *context,
                                            std::function<void()> task) override;
    void singleShot(Duration delay, QObject *context, std::function<void()> task) override;
};

// Seconds as the scheduler's unit, for rules written in seconds: to the nearest
// millisecond, halves away from zero (also below zero); not a number gives none.
inline Scheduler::Duration seconds(double s)
{
    return Scheduler::Duration(roundToInt64(s * 1000.0));
}

} // namespace tamlo
