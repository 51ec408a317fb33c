#include "ui/components/FocusMemory.h"

#include <QVariant>
#include <QWidget>

namespace tamlo {

namespace {

// Set on a control disabled while it had the focus: where the focus went.
constexpr const char *kFocusWentTo = "tamloFocusWentTo";

} // namespace

void setEnabledKeepingFocus(QWidget *control, bool enabled)
{
    if (!control || enabled == control->isEnabled())
        return;
    QWidget *window = control->window();
    if (!enabled) {
        const bool hadFocus = window->focusWidget() == control;
        control->setEnabled(false);
        // Only compared, never followed: the widget it names may be gone by then.
        if (hadFocus)
            control->setProperty(kFocusWentTo, quintptr(window->focusWidget()));
        return;
    }
    control->setEnabled(true);
    const QVariant wentTo = control->property(kFocusWentTo);
    control->setProperty(kFocusWentTo, QVariant());
    if (wentTo.isValid() && wentTo.value<quintptr>() == quintptr(window->focusWidget()) && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

} // namespace tamlo
