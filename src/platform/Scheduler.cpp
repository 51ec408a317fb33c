#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace tamlo {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Repeating tasks of whole seconds on the main thread run on one timer whose
// firings fall on a common grid of seconds: the once-a-second tasks (the focus
// engine's tick, the tracker's poll) and the slower ones (polls every 15, 30 or 300
// seconds) then wake the program together, once a second at most, instead of each at
// its own moment. The timer waits for the next task due, so it is still when nothing
// is due.
class SecondGrid final : public QObject
{
public:
    struct Entry
    {
        milliseconds period;
        Clock::time_point due;
        QPointer<QObject> context;
        bool hasContext = false;
        bool active = true;
        std::function<void()> task;
    };

    // The grid of the running application (made with it, gone with it).
    static SecondGrid *instance()
    {
        static QPointer<SecondGrid> grid;
        if (!grid)
            grid = new SecondGrid(QCoreApplication::instance());
        return grid;
    }

    std::shared_ptr<Entry> add(milliseconds period, QObject *context, std::function<void()> task)
    {
        auto entry = std::make_shared<Entry>();
        entry->period = period;
        entry->context = context;
        entry->hasContext = context != nullptr;
        entry->task = std::move(task);
        // The first point of the grid at least one period less a second away: the
        // first run comes between period - 1 s and period from now.
        const Clock::time_point now = Clock::now();
        entry->due = pointAfter(now + period - std::chrono::seconds(1));
        m_entries.push_back(entry);
        rearm(now);
        return entry;
    }

    void remove(const std::shared_ptr<Entry> &entry)
    {
        entry->active = false;
        std::erase(m_entries, entry);
        if (m_entries.empty())
            m_timer.stop();
    }

private:
    explicit SecondGrid(QObject *parent)
        : QObject(parent)
        , m_origin(Clock::now())
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &SecondGrid::fire);
    }

    // The first point of the grid after moment.
    Clock::time_point pointAfter(Clock::time_point moment) const
    {
        const auto since = std::chrono::duration_cast<milliseconds>(moment - m_origin).count();
        return m_origin + milliseconds((since / 1000 + 1) * 1000);
    }

    void fire()
    {
        // A timer fires a little late, never early by more than its rounding: what is
        // due within half a second runs now.
        const Clock::time_point now = Clock::now();
        const std::vector<std::shared_ptr<Entry>> due = [&] {
            std::vector<std::shared_ptr<Entry>> result;
            for (const std::shared_ptr<Entry> &entry : m_entries) {
                if (entry->due <= now + milliseconds(500))
                    result.push_back(entry);
            }
            return result;
        }();
        for (const std::shared_ptr<Entry> &entry : due) {
            // The next run keeps to the grid; one that fell far behind (a suspended
            // computer) skips the runs it missed.
            entry->due += entry->period;
            if (entry->due <= now)
                entry->due = pointAfter(now + entry->period - std::chrono::seconds(1));
        }
        for (const std::shared_ptr<Entry> &entry : due) {
            if (!entry->active)
                continue; // cancelled by a task that ran before it
            if (entry->hasContext && !entry->context) {
                remove(entry);
                continue;
            }
            entry->task();
        }
        rearm(Clock::now());
    }

    void rearm(Clock::time_point now)
    {
        if (m_entries.empty()) {
            m_timer.stop();
            return;
        }
        Clock::time_point next = m_entries.front()->due;
        for (const std::shared_ptr<Entry> &entry : m_entries)
            next = std::min(next, entry->due);
        const auto wait = std::chrono::duration_cast<milliseconds>(next - now);
        m_timer.start(std::max(wait, milliseconds(0)));
    }

    const Clock::time_point m_origin;
    QTimer m_timer;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

class GridTask final : public ScheduledTask
{
public:
    GridTask(milliseconds period, QObject *context, std::function<void()> task)
        : m_grid(SecondGrid::instance())
        , m_entry(m_grid->add(period, context, std::move(task)))
    {}
    ~GridTask() override { cancel(); }

    void cancel() override
    {
        if (m_grid && m_entry->active)
            m_grid->remove(m_entry);
        m_entry->active = false;
    }
    bool isActive() const override { return m_grid && m_entry->active && (!m_entry->hasContext || m_entry->context); }

private:
    QPointer<SecondGrid> m_grid;
    std::shared_ptr<SecondGrid::Entry> m_entry;
};

class QtScheduledTask final : public ScheduledTask
{
public:
    QtScheduledTask(Scheduler::Duration delay, bool repeating, QObject *context, std::function<void()> task)
    {
        m_timer.setSingleShot(!repeating);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(std::max(delay, Scheduler::Duration(0)));
        QObject::connect(&m_timer, &QTimer::timeout, context ? context : &m_timer,
                         [task = std::move(task)] { task(); });
        m_timer.start();
    }

    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

Scheduler &Scheduler::main()
{
    static QtScheduler scheduler;
    return scheduler;
}

std::unique_ptr<ScheduledTask> QtScheduler::schedule(Duration delay, bool repeating, QObject *context,
                                                     std::function<void()> task)
{
    if (repeating && delay.count() > 0 && delay.count() % 1000 == 0 && onMainThread())
        return std::make_unique<GridTask>(delay, context, std::move(task));
    return std::make_unique<QtScheduledTask>(delay, repeating, context, std::move(task));
}

void QtScheduler::singleShot(Duration delay, QObject *context, std::function<void()> task)
{
    Q_ASSERT(context);
    // A moment already past is now.
    QTimer::singleShot(std::max(delay, Duration(0)), Qt::PreciseTimer, context, std::move(task));
}

} // namespace tamlo
