#pragma once

#include "ui/components/Flame.h"

namespace tamlo {

// The flame of the main window's flow section and of the onboarding's focus-flame
// step: the kit's animated flame (glows, pulse, outline; its rules are the plain
// functions of Flame.h) for a focus level, scaled to the frame its caller gives. Its
// pulse runs only while the view is on screen: hiding it, closing or minimising its
// window stops it.
class DashFlameVisualization : public FlameView
{
    Q_OBJECT
public:
    explicit DashFlameVisualization(FocusLevel level = FocusLevel::idle, QWidget *parent = nullptr);

    // The level's configuration (idle made afresh each time).
    static FlameConfig flameConfig(FocusLevel level);
    // Seconds of one half of the pulse: 0 for idle, otherwise 3 / flickerSpeed.
    static double flickerDuration(FocusLevel level);

    // The flow card frames the flame to these heights across its width.
    static constexpr int kSessionHeight = 150;
    static constexpr int kIdleHeight = 120;
};

} // namespace tamlo
