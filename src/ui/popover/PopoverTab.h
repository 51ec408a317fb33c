#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tamlo {

// The popover's pages. Three are in the tab bar; the other five can be selected by
// code (today's sessions card's "View All" selects history) and show the page of
// their column while no tab button is highlighted.
enum class Tab { focus, today, insights, history, streaks, breakdown, share, settings };

// The page a tab shows.
enum class PopoverPage { focus, today, insights };

// Every tab, in the order of its raw values.
const std::array<Tab, 8> &allTabs();
// The tab bar's fixed list: focus, today, insights.
const std::array<Tab, 3> &tabBarTabs();

// "Focus", "Today", "Insights", "History", "Streaks", "Breakdown", "Share", "Settings".
QString rawValue(Tab tab);
// Exactly one of the eight raw values (case-sensitive); nothing for any other text.
std::optional<Tab> tabFromRawValue(const QString &text);
// The tab's symbol name ("flame.fill", "calendar.badge.clock", ...).
QString tabSymbol(Tab tab);
bool isInTabBar(Tab tab);
PopoverPage pageForTab(Tab tab);
// The tab button highlighted while selected is chosen: itself when it is in the bar,
// none otherwise.
std::optional<Tab> highlightedTab(Tab selected);
// The accessible name of a tab button: its raw value (screen readers add "tab").
QString tabButtonAccessibleName(Tab tab);

} // namespace tamlo
