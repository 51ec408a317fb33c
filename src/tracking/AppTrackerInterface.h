#pragma once

#include "tracking/TrackedApp.h"

#include <QList>
#include <QObject>

#include <optional>

namespace tamlo {

// What readers of the application tracker see of it: the application in front and
// the applications seen since launch, each published with a change signal, and the
// desktop's application activations. The tracker implements it; tests use a fake.
class AppTrackerInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AppTrackerInterface() override = default;

    // The application now in front; nothing when there is none.
    virtual std::optional<TrackedApp> currentApp() const = 0;

    // One entry per bundle identifier seen since the tracker was made, in the order first seen.
    virtual QList<TrackedApp> trackedApps() const = 0;

signals:
    void currentAppChanged();
    void trackedAppsChanged();

    // The desktop activated an application (brought it to the front), once per
    // activation, on the main thread. Emitted also when the application was already
    // in front, as the desktop reports it.
    void applicationActivated();
};

} // namespace tamlo
