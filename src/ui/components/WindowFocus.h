#pragma once

#include <QString>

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
// that can take it; false otherwise.
bool restoreFocus(QWidget *window, const FocusPlace &place);

} // namespace tamlo
