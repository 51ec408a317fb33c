#pragma once

#include "platform/DesktopAppearance.h"

namespace tamlo::test {

// The desktop's look and motion preference, switched by the test as a person
// switches their desktop.
class FakeDesktopAppearance final : public DesktopAppearance
{
public:
    ColorScheme colorScheme() const override { return scheme; }
    bool reducesMotion() const override { return reduced; }

    void set(ColorScheme next)
    {
        scheme = next;
        emit colorSchemeChanged();
    }
    void setReducesMotion(bool next)
    {
        reduced = next;
        emit reducedMotionChanged();
    }

    ColorScheme scheme = ColorScheme::noPreference;
    bool reduced = false;
};

} // namespace tamlo::test
