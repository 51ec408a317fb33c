#pragma once

class QWidget;

namespace tamlo {

// A window made anew each time it opens (the settings window) puts the focus back
// on the control that had it when it was last closed: the control's place among the
// window's keyboard stops (visible, enabled widgets that Tab reaches, in Tab order)
// is kept, and the same place is focused in the new window.

// The place of widget among the keyboard stops of its window; -1 when it is none.
int focusStopIndex(const QWidget *window, const QWidget *widget);
// The keyboard stop at that place; null when there is none.
QWidget *focusStopAt(const QWidget *window, int index);

// Enables or disables a control that is busy for a while (a check, an export, a
// sign-in). Disabled, a control loses the focus to the next stop; one that had it
// takes it back when enabled again, unless the person has moved on meanwhile, so a
// screen reader speaks what it then says (a result, an error).
void setEnabledKeepingFocus(QWidget *control, bool enabled);

} // namespace tamlo
