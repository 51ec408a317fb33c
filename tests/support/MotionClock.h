#pragma once

// Header-only so that tests/support itself needs no view library; suites that
// include it link tamlo_ui_components.
#include "FakeClock.h"
#include "ManualScheduler.h"
#include "ui/components/Motion.h"

namespace tamlo::test {

// Animations on, their frames run by the test: advance() moves the fake clock and
// runs the frames that fall due on the way. Puts the program's clock and the former
// switch back when it goes.
class MotionClock
{
public:
    MotionClock()
        : m_wasEnabled(Motion::animationsEnabled())
    {
        Motion::setClock(clock, scheduler);
        Motion::setAnimationsEnabled(true);
    }
    ~MotionClock()
    {
        Motion::setAnimationsEnabled(m_wasEnabled);
        Motion::useSystemClock();
    }
    MotionClock(const MotionClock &) = delete;
    MotionClock &operator=(const MotionClock &) = delete;

    void advance(double seconds) { scheduler.advance(seconds); }
    // Frames waiting: none once nothing moves.
    int pendingFrames() const { return scheduler.pendingCount(); }

    FakeClock clock;
    ManualScheduler scheduler{clock};

private:
    bool m_wasEnabled;
};

} // namespace tamlo::test
