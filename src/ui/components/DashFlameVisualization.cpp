/*
 * Gives the flame view's static level rules by forwarding to the free functions of Flame.h.
 */
#include "ui/components/DashFlameVisualization.h"

namespace tamlo {

DashFlameVisualization::DashFlameVisualization(FocusLevel level, QWidget *parent)
    : FlameView(level, parent)
{}

FlameConfig DashFlameVisualization::flameConfig(FocusLevel level)
{
    // Qualified, since the member of the same name would otherwise be found first.
    return tamlo::flameConfig(level);
}

double DashFlameVisualization::flickerDuration(FocusLevel level)
{
    return flamePulsePeriod(level);
}

} // namespace tamlo

#include "moc_DashFlameVisualization.cpp"
