#include "platform/linux/X11FrontmostAppSource.h"

#include "platform/Log.h"

#include <QSocketNotifier>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tamlo {

namespace {

// Longest property value read, in bytes; identifiers and class names are short.
constexpr std::uint32_t kMaxPropertyBytes = 1024;

template <typename T> struct Freed
{
    T *pointer;
    ~Freed() { std::free(pointer); }
    T *operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
};

std::uint32_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection, cookie, nullptr)};
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

} // namespace

struct X11FrontmostAppSource::Atoms
{
    xcb_ewmh_connection_t ewmh{};
    std::uint32_t gtkApplicationId = XCB_ATOM_NONE;
    std::uint32_t kdeDesktopFile = XCB_ATOM_NONE;
};

X11FrontmostAppSource::X11FrontmostAppSource(QByteArray displayName, std::unique_ptr<DesktopAppIndex> index,
                                             QObject *parent)
    : FrontmostAppSource(parent)
    , m_displayName(std::move(displayName))
    , m_index(index ? std::move(index) : std::make_unique<DesktopAppIndex>())
{}

X11FrontmostAppSource::~X11FrontmostAppSource()
{
    stop();
}

bool X11FrontmostAppSource::start()
{
    if (m_connection)
        return true;
    xcb_connection_t *connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        fail(QStringLiteral("no X11 display"));
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto atoms = std::make_unique<Atoms>();
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(connection, &atoms->ewmh);
    if (!screen || !cookies || !xcb_ewmh_init_atoms_replies(&atoms->ewmh, cookies, nullptr)) {
        xcb_disconnect(connection);
        fail(QStringLiteral("the X11 display offers no window-manager hints"));
        return false;
    }
    atoms->gtkApplicationId = internAtom(connection, "_GTK_APPLICATION_ID");
    atoms->kdeDesktopFile = internAtom(connection, "_KDE_NET_WM_DESKTOP_FILE");

    m_hasResourceExtension = false;
    const xcb_query_extension_reply_t *res = xcb_get_extension_data(connection, &xcb_res_id);
    if (res && res->present) {
        Freed<xcb_res_query_version_reply_t> version{
            xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr)};
        m_hasResourceExtension =
            version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }

    // Only the root window's property changes: the active window is one of them.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    m_connection = connection;
    m_atoms = std::move(atoms);
    m_root = screen->root;
    m_loggedFailure = false;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11FrontmostAppSource::onReadable);
    refresh();
    return true;
}

void X11FrontmostAppSource::stop()
{
    delete std::exchange(m_notifier, nullptr);
    if (m_atoms) {
        xcb_ewmh_connection_wipe(&m_atoms->ewmh);
        m_atoms.reset();
    }
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    m_activeWindow = XCB_WINDOW_NONE;
    m_current.reset();
}

void X11FrontmostAppSource::fail(const QString &reason)
{
    if (!m_loggedFailure) {
        m_loggedFailure = true;
        TAMLO_DEBUG(QStringLiteral("[AppTracker] The application in front is unknown: ") + reason);
    }
}

void X11FrontmostAppSource::onReadable()
{
    if (!m_connection)
        return;
    bool changed = false;
    drainEvents(changed);
    if (xcb_connection_has_error(m_connection)) {
        changeFront(m_current, std::nullopt);
        stop();
        fail(QStringLiteral("the X11 display closed the connection"));
        return;
    }
    // A refresh waits for replies, during which xcb may queue further events that
    // the socket notifier will not announce again.
    for (int round = 0; changed && round < 8 && m_connection; ++round) {
        refresh();
        changed = false;
        drainEvents(changed);
    }
}

void X11FrontmostAppSource::drainEvents(bool &activeWindowChanged)
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (notify->window == m_root && notify->atom == m_atoms->ewmh._NET_ACTIVE_WINDOW)
                activeWindowChanged = true;
        } else if (type == XCB_DESTROY_NOTIFY) {
            if (reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == m_activeWindow)
                activeWindowChanged = true;
        } else if (type == XCB_UNMAP_NOTIFY) {
            if (reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window == m_activeWindow)
                activeWindowChanged = true;
        } else if (type == XCB_MAP_NOTIFY) {
            if (reinterpret_cast<xcb_map_notify_event_t *>(event)->window == m_activeWindow)
                activeWindowChanged = true;
        }
        std::free(event);
    }
}

