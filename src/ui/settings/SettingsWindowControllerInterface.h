#pragma once

namespace tamlo {

// The settings window's controller as the program uses it: shows the settings window
// and brings it to the front.
class SettingsWindowControllerInterface
{
public:
    virtual ~SettingsWindowControllerInterface() = default;
    virtual void show() = 0;
};

} // namespace tamlo
