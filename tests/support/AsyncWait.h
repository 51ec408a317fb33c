#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace tamlo::test {

// Handles the events that come within ms, sleeping until the first of them (or until
// ms have passed). QCoreApplication::processEvents(flags, ms) returns at once when
// nothing is pending, and a wait built on it keeps a core busy and starves the
// programs and compositors a test waits on.
inline void waitForEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until done() holds. The guard only keeps a broken test from
// hanging; nothing asserts on time. False when the guard ran out.
inline bool spinUntil(const std::function<bool()> &done, int guardMs = 15000)
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > guardMs)
            return false;
        waitForEvents(20);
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
