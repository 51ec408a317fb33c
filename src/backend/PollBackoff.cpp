/*
 * Keeps the skip count for a polling timer: tick spends the skipped ticks, and finished sets the
 * next wait from the failure count.
 */
#include "backend/PollBackoff.h"

#include <algorithm>

namespace tamlo {

bool PollBackoff::tick()
{
    if (m_inFlight)
        return false;
    if (m_ticksToSkip > 0) {
        --m_ticksToSkip;
        return false;
    }
    m_inFlight = true;
    return true;
}

void PollBackoff::finished(bool succeeded)
{
    if (!m_inFlight)
        return; // a poll from before a reset
    m_inFlight = false;
    if (succeeded) {
        m_failures = 0;
        m_ticksToSkip = 0;
        return;
    }
    ++m_failures;
    // Failures 1, 2 and 3 wait 2, 4 and 8 ticks (1, 3 and 7 skipped). From 4 on, the cap applies
    // directly, so the shift never grows with the count.
    const int wait = m_failures >= 4 ? kMaxTicks : std::min(1 << m_failures, kMaxTicks);
    m_ticksToSkip = wait - 1;
}

void PollBackoff::reset()
{
    m_inFlight = false;
    m_failures = 0;
    m_ticksToSkip = 0;
}

} // namespace tamlo
