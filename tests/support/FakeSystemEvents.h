#pragma once

// Header-only; suites that include it link tamlo_platform.
#include "platform/SystemEvents.h"

namespace tamlo::test {

// Sleep, wake and power-off announced by the test (emit the signals directly).
class FakeSystemEvents final : public SystemEvents
{
public:
    using SystemEvents::SystemEvents;

    void start() override { ++startCount; }

    // Observers of each announcement, for tests that check a component let go.
    int observerCount() const
    {
        return receivers(SIGNAL(willSleep())) + receivers(SIGNAL(screensDidSleep())) + receivers(SIGNAL(didWake())) +
               receivers(SIGNAL(screensDidWake())) + receivers(SIGNAL(willPowerOff()));
    }

    int startCount = 0;
};

} // namespace tamlo::test
