#pragma once

#include "tracking/AppCategory.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// Linux applications, each in the category of the application it stands for in the
// bundle table (that one's row, else the keyword rules on its name):
// terminals as Terminal (other), code editors and IDEs as Xcode and its kin (coding),
// text editors and word processors as TextEdit and Pages (writing), browsers and file
// managers as Safari and Finder (admin), mail and chat as Mail and Messages
// (communication), image, vector and video editors as Photoshop and Final Cut Pro
// (content creation), note vaults as Obsidian (research), players and game stores as
// Music and Steam (leisure). The table names common applications; any other is known
// by its desktop entry's categories.

// By desktop-entry id, as the desktop names the application in front (any letter
// case, with or without ".desktop"; Flatpak and distribution ids alike); nothing
// for an id the table does not hold.
std::optional<AppCategory> linuxDesktopIdCategory(const QString &desktopId);

// By the name those desktop entries give (any letter case). Only names that are
// the application's own are listed; generic ones ("Terminal", "Files", "Web")
// are left to the id and the keyword rules.
std::optional<AppCategory> linuxAppNameCategory(const QString &name);

// By the categories a desktop entry names (freedesktop main and additional categories,
// exact case): the category of the counterpart they make the application out to be
// ("TerminalEmulator" Terminal, "TextEditor" TextEdit, "WebBrowser" Safari,
// "IDE"/"Development" Xcode, …); nothing when none of them tells.
std::optional<AppCategory> desktopEntryCategory(const QStringList &categories);

} // namespace tamlo
