#include "platform/linux/X11IdleMonitor.h"

#include "platform/Log.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace tamlo {

X11IdleMonitor::X11IdleMonitor(const Clock &clock, QByteArray displayName)
    : m_clock(clock)
    , m_displayName(std::move(displayName))
{}

X11IdleMonitor::~X11IdleMonitor()
{
    stop();
}

bool X11IdleMonitor::start()
{
    if (m_connection)
        return true;
    xcb_connection_t *connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        TAMLO_DEBUG(QStringLiteral("[Input] No X11 display for the idle counter"));
        return false;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!extension || !extension->present || !screen) {
        xcb_disconnect(connection);
        TAMLO_DEBUG(QStringLiteral("[Input] The X11 display has no screensaver extension"));
        return false;
    }
    m_connection = connection;
    m_root = screen->root;
    m_loggedFailure = false;
    return true;
}

void X11IdleMonitor::stop()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

std::optional<QDateTime> X11IdleMonitor::lastInputTime()
{
    if (!m_connection)
        return std::nullopt;
    xcb_generic_error_t *error = nullptr;
    xcb_screensaver_query_info_reply_t *reply =
        xcb_screensaver_query_info_reply(m_connection, xcb_screensaver_query_info(m_connection, m_root), &error);
    std::free(error);
    if (!reply) {
        if (!m_loggedFailure) {
            m_loggedFailure = true;
            TAMLO_DEBUG(QStringLiteral("[Input] The X11 idle counter stopped answering"));
        }
        return std::nullopt;
    }
    const qint64 idleMs = reply->ms_since_user_input;
    std::free(reply);
    return m_clock.now().addMSecs(-idleMs);
}

} // namespace tamlo
