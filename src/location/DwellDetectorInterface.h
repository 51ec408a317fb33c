#pragma once

#include "location/DwellEvent.h"
#include "location/LocationSample.h"

#include <optional>

namespace tamlo {

// The seam through which the place pipeline feeds samples and asks for stays.
// Callers add a sample and ask for an event right after it.
class DwellDetectorInterface
{
public:
    virtual ~DwellDetectorInterface() = default;

    virtual void addSample(const LocationSample &sample) = 0;
    virtual std::optional<DwellEvent> detectDwell() = 0;
};

} // namespace tamlo
