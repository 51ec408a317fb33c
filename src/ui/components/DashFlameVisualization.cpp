#include "ui/components/DashFlameVisualization.h"

namespace tamlo {

DashFlameVisualization::DashFlameVisualization(FocusLevel level, QWidget *parent)
    : FlameView(level, parent)
{}

} // namespace tamlo
