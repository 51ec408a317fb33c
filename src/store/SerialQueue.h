#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tamlo {

// One worker thread that runs tasks one at a time in the order they were handed
// over. The session store runs its file work and user changes on it.
class SerialQueue
{
public:
    SerialQueue();
    // Runs what is still queued, then stops the thread.
    ~SerialQueue();

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // Returns at once; task runs after everything queued before it.
    void async(std::function<void()> task);
    // Runs task after everything queued before it and waits for it; an exception it
    // throws is rethrown here. Called from the queue's own thread, it runs inline.
    void sync(const std::function<void()> &task);

    bool isCurrentThread() const;
    // The worker's identity, for a caller that must tell it apart while the queue
    // itself is being taken down (its last tasks still run then).
    std::thread::id threadId() const { return m_thread.get_id(); }

    // Lets the thread run what is queued and stop, waiting at most limit. False when
    // it is still busy: the queue must then not be destroyed (its thread is left to
    // the end of the process) and takes no more tasks.
    bool stopWithin(std::chrono::milliseconds limit);

private:
    bool enqueue(std::function<void()> task);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_stopped;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    bool m_finished = false;
    std::thread m_thread; // last: starts after the members above exist
};

} // namespace tamlo
