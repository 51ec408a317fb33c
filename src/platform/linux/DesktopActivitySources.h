#pragma once

#include "platform/Clock.h"
#include "platform/FrontmostAppSource.h"
#include "platform/InputActivityMonitor.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tamlo {

// What the session says about its desktop, from its environment.
struct SessionEnvironment
{
    QString sessionType;    // XDG_SESSION_TYPE: "wayland", "x11", "tty" …
    QString currentDesktop; // XDG_CURRENT_DESKTOP: "GNOME", "KDE", "sway", "ubuntu:GNOME" …
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString display;        // DISPLAY

    static SessionEnvironment current();
    // A Wayland session (or a Wayland display without a session type saying otherwise).
    bool isWayland() const;
    // Whether XDG_CURRENT_DESKTOP names this desktop (any letter case).
    bool names(const QString &desktop) const;
};

// The ways the application in front can be read, in the order they are tried.
enum class FrontmostSourceKind {
    wlroots,    // zwlr_foreign_toplevel_manager_v1 on the Wayland display
    kwin,       // our KWin script over D-Bus
    gnomeShell, // our GNOME Shell extension over D-Bus
    x11,        // the X11 (or XWayland) display's active window
};

// The candidates for a session, in order: on Wayland the wlroots protocol (with a
// Wayland display), KWin (KDE), GNOME Shell (GNOME); then X11 where there is a
// display, which is the only one on an X11 session and the last resort elsewhere.
QList<FrontmostSourceKind> frontmostSourceOrder(const SessionEnvironment &environment);

// The first candidate that works; nothing when none does.
std::optional<FrontmostSourceKind> chooseFrontmostSource(const SessionEnvironment &environment,
                                                         const std::function<bool(FrontmostSourceKind)> &works);

// A few words for the log ("wlroots foreign toplevels").
QString describe(FrontmostSourceKind kind);

// What the log says when the chosen source cannot see the windows of native Wayland
// applications (only XWayland's, or none): while one is in front, no application is.
// Empty when every window is seen.
QString unseenWindowsLine(const SessionEnvironment &environment, std::optional<FrontmostSourceKind> chosen);

// What the program reads the desktop with: the application in front and the idle
// time, started, and a line that says which were chosen.
struct DesktopActivitySources
{
    std::unique_ptr<FrontmostAppSource> frontmost; // never null: a source that reports nothing at worst
    std::unique_ptr<InputActivityMonitor> input;   // null when the desktop offers no idle time
    QString description;
    // A GNOME session on Wayland: the application in front only through our extension.
    bool gnomeShellWayland = false;
    // ... and the extension is not running: the person may be offered to install it.
    bool gnomeShellExtensionMissing = false;
};

// Chooses and starts the sources for this session (said once in the log, with the
// windows the choice cannot see). Wayland is connected to only when a Wayland source
// is tried. ownDesktopId: the desktop id of the program's windows.
DesktopActivitySources
makeDesktopActivitySources(const Clock &clock, const QString &ownDesktopId,
                           const SessionEnvironment &environment = SessionEnvironment::current());

} // namespace tamlo
