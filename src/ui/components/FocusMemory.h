#pragma once

class QWidget;

namespace tamlo {

// Enables or disables a control that is busy for a while (a check, an export, a
// sign-in). Disabled, a control loses the focus to the next stop; one that had it
// takes it back when enabled again, unless the person has moved on meanwhile, so a
// screen reader speaks what it then says (a result, an error).
void setEnabledKeepingFocus(QWidget *control, bool enabled);

} // namespace tamlo
