#include "ui/components/WindowFocus.h"

#include "ui/components/AccessibleState.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tamlo {

namespace {

constexpr const char *kWindowProperty = "tamloWindow";

QAccessibleInterface *windowAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && widget->property(kWindowProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

// What a screen reader calls the control.
QString spokenName(QWidget *widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    const QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The window's keyboard stops in the order Tab reaches them.
QList<QWidget *> keyboardStops(const QWidget *window)
{
    QList<QWidget *> stops;
    QWidget *widget = window->nextInFocusChain();
    while (widget && widget != window) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) && widget->isEnabled() &&
            !widget->focusProxy() && window->isAncestorOf(widget))
            stops.append(widget);
        widget = widget->nextInFocusChain();
    }
    return stops;
}

} // namespace

void readAsWindow(QWidget *window)
{
    installAccessibleFactory<windowAccessible>();
    window->setProperty(kWindowProperty, true);
}

std::optional<FocusPlace> focusPlace(const QWidget *window)
{
    QWidget *focused = window ? window->focusWidget() : nullptr;
    if (!focused || !window->isAncestorOf(focused))
        return std::nullopt;
    const QString name = spokenName(focused);
    if (name.isEmpty())
        return std::nullopt;
    FocusPlace place{name, 0};
    for (QWidget *stop : keyboardStops(window)) {
        if (stop == focused)
            return place;
        if (spokenName(stop) == name)
            ++place.occurrence;
    }
    return std::nullopt;
}

bool restoreFocus(QWidget *window, const FocusPlace &place)
{
    int seen = 0;
    for (QWidget *stop : keyboardStops(window)) {
        if (spokenName(stop) != place.name)
            continue;
        if (seen++ == place.occurrence) {
            stop->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace tamlo
