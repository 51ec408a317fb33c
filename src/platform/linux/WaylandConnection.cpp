#include "platform/linux/WaylandConnection.h"

#include "platform/Log.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamlo {

const wl_registry_listener WaylandConnection::kRegistryListener = {
    .global = &WaylandConnection::onGlobal,
    .global_remove = &WaylandConnection::onGlobalRemove,
};

std::shared_ptr<WaylandConnection> WaylandConnection::connectTo(const QByteArray &displayName)
{
    wl_display *display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return nullptr;
    std::shared_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // The globals the compositor offers.
    if (!connection->roundtrip())
        return nullptr;
    return connection;
}

WaylandConnection::WaylandConnection(wl_display *display)
    : m_display(display)
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandConnection::onReadable);
}

WaylandConnection::~WaylandConnection()
{
    delete m_notifier;
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

void WaylandConnection::onGlobal(void *data, wl_registry *, std::uint32_t name, const char *interface,
                                 std::uint32_t version)
{
    auto *self = static_cast<WaylandConnection *>(data);
    self->m_globals.append(Global{name, QByteArray(interface), version});
}

void WaylandConnection::onGlobalRemove(void *data, wl_registry *, std::uint32_t name)
{
    auto *self = static_cast<WaylandConnection *>(data);
    self->m_globals.removeIf([name](const Global &global) { return global.name == name; });
}

bool WaylandConnection::hasGlobal(const char *interface) const
{
    return std::any_of(m_globals.cbegin(), m_globals.cend(),
                       [interface](const Global &global) { return global.interface == interface; });
}

void *WaylandConnection::bind(const wl_interface &interface, std::uint32_t maxVersion, std::uint32_t *boundVersion)
{
    if (m_broken)
        return nullptr;
    for (const Global &global : std::as_const(m_globals)) {
        if (global.interface != interface.name)
            continue;
        const std::uint32_t version = std::min({global.version, maxVersion, std::uint32_t(interface.version)});
        if (boundVersion)
            *boundVersion = version;
        return wl_registry_bind(m_registry, global.name, &interface, version);
    }
    return nullptr;
}

bool WaylandConnection::roundtrip()
{
    if (m_broken)
        return false;
    if (wl_display_roundtrip(m_display) < 0)
        return !checkError();
    return !checkError();
}

void WaylandConnection::flush()
{
    if (!m_broken && wl_display_flush(m_display) < 0 && errno != EAGAIN)
        checkError();
}

void WaylandConnection::onReadable()
{
    if (m_broken)
        return;
    // Events already queued (by a roundtrip) go first; then the socket is read.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            checkError();
            return;
        }
    }
    wl_display_flush(m_display);
    if (wl_display_read_events(m_display) < 0) {
        checkError();
        return;
    }
    if (wl_display_dispatch_pending(m_display) < 0) {
        checkError();
        return;
    }
    flush();
}

bool WaylandConnection::checkError()
{
    const int error = wl_display_get_error(m_display);
    if (error == 0 || m_broken)
        return m_broken;
    m_broken = true;
    m_notifier->setEnabled(false);
    log::print(QStringLiteral("[Desktop] The Wayland compositor closed the connection: ") +
               QString::fromLocal8Bit(std::strerror(error)));
    emit broken();
    return true;
}

} // namespace tamlo

#include "moc_WaylandConnection.cpp"
