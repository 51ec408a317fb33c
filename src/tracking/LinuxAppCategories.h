#pragma once

#include "tracking/AppCategory.h"

#include <QString>

#include <optional>

namespace tamlo {

// Linux applications the category rules know, each in the category of its
// counterpart in the bundle table: terminals and editors with the coding tools,
// word processors with the writing tools, browsers and file managers with the
// desktop's own tools, mail and chat with the messengers, image, vector and video
// editors with the drawing and design tools, note vaults with the research tools, players and
// game stores with leisure.

// By desktop-entry id, as the desktop names the application in front (any letter
// case, with or without ".desktop"; Flatpak and distribution ids alike); nothing
// for an id the table does not hold.
std::optional<AppCategory> linuxDesktopIdCategory(const QString &desktopId);

// By the name those desktop entries give (any letter case). Only names that are
// the application's own are listed; generic ones ("Terminal", "Files", "Web")
// are left to the id and the keyword rules.
std::optional<AppCategory> linuxAppNameCategory(const QString &name);

} // namespace tamlo
