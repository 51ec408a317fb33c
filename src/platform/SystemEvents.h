#pragma once

#include <QObject>

namespace tamlo {

// What the desktop announces around the running program: the computer and its
// screens going to sleep and waking, and the computer powering off. Signals arrive
// on the main thread; a handler of willSleep or willPowerOff runs to its end before
// the system goes on (the implementation holds the system back meanwhile).
class SystemEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemEvents() override;

    // Starts listening. Services that are missing are logged once and skipped.
    virtual void start() = 0;

signals:
    void willSleep();
    void screensDidSleep();
    void didWake();
    void screensDidWake();
    void willPowerOff();
};

} // namespace tamlo
