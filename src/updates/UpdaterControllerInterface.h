#pragma once

#include <QString>

namespace tamlo {

// The updater's actions as the update state and the views call them; tests hand in
// a fake.
class UpdaterControllerInterface
{
public:
    virtual ~UpdaterControllerInterface() = default;

    // A check the person started; its outcome reaches the updater's delegate once.
    virtual void checkForUpdates() = 0;
    // "Restart to update" / "Update to …": restarts into an update that is already in
    // place, or fetches, verifies and installs the newest one first. Nothing happens
    // where updates cannot be installed.
    virtual void installUpdate() = 0;

    // Whether this copy installs its updates itself, and if not, why (for the person).
    virtual bool canInstallUpdates() const = 0;
    virtual QString installUnavailableReason() const = 0;
};

} // namespace tamlo
