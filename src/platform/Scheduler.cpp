#include "platform/Scheduler.h"

#include <QTimer>

namespace tamlo {

namespace {

class QtScheduledTask final : public ScheduledTask
{
public:
    QtScheduledTask(Scheduler::Duration delay, bool repeating, QObject *context, std::function<void()> task)
    {
        m_timer.setSingleShot(!repeating);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(delay);
        QObject::connect(&m_timer, &QTimer::timeout, context ? context : &m_timer,
                         [task = std::move(task)] { task(); });
        m_timer.start();
    }

    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

Scheduler &Scheduler::main()
{
    static QtScheduler scheduler;
    return scheduler;
}

std::unique_ptr<ScheduledTask> QtScheduler::schedule(Duration delay, bool repeating, QObject *context,
                                                     std::function<void()> task)
{
    return std::make_unique<QtScheduledTask>(delay, repeating, context, std::move(task));
}

void QtScheduler::singleShot(Duration delay, QObject *context, std::function<void()> task)
{
    Q_ASSERT(context);
    QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(task));
}

} // namespace tamlo
