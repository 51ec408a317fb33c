#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <array>
#include <optional>

namespace tamlo {

// The program's icon: one drawing (":/icons/tamlo.svg", a flame on a dark tile).
inline const QString kApplicationIconResource = QStringLiteral(":/icons/tamlo.svg");
// The sizes of the icon theme, in pixels.
inline constexpr std::array<int, 9> kApplicationIconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

// The drawing at side x side pixels; a null image when it cannot be drawn.
QImage renderApplicationIcon(int side);

// Installs the icon into the person's icon theme,
// "<dataHome>/icons/hicolor/{scalable,NxN}/apps/<iconName>.{svg,png}", so that the
// launcher, the desktop entry and the window list show it. Files already there and
// up to date are left alone. Nothing on success; otherwise why not.
std::optional<QString> installApplicationIcon(const QString &dataHome, const QString &iconName);

// The icon for the program's windows: the installed pictures, read when a size is
// needed, or the drawing itself where they are missing.
QIcon applicationIcon(const QString &dataHome, const QString &iconName);

} // namespace tamlo
