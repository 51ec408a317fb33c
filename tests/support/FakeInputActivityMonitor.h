#pragma once

#include "platform/InputActivityMonitor.h"

namespace tamlo::test {

// The desktop's last input moment, set by the test.
class FakeInputActivityMonitor final : public InputActivityMonitor
{
public:
    bool start() override
    {
        ++startCount;
        running = available;
        return available;
    }
    void stop() override
    {
        ++stopCount;
        running = false;
    }
    std::optional<QDateTime> lastInputTime() override { return running ? lastInput : std::nullopt; }

    bool available = true; // what start() answers
    bool running = false;
    std::optional<QDateTime> lastInput;
    int startCount = 0;
    int stopCount = 0;
};

} // namespace tamlo::test
