/*
 * Keeps a focused control in the tab order while it is busy. setEnabledKeepingFocus does not
 * disable such a control. It attaches a BusyWithFocus filter, owned by the control and recorded in
 * a dynamic property, and that filter eats clicks and activation keys. The property alone answers
 * isBusyKeepingFocus and looksEnabled, and controlLookChanged makes the control redraw itself.
 * When the focus leaves, the filter queues a check that disables the control for real.
 */
#include "ui/components/FocusMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace tamlo {

namespace {

// On a busy control that has the focus: eats its presses, and disables it once the
// focus leaves.
class BusyWithFocus final : public QObject
{
public:
    // Parented to the control, so it is destroyed with the control if it is never removed first.
    explicit BusyWithFocus(QWidget *control)
        : QObject(control)
        , m_control(control)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_control)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Only activation keys are eaten; Tab and other keys still pass, so the person can
            // move the focus away.
            const int key = static_cast<QKeyEvent *>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
        }
        case QEvent::FocusOut:
            // Moved on by the person: now it can be disabled.
            QMetaObject::invokeMethod(
                m_control,
                [control = m_control] {
                    if (isBusyKeepingFocus(control) && !control->hasFocus())
                        setEnabledKeepingFocus(control, false);
                },
                Qt::QueuedConnection);
            // The focus-out itself still reaches the control.
            return false;
        default:
            return false;
        }
    }

private:
    QWidget *m_control;
};

// Set on a busy control that keeps the focus: its BusyWithFocus.
constexpr const char *kBusyWithFocus = "tamloBusyWithFocus";

BusyWithFocus *busyControlOf(const QWidget *control)
{
    // The property holds the filter as a QObject pointer; an empty or missing property gives null,
    // which means not busy.
    return control ? static_cast<BusyWithFocus *>(control->property(kBusyWithFocus).value<QObject *>()) : nullptr;
}

// The control draws itself again as enabled or not.
void controlLookChanged(QWidget *control)
{
    // Sends an EnabledChange without changing isEnabled, so the control restyles itself through
    // its usual handling and picks up looksEnabled.
    QEvent change(QEvent::EnabledChange);
    QCoreApplication::sendEvent(control, &change);
    control->update();
}

} // namespace

bool isBusyKeepingFocus(const QWidget *control)
{
    return busyControlOf(control) != nullptr;
}

bool looksEnabled(const QWidget *control)
{
    // A busy control is still enabled to Qt, so drawing code asks this instead of isEnabled.
    return control->isEnabled() && !isBusyKeepingFocus(control);
}

void setEnabledKeepingFocus(QWidget *control, bool enabled)
{
    if (!control)
        return;
    BusyWithFocus *busy = busyControlOf(control);
    // Enabling first clears any busy state, so presses reach the control again, then enables it.
    if (enabled) {
        if (busy) {
            control->setProperty(kBusyWithFocus, QVariant());
            delete busy;
            controlLookChanged(control);
        }
        control->setEnabled(true);
        return;
    }
    if (busy) {
        // Still focused: it stays busy, so a repeated disable does nothing.
        if (control->hasFocus())
            return;
        // The person moved on while it worked.
        control->setProperty(kBusyWithFocus, QVariant());
        delete busy;
        control->setEnabled(false);
        controlLookChanged(control);
        return;
    }
    // Already disabled: no busy state is set.
    if (!control->isEnabled())
        return;
    // Focused: stays enabled but marked busy, so for example Space on a focused button is eaten
    // until it is enabled again.
    if (control->hasFocus()) {
        control->setProperty(kBusyWithFocus, QVariant::fromValue<QObject *>(new BusyWithFocus(control)));
        controlLookChanged(control);
        return;
    }
    control->setEnabled(false);
}

} // namespace tamlo
