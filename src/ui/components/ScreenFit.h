#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace tamlo {

// Room a window's frame (title bar and borders) takes beyond its contents, kept free
// when a window is fitted to the screen; the frame is unknown until it is shown.
inline constexpr QSize kWindowFrameAllowance{16, 48};

// A window's size on a screen whose free area is available: its own size, made
// smaller where the screen (less the frame's room) is smaller.
QSize fittedWindowSize(const QSize &wanted, const QRect &available);

// The screen area a window is shown in: the free area (panels left out) of its
// screen, or of the primary screen before it has one; empty without a screen.
QRect availableScreenArea(const QWidget *window);

// Sizes a top-level window (or dialog) to wanted, fitted to the free area of its
// screen, lowers its minimum size to what fits, and centres it there.
void fitWindowToScreen(QWidget *window, const QSize &wanted);

} // namespace tamlo
