/*
 * Sizes windows to their screen's free area less a frame allowance, then centres them there while
 * keeping the title bar on screen.
 */
#include "ui/components/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tamlo {

QSize fittedWindowSize(const QSize &wanted, const QRect &available)
{
    // With no screen known, the wanted size is returned unchanged.
    if (available.isEmpty())
        return wanted;
    // Example: wanted 1200×900 on a free area of 1440×860 is bounded by 1424×812, giving 1200×812.
    // The 1×1 floor keeps the size positive on a tiny area.
    return wanted.boundedTo((available.size() - kWindowFrameAllowance).expandedTo(QSize(1, 1)));
}

QRect availableScreenArea(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void fitWindowToScreen(QWidget *window, const QSize &wanted)
{
    const QRect available = availableScreenArea(window);
    const QSize size = fittedWindowSize(wanted, available);
    // Lowered first so that a larger minimum cannot stop the resize.
    window->setMinimumSize(window->minimumSize().boundedTo(size));
    window->resize(size);
    if (!available.isEmpty()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(available.center());
        // The title bar stays on the screen.
        window->move(std::max(frame.left(), available.left()),
                     std::max(frame.top(), available.top() + kWindowFrameAllowance.height() / 2));
    }
}

} // namespace tamlo
