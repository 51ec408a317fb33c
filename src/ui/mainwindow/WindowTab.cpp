/*
 * Maps each window tab to its sidebar title, its symbol name and its sidebar position, and parses
 * a title back into a tab.
 */
#include "ui/mainwindow/WindowTab.h"

namespace tamlo {

QString rawValue(WindowTab tab)
{
    switch (tab) {
    case WindowTab::dashboard:
        return QStringLiteral("Dashboard");
    case WindowTab::analytics:
        return QStringLiteral("Analytics");
    case WindowTab::insights:
        return QStringLiteral("Insights");
    case WindowTab::friends:
        return QStringLiteral("Friends");
    case WindowTab::settings:
        return QStringLiteral("Settings");
    }
    // Only an out-of-range enum value gets here; it yields an empty string, which matches no tab
    // when parsed back.
    return {};
}

std::optional<WindowTab> windowTabFromRawValue(const QString &text)
{
    // Compares against each title in turn, so parsing is exact and case-sensitive: "friends" gives
    // nothing.
    for (const WindowTab tab : kAllWindowTabs) {
        if (rawValue(tab) == text)
            return tab;
    }
    return std::nullopt;
}

QString symbolName(WindowTab tab)
{
    switch (tab) {
    case WindowTab::dashboard:
        return QStringLiteral("square.grid.2x2");
    case WindowTab::analytics:
        return QStringLiteral("chart.bar.xaxis");
    case WindowTab::insights:
        return QStringLiteral("sparkles");
    case WindowTab::friends:
        return QStringLiteral("person.2");
    case WindowTab::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

int sidebarIndex(WindowTab tab)
{
    // Relies on the enum being declared in sidebar order, so dashboard is 0 and settings is 4.
    return int(tab);
}

} // namespace tamlo
