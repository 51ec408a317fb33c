/*
 * Runs submitted closures one at a time, in submission order, on a single owned thread. async and
 * sync both go through enqueue under m_mutex, and run pops tasks from the front. Stopping sets
 * m_stopping; run then drains what is left, sets m_finished and exits, after which enqueue refuses
 * new tasks.
 */
#include "store/SerialQueue.h"

#include "platform/Log.h"

#include <exception>
#include <future>

namespace tamlo {

SerialQueue::SerialQueue()
    : m_thread([this] { run(); })
{}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool SerialQueue::stopWithin(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
    if (!m_stopped.wait_for(lock, limit, [this] { return m_finished; }))
        return false;
    lock.unlock();
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void SerialQueue::async(std::function<void()> task)
{
    enqueue(std::move(task));
}

bool SerialQueue::enqueue(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        // A task added after a stop was asked, but before the queue has drained, is still accepted
        // and runs.
        if (m_finished)
            return false; // stopped: nothing runs there any more
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

void SerialQueue::sync(const std::function<void()> &task)
{
    // Runs inline on the worker itself, because a queued task there would wait on one that can
    // only run after the current task returns.
    if (isCurrentThread()) {
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    const bool queued = enqueue([&task, &done] {
        try {
            task();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    if (!queued) {
        task(); // the thread has stopped: nothing else runs
        return;
    }
    // task and done are captured by reference, which holds only because this call blocks here
    // until the wrapper has run.
    finished.get();
}

bool SerialQueue::isCurrentThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // Tasks left after m_stopping still run first; the thread finishes only with an empty
            // deque.
            if (m_tasks.empty()) {
                // Stopping, and nothing left to run.
                m_finished = true;
                m_stopped.notify_all();
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // A failing async task is logged and dropped so the worker keeps going; sync's wrapper has
        // already caught its own exception.
        try {
            task();
        } catch (const std::exception &error) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Queued task failed: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Queued task failed"));
        }
    }
}

} // namespace tamlo
