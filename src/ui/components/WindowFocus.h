#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace tamlo {

// Screen readers hear this top-level widget as a window (a frame), not as a filler
// panel. Call it before anything screen readers hear of, such as the window's name.
void readAsWindow(QWidget *window);

// Where the keyboard focus was in a window, so that a window made again (or shown
// again with new content) gives it back: the accessible name of the focused control,
// and how many keyboard stops of the same name came before it.
struct FocusPlace
{
    QString name;
    int occurrence = 0;

    bool operator==(const FocusPlace &) const = default;
};

// The place of the window's focused control; nothing when none has the focus or it
// has no name.
std::optional<FocusPlace> focusPlace(const QWidget *window);
// Gives the focus back to the keyboard stop at place, when the window has one there
// that can take it; false otherwise. reason: Qt::TabFocusReason when the keyboard
// brought the person there, so the stop shows its ring.
bool restoreFocus(QWidget *window, const FocusPlace &place, Qt::FocusReason reason = Qt::OtherFocusReason);

// The stop Tab reaches first in a window; where that is a tab of a tab bar, the
// selected tab of the bar (the page shown is the one to start from).
QWidget *firstKeyboardStop(const QWidget *window);

// Whether the keyboard is in use in the active window: its focus last moved with the
// keyboard (Tab, a shortcut), not with the pointer.
bool keyboardInUse();

// Once window is activated (by the desktop, after it was shown), gives the focus to
// stop with reason, or, when stop is gone by then, to the window's first stop: the
// focus set before the activation would arrive without the keyboard's ring.
void focusOnActivation(QWidget *window, QWidget *stop, Qt::FocusReason reason);

// Keeps the Tab order of page's controls the order of its layout as a person reads it:
// part by part (regions(), in reading order: a full-width card on top, the left
// column, the right one; the rest of the page after them), within a part top to
// bottom and a row left to right. The order is made again before each Tab and
// Shift+Tab in the page's window, so controls that came later or blocks that moved to
// another column are in their place.
void followLayoutInTabOrder(QWidget *page, std::function<QList<QWidget *>()> regions);

} // namespace tamlo
