/*
 * Chooses, starts and logs the sources that tell which application is in front and how long the
 * person has been idle. The session's environment variables fix the candidates in order.
 * makeDesktopActivitySources tries each one through a callback that builds and starts its source,
 * keeps the first that starts, and otherwise falls back to a source that reports nothing. The idle
 * monitor follows from that choice: the Wayland idle protocol, sharing the same connection, only
 * when the wlroots or KWin source won; otherwise the D-Bus/X11 monitor. One summary line, and a
 * warning when windows go unseen, are written to the log.
 */
#include "platform/linux/DesktopActivitySources.h"

#include "platform/Log.h"
#include "platform/linux/GnomeShellFrontmostAppSource.h"
#include "platform/linux/KWinFrontmostAppSource.h"
#include "platform/linux/LinuxInputActivityMonitor.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandIdleMonitor.h"
#include "platform/linux/WlrFrontmostAppSource.h"
#include "platform/linux/X11FrontmostAppSource.h"

#include <QDBusConnection>
#include <QStandardPaths>

#include <algorithm>

namespace tamlo {

namespace {

// The source of a desktop that tells nothing: no application is ever in front.
class UnknownFrontmostAppSource final : public FrontmostAppSource
{
public:
    std::optional<FrontmostApp> frontmostApplication() override { return std::nullopt; }
};

} // namespace

SessionEnvironment SessionEnvironment::current()
{
    return {qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
            qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY")};
}

bool SessionEnvironment::isWayland() const
{
    // The type is trimmed and lower-cased, so " Wayland " counts as wayland.
    const QString type = sessionType.trimmed().toLower();
    if (type == u"wayland")
        return true;
    if (type == u"x11")
        return false;
    // Any other type, such as "tty" or an empty one, falls back to whether a Wayland display is
    // set.
    return !waylandDisplay.isEmpty();
}

bool SessionEnvironment::names(const QString &desktop) const
{
    // XDG_CURRENT_DESKTOP is colon-separated, so "ubuntu:GNOME" names both ubuntu and GNOME; empty
    // parts are skipped.
    const QStringList parts = currentDesktop.split(u':', Qt::SkipEmptyParts);
    return std::any_of(parts.cbegin(), parts.cend(), [&desktop](const QString &part) {
        return part.trimmed().compare(desktop, Qt::CaseInsensitive) == 0;
    });
}

QList<FrontmostSourceKind> frontmostSourceOrder(const SessionEnvironment &environment)
{
    QList<FrontmostSourceKind> order;
    // Example: session "wayland", desktop "ubuntu:GNOME", with both WAYLAND_DISPLAY and DISPLAY
    // set, gives wlroots, gnomeShell, x11.
    if (environment.isWayland()) {
        if (!environment.waylandDisplay.isEmpty())
            order << FrontmostSourceKind::wlroots;
        if (environment.names(QStringLiteral("KDE")))
            order << FrontmostSourceKind::kwin;
        if (environment.names(QStringLiteral("GNOME")))
            order << FrontmostSourceKind::gnomeShell;
    }
    // X11 sits outside the Wayland branch, so it comes last on Wayland and alone on X11. With no
    // DISPLAY and no Wayland session the list is empty.
    if (!environment.display.isEmpty())
        order << FrontmostSourceKind::x11;
    return order;
}

std::optional<FrontmostSourceKind> chooseFrontmostSource(const SessionEnvironment &environment,
                                                         const std::function<bool(FrontmostSourceKind)> &works)
{
    // Stops at the first success, so later candidates are never built or started.
    for (const FrontmostSourceKind kind : frontmostSourceOrder(environment)) {
        if (works(kind))
            return kind;
    }
    return std::nullopt;
}

QString describe(FrontmostSourceKind kind)
{
    switch (kind) {
    case FrontmostSourceKind::wlroots:
        return QStringLiteral("wlroots foreign toplevels");
    case FrontmostSourceKind::kwin:
        return QStringLiteral("a KWin script");
    case FrontmostSourceKind::gnomeShell:
        return QStringLiteral("the GNOME Shell extension");
    case FrontmostSourceKind::x11:
        return QStringLiteral("the X11 active window");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString unseenWindowsLine(const SessionEnvironment &environment, std::optional<FrontmostSourceKind> chosen)
{
    // Returns nothing off Wayland or when a Wayland-aware source was chosen. Only the X11 source
    // or no source at all produces the warning.
    if (!environment.isWayland() || (chosen && chosen != FrontmostSourceKind::x11))
        return {};
    return QStringLiteral("[Desktop] Windows of native Wayland applications cannot be seen on this desktop") +
           (chosen ? QStringLiteral(" (only XWayland's)") : QString()) +
           QStringLiteral(": while one is in front, Tamlo counts the time for no application") +
           (environment.names(QStringLiteral("GNOME"))
                ? QStringLiteral(" (on GNOME, Tamlo's GNOME Shell extension tells which one is in front)")
                : QString());
}

DesktopActivitySources makeDesktopActivitySources(const Clock &clock, const QString &ownDesktopId,
                                                  const SessionEnvironment &environment)
{
    DesktopActivitySources result;
    // The Wayland connection is made once, and only for a Wayland source.
    std::shared_ptr<WaylandConnection> wayland;
    // A separate flag is needed because a failed connect leaves the pointer null; without it every
    // Wayland candidate would try to connect again.
    bool triedWayland = false;
    const auto waylandConnection = [&] {
        if (!triedWayland) {
            triedWayland = true;
            wayland = WaylandConnection::connectTo(environment.waylandDisplay.toLocal8Bit());
        }
        return wayland;
    };
    // Takes the source type generically. A source whose start fails is destroyed when this
    // returns, so result.frontmost only ever holds a started source.
    const auto keep = [&result](auto source) {
        if (!source->start())
            return false;
        result.frontmost = std::move(source);
        return true;
    };
    const auto works = [&](FrontmostSourceKind kind) {
        switch (kind) {
        case FrontmostSourceKind::wlroots: {
            std::shared_ptr<WaylandConnection> connection = waylandConnection();
            // When the Wayland connection failed, the wlroots source is never constructed.
            return connection && keep(std::make_unique<WlrFrontmostAppSource>(connection, ownDesktopId));
        }
        case FrontmostSourceKind::kwin:
            return keep(std::make_unique<KWinFrontmostAppSource>(
                QDBusConnection::sessionBus(), ownDesktopId,
                QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
        case FrontmostSourceKind::gnomeShell:
            return keep(std::make_unique<GnomeShellFrontmostAppSource>(QDBusConnection::sessionBus(), ownDesktopId));
        case FrontmostSourceKind::x11:
            return keep(std::make_unique<X11FrontmostAppSource>(environment.display.toLocal8Bit()));
        }
        return false;
    };
    // keep stores exactly the source whose kind works reported, so chosen and result.frontmost
    // always agree.
    const std::optional<FrontmostSourceKind> chosen = chooseFrontmostSource(environment, works);
    if (!result.frontmost)
        result.frontmost = std::make_unique<UnknownFrontmostAppSource>();
    result.gnomeShellWayland = environment.isWayland() && environment.names(QStringLiteral("GNOME"));
    // Also true when X11 or nothing was chosen on a GNOME Wayland session.
    result.gnomeShellExtensionMissing = result.gnomeShellWayland && chosen != FrontmostSourceKind::gnomeShell;

    // The idle time: the compositor's own notice on Wayland, else the desktop's idle
    // service on D-Bus or the X11 idle counter.
    QString idleName;
    // GNOME Shell and X11 choices skip the Wayland idle protocol and go to the D-Bus/X11 monitor
    // below.
    if (environment.isWayland() && !environment.waylandDisplay.isEmpty() &&
        (chosen == FrontmostSourceKind::wlroots || chosen == FrontmostSourceKind::kwin)) {
        if (std::shared_ptr<WaylandConnection> connection = waylandConnection()) {
            auto monitor = std::make_unique<WaylandIdleMonitor>(connection, clock);
            if (monitor->start()) {
                idleName = monitor->protocolName();
                result.input = std::move(monitor);
            }
        }
    }
    // Also reached when the Wayland monitor failed to start. If this monitor fails as well, input
    // stays null.
    if (!result.input) {
        auto monitor = std::make_unique<LinuxInputActivityMonitor>(clock);
        if (monitor->start()) {
            idleName = environment.isWayland() ? QStringLiteral("the desktop's idle service on D-Bus or XWayland")
                                               : QStringLiteral("the X11 idle counter or the desktop's idle service");
            result.input = std::move(monitor);
        }
    }

    // Example: type "wayland" and desktop "KDE" give " (session wayland KDE)"; an empty type gives
    // "unknown" and an empty desktop is omitted.
    const QString session = QStringLiteral(" (session ") +
                            (environment.sessionType.isEmpty() ? QStringLiteral("unknown") : environment.sessionType) +
                            (environment.currentDesktop.isEmpty() ? QString() : u' ' + environment.currentDesktop) +
                            u')';
    log::print(
        QStringLiteral("[Desktop] The application in front: ") +
        (chosen ? describe(*chosen) : QStringLiteral("unknown on this desktop")) + QStringLiteral("; the idle time: ") +
        (idleName.isEmpty() ? QStringLiteral("unknown, idleness follows application changes") : idleName) + session);
    if (const QString unseen = unseenWindowsLine(environment, chosen); !unseen.isEmpty())
        log::print(unseen);
    // Empty when nothing was chosen, unlike the log line, which says "unknown".
    result.description = chosen ? describe(*chosen) : QString();
    return result;
}

} // namespace tamlo
