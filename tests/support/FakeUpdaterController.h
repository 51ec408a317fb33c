#pragma once

#include "updates/UpdaterControllerInterface.h"

namespace tamlo::test {

// Counts the updater's actions; answers nothing by itself (tests call the update
// state's entry points as the updater would). Suites that include it link tamlo_updates.
class FakeUpdaterController final : public UpdaterControllerInterface
{
public:
    void checkForUpdates() override { ++checks; }
    void installUpdate() override { ++installs; }
    bool canInstallUpdates() const override { return canInstall; }
    QString installUnavailableReason() const override { return canInstall ? QString() : unavailableReason; }

    int checks = 0;
    int installs = 0;
    bool canInstall = true;
    QString unavailableReason = QStringLiteral("Tamlo runs from a build folder: updates come with the source.");
};

} // namespace tamlo::test
