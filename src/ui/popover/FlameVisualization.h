#pragma once

#include "ui/components/DashFlameVisualization.h"

namespace tamlo {

// The flame of the live focus card: the kit's animated flame for the focus level.
class FlameVisualization : public DashFlameVisualization
{
    Q_OBJECT
public:
    using DashFlameVisualization::DashFlameVisualization;

    // The live focus card frames the flame to this height across its width.
    static constexpr int kCardHeight = 140;
};

} // namespace tamlo
