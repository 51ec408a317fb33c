#pragma once

class QWidget;

namespace tamlo {

// Makes a control busy for a while (a check, an export, a sign-in) and available again
// (enabled false, then true). A control that has the focus keeps it while busy:
// disabled, it would hand the focus to the next stop (a screen reader would speak that
// one, and the ring would be gone when the focus came back), so it only looks
// disabled and ignores presses until it is done, and is disabled once the focus
// leaves it. A control without the focus is disabled.
void setEnabledKeepingFocus(QWidget *control, bool enabled);
// Whether the control is busy and keeps the focus meanwhile.
bool isBusyKeepingFocus(const QWidget *control);
// How the control is drawn: enabled, and not busy.
bool looksEnabled(const QWidget *control);

} // namespace tamlo
