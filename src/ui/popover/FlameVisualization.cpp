/*
 * Constructs the flame widget and forwards a focus level to the shared flame configuration and its
 * pulse period.
 */
#include "ui/popover/FlameVisualization.h"

namespace tamlo {

FlameVisualization::FlameVisualization(FocusLevel level, QWidget *parent)
    : FlameView(level, parent)
{}

FlameConfig FlameVisualization::flameConfig(FocusLevel level)
{
    return tamlo::flameConfig(level);
}

double FlameVisualization::flickerDuration(FocusLevel level)
{
    return flamePulsePeriod(level);
}

} // namespace tamlo
