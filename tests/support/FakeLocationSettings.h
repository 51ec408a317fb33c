#pragma once

#include "platform/LocationSettings.h"

namespace tamlo::test {

// The desktop's location settings, present or not; counts how often they were opened.
class FakeLocationSettings final : public LocationSettings
{
public:
    bool open() override
    {
        ++openCalls;
        return available;
    }

    bool available = true;
    int openCalls = 0;
};

} // namespace tamlo::test
