#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

#include <functional>
#include <optional>

namespace tamlo::test {

// Runs the event loop until done() holds. The guard only keeps a broken test from
// hanging; nothing asserts on time. False when the guard ran out.
inline bool spinUntil(const std::function<bool()> &done, int guardMs = 15000)
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > guardMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Starts an asynchronous call, start(context, completion), and waits for what its
// completion receives; nothing when it never came.
template <typename T, typename Start> std::optional<T> awaitResult(Start start)
{
    std::optional<T> result;
    QObject context;
    start(&context, [&result](T value) { result = std::move(value); });
    spinUntil([&result] { return result.has_value(); });
    return result;
}

} // namespace tamlo::test
