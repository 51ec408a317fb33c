#pragma once

#include <QKeySequence>
#include <QString>

#include <array>
#include <optional>

namespace tamlo {

// The main window's way to the popover (its tabs and the live card), for a tray
// that gives the keyboard no way to it: a sidebar button and a shortcut.
inline const QString kOpenPopoverTitle = QStringLiteral("Open Popover");
inline const QKeySequence kOpenPopoverShortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);

// The five pages of the main window, in the order of the sidebar's rows. A tab's
// raw value is its title in the sidebar and its identity.
enum class WindowTab { dashboard, analytics, insights, friends, settings };

// Every tab in sidebar order.
inline constexpr std::array<WindowTab, 5> kAllWindowTabs = {
    WindowTab::dashboard, WindowTab::analytics, WindowTab::insights, WindowTab::friends, WindowTab::settings};

// "Dashboard", "Analytics", "Insights", "Friends", "Settings".
QString rawValue(WindowTab tab);
// The tab of exactly one of the five titles (same capitals); nothing for any other text.
std::optional<WindowTab> windowTabFromRawValue(const QString &text);
// The symbol of the tab's sidebar row.
QString symbolName(WindowTab tab);
// The tab's place in the sidebar, 0 to 4; its keyboard shortcut is Ctrl and place + 1.
int sidebarIndex(WindowTab tab);

} // namespace tamlo
