#pragma once

#include "engine/FocusSession.h"

#include <QList>
#include <QObject>

namespace tamlo {

// What the focus score and the daily summary read of the focus engine, each
// published value with its change signal. The engine implements it; tests use a fake.
class FocusEngineInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FocusEngineInterface() override = default;

    // The person's saved sessions.
    virtual QList<FocusSession> sessionHistory() const = 0;

    // A session is running and not paused.
    virtual bool isSessionActive() const = 0;

    // Unweighted seconds counted in the running session (pauses excluded).
    virtual double elapsedSeconds() const = 0;

signals:
    void sessionHistoryChanged();
    void isSessionActiveChanged();
    void elapsedSecondsChanged();
};

} // namespace tamlo
