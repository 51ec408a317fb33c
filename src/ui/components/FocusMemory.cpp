#include "ui/components/FocusMemory.h"

#include <QVariant>
#include <QWidget>

namespace tamlo {

namespace {

// Set on a control disabled while it had the focus: where the focus went.
constexpr const char *kFocusWentTo = "tamloFocusWentTo";

bool isStop(const QWidget *window, const QWidget *widget)
{
    return widget != window && window->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
           widget->isVisibleTo(window) && widget->isEnabled() && !widget->focusProxy();
}

// Calls visit with each stop in Tab order until it returns true; the stop it ended on.
template <typename Visit> QWidget *walkStops(const QWidget *window, Visit visit)
{
    if (!window)
        return nullptr;
    int index = 0;
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (!isStop(window, widget))
            continue;
        if (visit(widget, index))
            return widget;
        ++index;
    }
    return nullptr;
}

} // namespace

int focusStopIndex(const QWidget *window, const QWidget *widget)
{
    int found = -1;
    walkStops(window, [&](const QWidget *stop, int index) {
        if (stop != widget)
            return false;
        found = index;
        return true;
    });
    return found;
}

QWidget *focusStopAt(const QWidget *window, int index)
{
    if (index < 0)
        return nullptr;
    return walkStops(window, [index](const QWidget *, int at) { return at == index; });
}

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
