#pragma once

#include "ui/components/Flame.h"

namespace tamlo {

// The flame of the live focus card: the kit's animated flame for the focus level.
class FlameVisualization : public FlameView
{
    Q_OBJECT
public:
    explicit FlameVisualization(FocusLevel level = FocusLevel::idle, QWidget *parent = nullptr);

    // The level's configuration (idle made afresh each time).
    static FlameConfig flameConfig(FocusLevel level);
    // Seconds of one half of the pulse: 0 for idle, otherwise 3 / flickerSpeed.
    static double flickerDuration(FocusLevel level);

    // The live focus card frames the flame to this height across its width.
    static constexpr int kCardHeight = 140;
};

} // namespace tamlo
