#pragma once

#include "platform/DesktopAppearance.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tamlo {

// The tray's flame: one monochrome flame, the same at every focus level, drawn from
// the flame outline (24-unit grid) scaled by 0.675 to 16.2 points and centred.
inline constexpr double kMenuBarIconSide = 18;
inline constexpr double kMenuBarFlameScale = 0.675;

// The flame outline placed in rect: scaled by kMenuBarFlameScale and centred, so it
// keeps its 16.2-point size in a rectangle of any size.
QPainterPath menuBarFlamePath(const QRectF &rect);

// Fills the flame into rect (non-zero winding) in colour. False, drawing nothing,
// when the painter is not active.
bool drawMenuBarFlame(QPainter &painter, const QRectF &rect, const QColor &colour);

// The 18 x 18 point flame at a device pixel ratio.
QImage menuBarFlameImage(const QColor &colour, double devicePixelRatio);

// The flame's colour in the panel: white on a dark desktop, black on a light one, and
// the desktop's own text colour (read at start) while it states no preference.
QColor menuBarForeground(DesktopAppearance::ColorScheme scheme, const QColor &desktopText);

// The tray icon: the flame in the panel's foreground colour, at 1x and 2x, marked as
// a mask (a desktop that tints symbolic icons may recolour it).
QIcon menuBarIcon(const QColor &foreground);

} // namespace tamlo
