#pragma once

#include "ui/components/Flame.h"

namespace tamlo {

// The flame of the main window's flow section and of the onboarding's focus-flame
// step: the kit's animated flame for a level, scaled to the frame its caller gives.
// Its rules (configurations, pulse period, layer scales, the 24-unit grid) are the
// kit's plain functions in Flame.h.
class DashFlameVisualization : public FlameView
{
    Q_OBJECT
public:
    explicit DashFlameVisualization(FocusLevel level = FocusLevel::idle, QWidget *parent = nullptr);
};

} // namespace tamlo
