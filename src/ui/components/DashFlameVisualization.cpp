#include "ui/components/DashFlameVisualization.h"

namespace tamlo {

DashFlameVisualization::DashFlameVisualization(FocusLevel level, QWidget *parent)
    : FlameView(level, parent)
{
    setAccessibleName(QStringLiteral("Focus level"));
    setAccessibleDescription(displayName(level));
}

void DashFlameVisualization::setLevel(FocusLevel level)
{
    FlameView::setLevel(level);
    setAccessibleDescription(displayName(level));
}

FlameConfig DashFlameVisualization::flameConfig(FocusLevel level)
{
    return tamlo::flameConfig(level);
}

double DashFlameVisualization::flickerDuration(FocusLevel level)
{
    return flamePulsePeriod(level);
}

} // namespace tamlo
