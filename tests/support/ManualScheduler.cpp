/*
 * Keeps tasks as shared entries in one list and runs them only inside advance(), on the fake
 * clock. schedule() returns a Handle that shares the entry, so cancelling or destroying the handle
 * marks it inactive; singleShot() keeps no handle. Each pass of advance() prunes dead entries,
 * takes the earliest due one (ties by sequence), sets the clock to its due time, runs it, and
 * finally moves the clock to the target.
 */
#include "ManualScheduler.h"

#include <algorithm>

namespace tamlo::test {

// sequence orders entries with equal due times by when they were scheduled; hasContext tells "no
// context given" apart from "context destroyed", since the QPointer is null in both.
struct ManualScheduler::Entry
{
    QDateTime due;
    quint64 sequence = 0;
    Duration interval{0};
    bool repeating = false;
    bool active = true;
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void()> task;
};

class ManualScheduler::Handle final : public ScheduledTask
{
public:
    explicit Handle(std::shared_ptr<Entry> entry)
        : m_entry(std::move(entry))
    {}
    // Dropping the handle cancels the task, so a caller that discards the returned pointer stops
    // it at once.
    ~Handle() override { cancel(); }
    void cancel() override { m_entry->active = false; }
    bool isActive() const override { return m_entry->active; }

private:
    std::shared_ptr<Entry> m_entry;
};

ManualScheduler::ManualScheduler(FakeClock &clock)
    : m_clock(clock)
{}

ManualScheduler::~ManualScheduler() = default;

std::shared_ptr<ManualScheduler::Entry> ManualScheduler::addEntry(Duration delay, bool repeating, QObject *context,
                                                                  std::function<void()> task)
{
    auto entry = std::make_shared<Entry>();
    entry->due = m_clock.now().addMSecs(delay.count());
    entry->sequence = m_sequence++;
    entry->interval = delay;
    entry->repeating = repeating;
    entry->hasContext = context != nullptr;
    entry->context = context;
    entry->task = std::move(task);
    m_entries.push_back(entry);
    return entry;
}

std::unique_ptr<ScheduledTask> ManualScheduler::schedule(Duration delay, bool repeating, QObject *context,
                                                         std::function<void()> task)
{
    return std::make_unique<Handle>(addEntry(delay, repeating, context, std::move(task)));
}

void ManualScheduler::singleShot(Duration delay, QObject *context, std::function<void()> task)
{
    // Owned by the scheduler alone: cancelled only by the context's destruction.
    addEntry(delay, false, context, std::move(task));
}

void ManualScheduler::advance(double seconds)
{
    // The target is fixed up front, so tasks scheduled by running tasks inside the window also run
    // in this call.
    const QDateTime target = addSeconds(m_clock.now(), seconds);
    for (;;) {
        // Pruning on every pass picks up cancellations and destroyed contexts caused by the task
        // just run.
        std::erase_if(m_entries,
                      [](const std::shared_ptr<Entry> &e) { return !e->active || (e->hasContext && !e->context); });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == m_entries.end() || (*next)->due > target)
            break;
        std::shared_ptr<Entry> entry = *next;
        if (entry->due > m_clock.now())
            m_clock.set(entry->due);
        if (entry->repeating) {
            // At least 1 ms, so a zero-interval repeating task ends: advance(1) runs it at +0, +1
            // … +1000 ms, 1001 times.
            entry->due = entry->due.addMSecs(std::max<qint64>(entry->interval.count(), 1));
            entry->sequence = m_sequence++;
        } else {
            entry->active = false;
        }
        auto task = entry->task; // the task may cancel itself
        task();
    }
    // The clock ends exactly at the target even when nothing was due.
    if (target > m_clock.now())
        m_clock.set(target);
}

int ManualScheduler::pendingCount() const
{
    // Mirrors the pruning rule, so entries not yet erased are not counted.
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const std::shared_ptr<Entry> &e) {
        return e->active && (!e->hasContext || e->context);
    }));
}

} // namespace tamlo::test
