/*
 * Maps each popover tab to its raw value, symbol name, tab-bar flag and page through one constant
 * table, kTabs, which every lookup reads. row() finds a tab's entry by linear search, and the
 * public getters each read one field of that entry. tabFromRawValue scans the same table the other
 * way, from text to tab.
 */
#include "ui/popover/PopoverTab.h"

#include <algorithm>

namespace tamlo {

namespace {

struct TabRow
{
    Tab tab;
    const char *rawValue;
    const char *symbol;
    bool inTabBar;
    PopoverPage page;
};

// Each of the eight enum values has exactly one row here, so row() always finds a match. A new Tab
// value needs a row too, or row() dereferences the end iterator.
constexpr std::array<TabRow, 8> kTabs{{
    {Tab::focus, "Focus", "flame.fill", true, PopoverPage::focus},
    {Tab::today, "Today", "calendar.badge.clock", true, PopoverPage::today},
    {Tab::insights, "Insights", "sparkles", true, PopoverPage::insights},
    {Tab::history, "History", "calendar", false, PopoverPage::today},
    {Tab::streaks, "Streaks", "bolt.fill", false, PopoverPage::today},
    {Tab::breakdown, "Breakdown", "chart.bar.xaxis", false, PopoverPage::today},
    {Tab::share, "Share", "square.and.arrow.up", false, PopoverPage::focus},
    {Tab::settings, "Settings", "gearshape", false, PopoverPage::focus},
}};

const TabRow &row(Tab tab)
{
    return *std::find_if(kTabs.begin(), kTabs.end(), [tab](const TabRow &r) { return r.tab == tab; });
}

} // namespace

const std::array<Tab, 8> &allTabs()
{
    static const std::array<Tab, 8> tabs{Tab::focus,   Tab::today,     Tab::insights, Tab::history,
                                         Tab::streaks, Tab::breakdown, Tab::share,    Tab::settings};
    return tabs;
}

const std::array<Tab, 3> &tabBarTabs()
{
    static const std::array<Tab, 3> tabs{Tab::focus, Tab::today, Tab::insights};
    return tabs;
}

QString rawValue(Tab tab)
{
    return QString::fromLatin1(row(tab).rawValue);
}

std::optional<Tab> tabFromRawValue(const QString &text)
{
    // The comparison is exact and case-sensitive: "Today" gives Tab::today, "today" gives nothing.
    for (const TabRow &r : kTabs) {
        if (text == QLatin1StringView(r.rawValue))
            return r.tab;
    }
    return std::nullopt;
}

QString tabSymbol(Tab tab)
{
    return QString::fromLatin1(row(tab).symbol);
}

bool isInTabBar(Tab tab)
{
    return row(tab).inTabBar;
}

PopoverPage pageForTab(Tab tab)
{
    return row(tab).page;
}

std::optional<Tab> highlightedTab(Tab selected)
{
    // Tabs outside the bar, such as history, leave every tab button unhighlighted. Focus returns
    // focus.
    if (isInTabBar(selected))
        return selected;
    return std::nullopt;
}

QString tabButtonAccessibleName(Tab tab)
{
    // The role says "tab": the name is the title alone.
    return rawValue(tab);
}

} // namespace tamlo
