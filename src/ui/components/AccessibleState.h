#pragma once

#include <QAccessible>

namespace tamlo {

// Installs a factory of accessible interfaces once, the first time a widget needs
// it: the widgets it recognises (by their class or a property) get our interface.
template <QAccessible::InterfaceFactory Factory> void installAccessibleFactory()
{
    static const bool installed = (QAccessible::installFactory(Factory), true);
    Q_UNUSED(installed);
}

// Tells screen readers that the states set in changed (selected, expanded, checked…)
// changed on object: Qt says so for its own controls only.
inline void announceStateChange(QObject *object, const QAccessible::State &changed)
{
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tamlo
