#include "ui/components/FocusRing.h"

#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QPainter>

namespace tamlo {

bool showsFocusRing(Qt::FocusReason reason, bool showing)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // Coming back to the window or from a menu keeps what was there.
        return showing;
    default:
        return false;
    }
}

void paintFocusRing(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(shape, QPen(withOpacity(Theme::accent(), 0.8), 2));
    painter.restore();
}

} // namespace tamlo
