#pragma once

#include <QObject>

namespace tamlo {

// Whether the desktop asks programs for a light or a dark look and for less motion,
// and when that changes (a person switching the desktop to dark at dusk, or turning
// animations off). Main thread.
class DesktopAppearance : public QObject
{
    Q_OBJECT
public:
    enum class ColorScheme { noPreference, dark, light };

    using QObject::QObject;
    ~DesktopAppearance() override;

    // noPreference until the desktop has said.
    virtual ColorScheme colorScheme() const = 0;
    // The desktop has animations turned off or asks for reduced motion; false until
    // it has said.
    virtual bool reducesMotion() const = 0;

signals:
    void colorSchemeChanged();
    void reducedMotionChanged();
};

} // namespace tamlo
