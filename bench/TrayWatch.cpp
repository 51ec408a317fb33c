// Tells when tray icons dock: watches the root window of $DISPLAY and prints one line
// "docked <pid> <monotonic seconds>" whenever the tray takes in an icon window (an
// XEmbed client leaving the root window), so that bench/footprint.py can time a
// program's start to its icon with the clock it started the program by.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The window's CARDINAL property, or 0; found is whether it has the property at all.
std::uint32_t cardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                       bool *found = nullptr)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 2), nullptr);
    std::uint32_t value = 0;
    const bool present = reply && reply->type != XCB_ATOM_NONE && xcb_get_property_value_length(reply) >= 4;
    if (present)
        std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    std::free(reply);
    if (found)
        *found = present;
    return value;
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "tray watch: no X display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t xembedInfo = atom(connection, "_XEMBED_INFO");
    const xcb_atom_t wmPid = atom(connection, "_NET_WM_PID");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
            const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            const double when = monotonicSeconds();
            bool embedded = false;
            cardinal(connection, reparent->window, xembedInfo, xembedInfo, &embedded);
            if (embedded && reparent->parent != screen->root) {
                const std::uint32_t pid = cardinal(connection, reparent->window, wmPid, XCB_ATOM_CARDINAL);
                std::printf("docked %u %.6f\n", pid, when);
                std::fflush(stdout);
            }
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
