/*
 * Decides when a control shows the keyboard focus ring and paints it. showsFocusRing and
 * keepsFocusRing judge by the focus reason, paintFocusRing strokes a shape in focusRingColor, and
 * contrastRatio gives the sRGB relative-luminance contrast used to check that colour against
 * surfaces.
 */
#include "ui/components/FocusRing.h"

#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

bool keepsFocusRing(const QWidget *widget, Qt::FocusReason reason)
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return true;
    // By the time a control hears that it lost the focus, the new one has it.
    const QWidget *next = QApplication::focusWidget();
    // A null focus widget means the focus left for no widget of this application; that also keeps
    // the ring.
    return !next || next->window() != widget->window();
}

QColor focusRingColor()
{
    return toQColor(Color::fromHsb(30, 0.35, 1.0));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &color) {
        const auto channel = [](double value) {
            // Turns each gamma-encoded channel into linear light before the luminance weights
            // apply.
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    // The 0.05 keeps the ratio finite: white on black gives 1.05 / 0.05 = 21, and two equal
    // colours give 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

void paintFocusRing(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    // Full opacity even when the caller's painter is faded; restore brings the caller's state
    // back.
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(shape, QPen(focusRingColor(), 2));
    painter.restore();
}

} // namespace tamlo
