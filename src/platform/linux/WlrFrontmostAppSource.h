#pragma once

#include "platform/FrontmostAppSource.h"
#include "platform/linux/DesktopAppIndex.h"

#include <memory>
#include <optional>
#include <vector>

struct wl_array;
struct wl_output;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1_listener;
struct zwlr_foreign_toplevel_manager_v1_listener;

namespace tamlo {

class WaylandConnection;

// The frontmost application of a wlroots compositor (Sway, Hyprland, river, labwc…)
// from its foreign-toplevel list (zwlr_foreign_toplevel_manager_v1): every toplevel
// window's application id and states; the one whose state says "activated" is in
// front. The compositor sends each change, so nothing is polled. Native Wayland
// windows carry their application id, X11 windows (XWayland) their window class;
// either is matched to the installed applications as on X11 (DesktopAppIndex).
// Titles are sent by the compositor too and never kept.
class WlrFrontmostAppSource final : public FrontmostAppSource
{
    Q_OBJECT
public:
    // ownDesktopId: the desktop id of this program's windows (their application id),
    // reported with this process so that they are known as ours. index null: the
    // installed applications of the XDG data folders.
    WlrFrontmostAppSource(std::shared_ptr<WaylandConnection> connection, QString ownDesktopId,
                          std::unique_ptr<DesktopAppIndex> index = nullptr, QObject *parent = nullptr);
    ~WlrFrontmostAppSource() override;

    // Subscribes to the toplevel list and reads it. False when the compositor offers
    // no foreign-toplevel list.
    bool start();
    void stop();

    std::optional<FrontmostApp> frontmostApplication() override { return m_current; }

    // The application that a toplevel's application id stands for.
    FrontmostApp describe(const QString &appId);

private:
    struct Toplevel
    {
        zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
        QString appId;
        bool activated = false;
        // Changes announced since the last "done".
        std::optional<QString> pendingAppId;
        std::optional<bool> pendingActivated;
        // Order of the latest activation, so the newest wins if two say so.
        quint64 activatedOrder = 0;
    };

    static void onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *manager,
                           zwlr_foreign_toplevel_handle_v1 *handle);
    static void onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *manager);
    static void onTitle(void *data, zwlr_foreign_toplevel_handle_v1 *handle, const char *title);
    static void onAppId(void *data, zwlr_foreign_toplevel_handle_v1 *handle, const char *appId);
    static void onOutputEnter(void *data, zwlr_foreign_toplevel_handle_v1 *handle, wl_output *output);
    static void onOutputLeave(void *data, zwlr_foreign_toplevel_handle_v1 *handle, wl_output *output);
    static void onState(void *data, zwlr_foreign_toplevel_handle_v1 *handle, wl_array *state);
    static void onDone(void *data, zwlr_foreign_toplevel_handle_v1 *handle);
    static void onClosed(void *data, zwlr_foreign_toplevel_handle_v1 *handle);
    static void onParent(void *data, zwlr_foreign_toplevel_handle_v1 *handle, zwlr_foreign_toplevel_handle_v1 *parent);

    static const zwlr_foreign_toplevel_manager_v1_listener kManagerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener kHandleListener;

    Toplevel *find(zwlr_foreign_toplevel_handle_v1 *handle);
    void refresh();
    void releaseAll();

    std::shared_ptr<WaylandConnection> m_connection;
    QString m_ownDesktopId;
    std::unique_ptr<DesktopAppIndex> m_index;
    zwlr_foreign_toplevel_manager_v1 *m_manager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> m_toplevels;
    quint64 m_activations = 0;
    std::optional<FrontmostApp> m_current;
};

} // namespace tamlo
