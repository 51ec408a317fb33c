#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <cstdint>
#include <memory>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_registry_listener;
class QSocketNotifier;

namespace tamlo {

// A connection of our own to the Wayland compositor, apart from the one Qt may hold
// for the windows: the compositor's globals, read once at connecting, and its events
// dispatched from the event loop as they come (nothing is polled). Shared by the
// sources that read the desktop through it; made only when one of them is chosen.
class WaylandConnection final : public QObject
{
    Q_OBJECT
public:
    // Connects to the compositor (displayName empty: WAYLAND_DISPLAY of the
    // environment) and reads its globals. Null when no compositor answers.
    static std::shared_ptr<WaylandConnection> connectTo(const QByteArray &displayName = {});
    ~WaylandConnection() override;

    struct Global
    {
        std::uint32_t name = 0;
        QByteArray interface;
        std::uint32_t version = 0;
    };

    bool hasGlobal(const char *interface) const;
    // Binds the first global of that interface at the lower of its version and
    // maxVersion; null when the compositor offers none. The caller owns the proxy.
    void *bind(const wl_interface &interface, std::uint32_t maxVersion, std::uint32_t *boundVersion = nullptr);

    // Sends what is queued and waits for the compositor to answer everything sent so
    // far, dispatching the events it brings. False once the connection is broken.
    bool roundtrip();
    // Sends what is queued, without waiting.
    void flush();
    bool isBroken() const { return m_broken; }

signals:
    // The compositor closed the connection or sent a protocol error; once.
    void broken();

private:
    explicit WaylandConnection(wl_display *display);
    void onReadable();
    bool checkError();

    static void onGlobal(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
                         std::uint32_t version);
    static void onGlobalRemove(void *data, wl_registry *registry, std::uint32_t name);
    static const wl_registry_listener kRegistryListener;

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    QList<Global> m_globals;
    QSocketNotifier *m_notifier = nullptr;
    bool m_broken = false;
};

} // namespace tamlo
