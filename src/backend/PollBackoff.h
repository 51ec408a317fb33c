#pragma once

namespace tamlo {

// The pace of a poll that runs on a repeating timer: a tick polls unless the last
// poll is still on its way (its answers would otherwise pile up while the backend
// is slow and all arrive together when it recovers), and while polls fail, ticks
// are skipped: after n failures in a row the poll waits 2^n ticks, at most
// kMaxTicks. One success brings back every tick. Main thread only.
class PollBackoff
{
public:
    static constexpr int kMaxTicks = 8; // the longest wait, in ticks

    // A tick of the timer: true when it should poll now (the poll is then on its way).
    bool tick();
    // The poll that tick() allowed has ended.
    void finished(bool succeeded);
    // Forgets failures and a poll on its way (a stop, a new person).
    void reset();

    int failures() const { return m_failures; }

private:
    bool m_inFlight = false;
    int m_failures = 0;
    int m_ticksToSkip = 0;
};

} // namespace tamlo
