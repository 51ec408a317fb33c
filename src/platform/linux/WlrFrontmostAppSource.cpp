#include "platform/linux/WlrFrontmostAppSource.h"

#include "platform/Log.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WindowApplication.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tamlo {

namespace {

// Version 3 adds only the parent of a dialog; the first is enough.
constexpr std::uint32_t kManagerVersion = 3;

} // namespace

const zwlr_foreign_toplevel_manager_v1_listener WlrFrontmostAppSource::kManagerListener = {
    .toplevel = &WlrFrontmostAppSource::onToplevel,
    .finished = &WlrFrontmostAppSource::onFinished,
};

const zwlr_foreign_toplevel_handle_v1_listener WlrFrontmostAppSource::kHandleListener = {
    .title = &WlrFrontmostAppSource::onTitle,
    .app_id = &WlrFrontmostAppSource::onAppId,
    .output_enter = &WlrFrontmostAppSource::onOutputEnter,
    .output_leave = &WlrFrontmostAppSource::onOutputLeave,
    .state = &WlrFrontmostAppSource::onState,
    .done = &WlrFrontmostAppSource::onDone,
    .closed = &WlrFrontmostAppSource::onClosed,
    .parent = &WlrFrontmostAppSource::onParent,
};

WlrFrontmostAppSource::WlrFrontmostAppSource(std::shared_ptr<WaylandConnection> connection, QString ownDesktopId,
                                             std::unique_ptr<DesktopAppIndex> index, QObject *parent)
    : FrontmostAppSource(parent)
    , m_connection(std::move(connection))
    , m_ownDesktopId(std::move(ownDesktopId))
    , m_index(index ? std::move(index) : std::make_unique<DesktopAppIndex>())
{
    // Nothing more comes once the compositor is gone: nothing is in front then;
    // requests on a broken connection are dropped by the library.
    connect(m_connection.get(), &WaylandConnection::broken, this, [this] {
        changeFront(m_current, std::nullopt);
        stop();
    });
}

WlrFrontmostAppSource::~WlrFrontmostAppSource()
{
    stop();
}

bool WlrFrontmostAppSource::start()
{
    if (m_manager)
        return true;
    m_manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
        m_connection->bind(zwlr_foreign_toplevel_manager_v1_interface, kManagerVersion));
    if (!m_manager)
        return false;
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &kManagerListener, this);
    // The first roundtrip announces the toplevels, the second their states.
    if (!m_connection->roundtrip() || !m_connection->roundtrip())
        return false;
    return true;
}

void WlrFrontmostAppSource::stop()
{
    releaseAll();
    if (m_manager) {
        zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
        m_connection->flush();
    }
    m_manager = nullptr;
    m_current.reset();
}

void WlrFrontmostAppSource::releaseAll()
{
    for (const std::unique_ptr<Toplevel> &toplevel : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    m_toplevels.clear();
}

WlrFrontmostAppSource::Toplevel *WlrFrontmostAppSource::find(zwlr_foreign_toplevel_handle_v1 *handle)
{
    for (const std::unique_ptr<Toplevel> &toplevel : m_toplevels) {
        if (toplevel->handle == handle)
            return toplevel.get();
    }
    return nullptr;
}

void WlrFrontmostAppSource::onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *,
                                       zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *self = static_cast<WlrFrontmostAppSource *>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, self);
    self->m_toplevels.push_back(std::move(toplevel));
}

void WlrFrontmostAppSource::onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
{
    // The compositor stopped the list: nothing more will come.
    auto *self = static_cast<WlrFrontmostAppSource *>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->m_manager = nullptr;
    self->releaseAll();
    self->changeFront(self->m_current, std::nullopt);
    log::print(QStringLiteral("[Desktop] The compositor stopped reporting its windows"));
}

void WlrFrontmostAppSource::onTitle(void *, zwlr_foreign_toplevel_handle_v1 *, const char *)
{
    // Titles are never read.
}

void WlrFrontmostAppSource::onAppId(void *data, zwlr_foreign_toplevel_handle_v1 *handle, const char *appId)
{
    if (Toplevel *toplevel = static_cast<WlrFrontmostAppSource *>(data)->find(handle))
        toplevel->pendingAppId = QString::fromUtf8(appId);
}

void WlrFrontmostAppSource::onOutputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *)
{}

void WlrFrontmostAppSource::onOutputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *)
{}

void WlrFrontmostAppSource::onState(void *data, zwlr_foreign_toplevel_handle_v1 *handle, wl_array *state)
{
    Toplevel *toplevel = static_cast<WlrFrontmostAppSource *>(data)->find(handle);
    if (!toplevel)
        return;
    const auto *begin = static_cast<const std::uint32_t *>(state->data);
    const auto *end = begin + state->size / sizeof(std::uint32_t);
    toplevel->pendingActivated =
        std::find(begin, end, std::uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != end;
}

void WlrFrontmostAppSource::onDone(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *self = static_cast<WlrFrontmostAppSource *>(data);
    Toplevel *toplevel = self->find(handle);
    if (!toplevel)
        return;
    if (toplevel->pendingAppId)
        toplevel->appId = *std::exchange(toplevel->pendingAppId, std::nullopt);
    if (toplevel->pendingActivated) {
        const bool activated = *std::exchange(toplevel->pendingActivated, std::nullopt);
        if (activated && !toplevel->activated)
            toplevel->activatedOrder = ++self->m_activations;
        toplevel->activated = activated;
    }
    self->refresh();
}

void WlrFrontmostAppSource::onClosed(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *self = static_cast<WlrFrontmostAppSource *>(data);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    std::erase_if(self->m_toplevels,
                  [handle](const std::unique_ptr<Toplevel> &toplevel) { return toplevel->handle == handle; });
    self->refresh();
}

void WlrFrontmostAppSource::onParent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *)
{}

void WlrFrontmostAppSource::refresh()
{
    const Toplevel *front = nullptr;
    for (const std::unique_ptr<Toplevel> &toplevel : m_toplevels) {
        if (toplevel->activated && (!front || toplevel->activatedOrder > front->activatedOrder))
            front = toplevel.get();
    }
    // No window activated: an empty workspace, or only the compositor's own surfaces.
    changeFront(m_current, front ? std::optional(describe(front->appId)) : std::nullopt);
}

FrontmostApp WlrFrontmostAppSource::describe(const QString &appId)
{
    // The application id names the desktop entry of a native window; the class of an
    // X11 window is matched as on X11.
    WindowIdentity identity;
    identity.gtkApplicationId = appId;
    identity.wmClassClass = appId;
    return describeWindowApplication(*m_index, identity, 0, m_ownDesktopId);
}

} // namespace tamlo

#include "moc_WlrFrontmostAppSource.cpp"
