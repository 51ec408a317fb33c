/*
 * Drives ManualScheduler through a FakeClock to check due order and cancellation by handle and by
 * context, then QtScheduler on the real event loop, where each test spins processEvents under a
 * time limit until the callbacks have run. A task returned by schedule can be cancelled and
 * reports isActive, and destroying its QObject context ends it. The seconds helper turns a double
 * number of seconds into a whole count of milliseconds, and its rounding is checked at the end.
 */
#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace tamlo;
using namespace tamlo::test;

TEST(ManualScheduler, RunsTasksInDueOrderWithTheClockAtTheirTime)
{
    FakeClock clock;
    ManualScheduler scheduler(clock);
    const QDateTime start = clock.now();
    QStringList log;
    QObject context;
    auto repeating = scheduler.schedule(
        seconds(1), true, &context, [&] { log << QStringLiteral("tick@%1").arg(secondsBetween(start, clock.now())); });
    scheduler.singleShot(seconds(2.5), &context,
                         [&] { log << QStringLiteral("once@%1").arg(secondsBetween(start, clock.now())); });
    // Advancing 3 seconds runs everything due up to then, in due order, with the clock set to each
    // due time: the 1 s ticks at 1 and 2, the single shot at 2.5, then the tick at 3, which gives
    // the four log lines below.
    scheduler.advance(3);
    EXPECT_EQ(log, (QStringList{QStringLiteral("tick@1"), QStringLiteral("tick@2"), QStringLiteral("once@2.5"),
                                QStringLiteral("tick@3")}));
    EXPECT_EQ(secondsBetween(start, clock.now()), 3.0);

    repeating.reset(); // destroying the handle cancels
    scheduler.advance(5);
    EXPECT_EQ(log.size(), 4);
}

TEST(ManualScheduler, ContextDestructionCancels)
{
    FakeClock clock;
    ManualScheduler scheduler(clock);
    int calls = 0;
    auto context = std::make_unique<QObject>();
    scheduler.singleShot(seconds(1), context.get(), [&] { ++calls; });
    context.reset();
    scheduler.advance(2);
    EXPECT_EQ(calls, 0);
    // The cancelled task is also dropped from the queue, not only skipped when it comes due.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(QtScheduler, FiresOnTheEventLoop)
{
    QtScheduler scheduler;
    QObject context;
    bool fired = false;
    auto task = scheduler.schedule(std::chrono::milliseconds(1), false, &context, [&] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    // The 5-second cap keeps a scheduler that never fires from hanging the test; the test then
    // fails on fired.
    while (!fired && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(task->isActive());
}

// Repeating tasks of whole seconds, scheduled at different moments, run together:
// the program wakes once for all of them.
TEST(QtScheduler, RepeatingTasksOfWholeSecondsRunTogether)
{
    using Moment = std::chrono::steady_clock::time_point;
    QtScheduler scheduler;
    QObject context;
    std::vector<Moment> everySecond, everyTwo;
    const auto runFor = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    auto first = scheduler.schedule(seconds(1), true, &context,
                                    [&] { everySecond.push_back(std::chrono::steady_clock::now()); });
    // The second task is scheduled 350 ms after the first so the two start out of step; they can
    // only meet if the scheduler aligns whole-second intervals.
    runFor(350);
    auto second =
        scheduler.schedule(seconds(2), true, &context, [&] { everyTwo.push_back(std::chrono::steady_clock::now()); });
    runFor(4300);
    ASSERT_GE(everySecond.size(), 4u);
    ASSERT_GE(everyTwo.size(), 2u);
    for (const Moment &moment : everyTwo) {
        const auto nearest = std::min_element(everySecond.begin(), everySecond.end(), [&](Moment a, Moment b) {
            return std::chrono::abs(a - moment) < std::chrono::abs(b - moment);
        });
        EXPECT_LT(std::chrono::abs(*nearest - moment), std::chrono::milliseconds(20));
    }
    // Aligning must not make the one-second task run twice in quick succession: consecutive runs
    // stay more than 500 ms apart.
    for (size_t i = 1; i < everySecond.size(); ++i)
        EXPECT_GT(everySecond[i] - everySecond[i - 1], std::chrono::milliseconds(500));

    // Cancelled, or its context gone, a task runs no more.
    first->cancel();
    EXPECT_FALSE(first->isActive());
    const size_t ran = everySecond.size();
    auto gone = std::make_unique<QObject>();
    int orphanRuns = 0;
    auto orphan = scheduler.schedule(seconds(1), true, gone.get(), [&] { ++orphanRuns; });
    gone.reset();
    runFor(1300);
    EXPECT_EQ(everySecond.size(), ran);
    EXPECT_EQ(orphanRuns, 0);
    EXPECT_FALSE(orphan->isActive());
    // Cancelling one task and losing another's context leave the remaining task running.
    EXPECT_TRUE(second->isActive());
}

// A delay already past runs at once (the timer is never given a negative interval).
TEST(QtScheduler, APastMomentRunsAtOnce)
{
    QtScheduler scheduler;
    QObject context;
    int runs = 0;
    // A single shot and a scheduled task with negative delays must both fire.
    scheduler.singleShot(seconds(-2), &context, [&] { ++runs; });
    auto task = scheduler.schedule(seconds(-1), false, &context, [&] { ++runs; });
    QElapsedTimer timer;
    timer.start();
    while (runs < 2 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(runs, 2);
}

TEST(SchedulerSeconds, RoundToTheNearestMillisecondOnBothSidesOfZero)
{
    const struct
    {
        double seconds;
        long long milliseconds;
    } rows[] = {
        {1.5, 1500},   {0.0004, 0},       {0.0006, 1},
        {-0.0004, 0},  {-0.0006, -1}, // not cut toward zero
        {-1.5, -1500}, {std::nan(""), 0}, {1e300, std::numeric_limits<long long>::max()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.seconds);
        // seconds returns a count of milliseconds: 1.5 gives 1500, ±0.0004 rounds to 0 and ±0.0006
        // to ±1, NaN gives 0, and 1e300 is clamped to the largest long long.
        EXPECT_EQ(seconds(row.seconds).count(), row.milliseconds);
    }
}
