#pragma once

#include "platform/Scheduler.h"

#include "FakeClock.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace tamlo::test {

// A scheduler driven by the test: advance() moves the fake clock forward and runs
// every task that falls due on the way, in due order, with the clock set to each
// task's due time. Nothing runs on its own.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(FakeClock &clock);
    ~ManualScheduler() override;

    std::unique_ptr<ScheduledTask> schedule(Duration delay, bool repeating, QObject *context,
                                            std::function<void()> task) override;
    void singleShot(Duration delay, QObject *context, std::function<void()> task) override;

    // Moves time forward by seconds, running what falls due.
    void advance(double seconds);
    // Runs the tasks due now without moving the clock.
    void runDue() { advance(0); }
    // The number of tasks waiting to run.
    int pendingCount() const;

private:
    struct Entry;
    class Handle;
    std::shared_ptr<Entry> addEntry(Duration delay, bool repeating, QObject *context, std::function<void()> task);
    std::vector<std::shared_ptr<Entry>> m_entries;
    FakeClock &m_clock;
    quint64 m_sequence = 0;
};

} // namespace tamlo::test
