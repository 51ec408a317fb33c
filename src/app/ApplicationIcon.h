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
// The largest picture a window carries: window lists and title bars draw 16 to 128
// pixels; the launcher reads the larger ones from the icon theme.
inline constexpr int kWindowIconLargestSize = 128;

// The drawing at side x side pixels; a null image when it cannot be drawn.
QImage renderApplicationIcon(int side);

// Installs the icon into the person's icon theme,
// "<dataHome>/icons/hicolor/{scalable,NxN}/apps/<iconName>.{svg,png}", so that the
// launcher, the desktop entry and the window list show it. Files already there and
// up to date are left alone. Nothing on success; otherwise why not.
std::optional<QString> installApplicationIcon(const QString &dataHome, const QString &iconName);

// The icon for the program's windows: the installed pictures up to
// kWindowIconLargestSize (Qt decodes each at once and keeps it for the run, and the
// window manager is handed every one), or the drawing itself where they are missing.
QIcon applicationIcon(const QString &dataHome, const QString &iconName);

} // namespace tamlo
