#pragma once

#include "platform/FrontmostAppSource.h"
#include "platform/linux/DesktopAppIndex.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;
class QSocketNotifier;

namespace tamlo {

// The frontmost application of an X11 desktop, from the window manager's
// _NET_ACTIVE_WINDOW on the root window (EWMH). Changes arrive as property
// notifications, so nothing is polled: each change is resolved once and the answer
// kept until the next. No active window (none, one that closed, or one not shown)
// is nothing in front; so is, on XWayland, a native Wayland window in front, which
// this display does not see.
//
// A window's application: its process from _NET_WM_PID, or from the X-Resource
// extension for windows that do not name it; its installed application from the
// desktop entries (DesktopAppIndex: the toolkit's application id, the window class,
// the executable); the identifier is the desktop-entry id, translated for well-known
// applications (commonAppIdentifier), the name the entry's Name, else the window
// class. Window titles are never read.
class X11FrontmostAppSource final : public FrontmostAppSource
{
    Q_OBJECT
public:
    // displayName empty: the DISPLAY of the environment. index null: the installed
    // applications of the XDG data folders.
    explicit X11FrontmostAppSource(QByteArray displayName = {}, std::unique_ptr<DesktopAppIndex> index = nullptr,
                                   QObject *parent = nullptr);
    ~X11FrontmostAppSource() override;

    // Connects and reads the active window. False without a reachable display (logged
    // once); the source then reports no application.
    bool start();
    void stop();

    std::optional<FrontmostApp> frontmostApplication() override { return m_current; }

    // The application a window's identity stands for: its desktop entry's identifier,
    // name and categories, else the window class as its name.
    static FrontmostApp describe(const std::optional<DesktopApp> &app, const WindowIdentity &window, qint64 processId);

private:
    struct Atoms;

    void onReadable();
    void drainEvents(bool &activeWindowChanged);
    void refresh();
    bool isViewable(std::uint32_t window);
    std::optional<FrontmostApp> applicationOfWindow(std::uint32_t window);
    qint64 processOfWindow(std::uint32_t window);
    QByteArray readProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type);
    void fail(const QString &reason);

    QByteArray m_displayName;
    std::unique_ptr<DesktopAppIndex> m_index;
    xcb_connection_t *m_connection = nullptr;
    std::unique_ptr<Atoms> m_atoms;
    std::uint32_t m_root = 0;
    bool m_hasResourceExtension = false;
    QSocketNotifier *m_notifier = nullptr;
    std::uint32_t m_activeWindow = 0; // the window the desktop names as active; 0 for none
    std::optional<FrontmostApp> m_current;
    bool m_loggedFailure = false;
};

} // namespace tamlo
