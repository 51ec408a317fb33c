#pragma once

namespace tamlo {

// The desktop's location privacy settings, where a person allows (or forbids)
// location access for programs.
class LocationSettings
{
public:
    virtual ~LocationSettings() = default;

    // Opens them; false when this desktop has no known place for them (the caller
    // then explains how to allow location instead).
    virtual bool open() = 0;
};

} // namespace tamlo
