#pragma once

#include "platform/DesktopAppearance.h"
#include "platform/StatusItem.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

#include <array>
#include <optional>

class QPainter;

namespace tamlo {

// The tray's flame: one flame, the same at every focus level, drawn from the flame
// outline (24-unit grid) so that it fills the tray's slot: its 20-unit height takes
// kMenuBarFlameFill of the slot's height, centred. Trays give a slot of 16 to 32
// pixels; a flame of the outline's own proportions is half as wide as tall.
inline constexpr double kMenuBarIconSide = 18;
inline constexpr double kMenuBarFlameFill = 0.92;
// The pixel sizes the icon carries, so that each tray finds one that fits its slot.
inline constexpr std::array<int, 7> kMenuBarIconPixelSizes{16, 18, 22, 24, 32, 48, 64};

// The flame that reads on dark and light panels alike: an amber body with a dark
// rim, for desktops that state no light or dark preference.
inline const QColor kMenuBarFlameBody{0xFF, 0x9F, 0x1A};
inline const QColor kMenuBarFlameRim{0x4A, 0x25, 0x00};

// The flame outline placed in rect: as tall as kMenuBarFlameFill of it, centred.
QPainterPath menuBarFlamePath(const QRectF &rect);

// Fills the flame into rect (non-zero winding): in colour, or the flame that reads
// on both panels when there is none. False, drawing nothing, when the painter is not
// active.
bool drawMenuBarFlame(QPainter &painter, const QRectF &rect, const std::optional<QColor> &colour);

// The flame on a transparent square of side pixels.
QImage menuBarFlameImage(int side, const std::optional<QColor> &colour);

// The flame's colour in the panel: white on a dark desktop, black on a light one;
// nothing while the desktop states no preference (then the flame that reads on both).
std::optional<QColor> menuBarForeground(DesktopAppearance::ColorScheme scheme);

// The tray icon at every size of kMenuBarIconPixelSizes; a one-colour flame is marked
// as a mask (a desktop that tints symbolic icons may recolour it).
QIcon menuBarIcon(const std::optional<QColor> &foreground);

// The status item's pictures: the flame at every size of kMenuBarIconPixelSizes.
QList<StatusItemImage> menuBarIconImages(const std::optional<QColor> &foreground);

} // namespace tamlo
