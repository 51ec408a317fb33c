#pragma once

#include "platform/LocationSettings.h"

#include <QString>

namespace tamlo {

// GNOME's location privacy panel ("gnome-control-center location") on a GNOME
// desktop where the settings program is installed; no other desktop has a known one.
class DesktopLocationSettings final : public LocationSettings
{
public:
    bool open() override;

    // The command that opens the panel on this desktop: empty when there is none.
    // currentDesktop is $XDG_CURRENT_DESKTOP, a colon-separated list.
    static QStringList command(const QString &currentDesktop, bool controlCenterInstalled);
};

} // namespace tamlo
