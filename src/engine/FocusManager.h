#pragma once

#include "engine/FocusLevel.h"

#include <QObject>

namespace tamlo {

// Carries the current focus level from the focus engine to whoever shows it (the
// tray flame). One shared instance.
class FocusManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tamlo::FocusLevel focusLevel READ focusLevel WRITE setFocusLevel NOTIFY focusLevelChanged)
public:
    using QObject::QObject;

    FocusLevel focusLevel() const { return m_focusLevel; }
    // Emits focusLevelChanged on every assignment, also of the same level.
    void setFocusLevel(FocusLevel level);

    // The program's instance; the composition root (or a test) installs its own,
    // otherwise a built-in one is made on first use.
    static FocusManager &shared();
    static void setShared(FocusManager *manager);

signals:
    void focusLevelChanged();

private:
    FocusLevel m_focusLevel = FocusLevel::idle;
};

} // namespace tamlo