void X11FrontmostAppSource::refresh()
{
    xcb_window_t active = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_active_window_reply(&m_atoms->ewmh, xcb_ewmh_get_active_window(&m_atoms->ewmh, 0), &active,
                                          nullptr))
        active = XCB_WINDOW_NONE;
    // Its end, and its hiding and showing again, are watched: some window managers
    // (openbox) leave the property naming a window that closed or was hidden while no
    // other took the focus. A window already gone refuses the watch.
    if (active != XCB_WINDOW_NONE) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        const Freed<xcb_generic_error_t> gone{xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, active, XCB_CW_EVENT_MASK, &mask))};
        if (gone)
            active = XCB_WINDOW_NONE;
    }
    m_activeWindow = active;
    // No active window, or one not shown (unmapped, or inside an unmapped frame as a
    // minimised one is): the desktop itself, or (on XWayland) a native Wayland window,
    // which this display cannot see.
    const bool shown = active != XCB_WINDOW_NONE && isViewable(active);
    changeFront(m_current, shown ? applicationOfWindow(active) : std::nullopt);
}

bool X11FrontmostAppSource::isViewable(std::uint32_t window)
{
    const Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr)};
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

QByteArray X11FrontmostAppSource::readProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type)
{
    if (property == XCB_ATOM_NONE)
        return {};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, window, property, type, 0, kMaxPropertyBytes / 4);
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(m_connection, cookie, nullptr)};
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.pointer);
    if (length <= 0)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.pointer)), length);
}

qint64 X11FrontmostAppSource::processOfWindow(std::uint32_t window)
{
    std::uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(&m_atoms->ewmh, xcb_ewmh_get_wm_pid(&m_atoms->ewmh, window), &pid, nullptr) &&
        pid > 0)
        return pid;
    if (!m_hasResourceExtension)
        return 0;
    // The X server knows the process of a local client.
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Freed<xcb_res_query_client_ids_reply_t> reply{
        xcb_res_query_client_ids_reply(m_connection, xcb_res_query_client_ids(m_connection, 1, &spec), nullptr)};
    if (!reply)
        return 0;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply.pointer); it.rem;
         xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

std::optional<FrontmostApp> X11FrontmostAppSource::applicationOfWindow(std::uint32_t window)
{
    WindowIdentity identity;
    const std::uint32_t utf8 = m_atoms->ewmh.UTF8_STRING;
    identity.gtkApplicationId = QString::fromUtf8(readProperty(window, m_atoms->gtkApplicationId, utf8));
    identity.kdeDesktopFile = QString::fromUtf8(readProperty(window, m_atoms->kdeDesktopFile, utf8));
    // WM_CLASS: instance and class, each ending in a NUL.
    const QList<QByteArray> wmClass = readProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (!wmClass.isEmpty())
        identity.wmClassInstance = QString::fromLatin1(wmClass.value(0));
    if (wmClass.size() > 1)
        identity.wmClassClass = QString::fromLatin1(wmClass.value(1));
    const qint64 processId = processOfWindow(window);
    identity.executable = processExecutable(processId);
    return describe(m_index->resolve(identity), identity, processId);
}

FrontmostApp X11FrontmostAppSource::describe(const std::optional<DesktopApp> &app, const WindowIdentity &window,
                                             qint64 processId)
{
    FrontmostApp result;
    result.processId = processId;
    const QString className = !window.wmClassClass.isEmpty() ? window.wmClassClass : window.wmClassInstance;
    if (app) {
        result.bundleIdentifier = commonAppIdentifier(app->id);
        result.localizedName = !app->name.isEmpty() ? app->name : className;
        result.desktopCategories = app->categories;
    } else if (!className.isEmpty()) {
        result.localizedName = className;
    }
    if (result.localizedName && result.localizedName->isEmpty())
        result.localizedName.reset();
    return result;
}

} // namespace tamlo

#include "moc_X11FrontmostAppSource.cpp"
