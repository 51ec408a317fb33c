#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <limits>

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
    while (!fired && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(task->isActive());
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
        EXPECT_EQ(seconds(row.seconds).count(), row.milliseconds);
    }
}
