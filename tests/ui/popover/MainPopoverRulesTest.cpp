// The popover's rules as tables: tabs, the pager's lock and insets, the banner and
// toast rows, and the place row over every permission, place and busy state.
#include "ui/popover/MainPopoverRules.h"
#include "ui/popover/PopoverTab.h"

#include <gtest/gtest.h>

using namespace tamlo;

// Only the exact spellings map to a tab. Case changes, leading or trailing spaces, the empty
// string and unknown words give nullopt.
TEST(PopoverTab, EightRawValuesCaseSensitiveAndNothingElse)
{
    const struct
    {
        const char *text;
        std::optional<Tab> tab;
    } rows[]{
        {"Focus", Tab::focus},     {"Today", Tab::today},       {"Insights", Tab::insights},
        {"History", Tab::history}, {"Streaks", Tab::streaks},   {"Breakdown", Tab::breakdown},
        {"Share", Tab::share},     {"Settings", Tab::settings}, {"focus", std::nullopt},
        {"FOCUS", std::nullopt},   {" Focus", std::nullopt},    {"Focus ", std::nullopt},
        {"", std::nullopt},        {"Dashboard", std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(tabFromRawValue(QString::fromUtf8(row.text)), row.tab) << row.text;
    // Each tab's raw value must parse back to the same tab.
    for (Tab tab : allTabs())
        EXPECT_EQ(tabFromRawValue(rawValue(tab)), tab);
}

// The five tabs outside the bar still open a page: history, streaks and breakdown open Today, and
// share and settings open Focus.
TEST(PopoverTab, SymbolsBarAndPagesAndTheHighlightOfAHiddenTab)
{
    const struct
    {
        Tab tab;
        const char *symbol;
        bool inBar;
        PopoverPage page;
    } rows[]{
        {Tab::focus, "flame.fill", true, PopoverPage::focus},
        {Tab::today, "calendar.badge.clock", true, PopoverPage::today},
        {Tab::insights, "sparkles", true, PopoverPage::insights},
        {Tab::history, "calendar", false, PopoverPage::today},
        {Tab::streaks, "bolt.fill", false, PopoverPage::today},
        {Tab::breakdown, "chart.bar.xaxis", false, PopoverPage::today},
        {Tab::share, "square.and.arrow.up", false, PopoverPage::focus},
        {Tab::settings, "gearshape", false, PopoverPage::focus},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(tabSymbol(row.tab), QString::fromLatin1(row.symbol));
        EXPECT_EQ(isInTabBar(row.tab), row.inBar);
        EXPECT_EQ(pageForTab(row.tab), row.page);
        // A tab outside the bar highlights no button.
        EXPECT_EQ(highlightedTab(row.tab), row.inBar ? std::optional<Tab>(row.tab) : std::nullopt);
    }
    // The role says "tab"; the name does not say it again.
    EXPECT_EQ(tabButtonAccessibleName(Tab::insights), "Insights");
}

// The scroll lock only applies on Focus, and only while 0 < content <= viewport: 340 in 340 locks,
// 341 does not, and a zero on either side never locks.
TEST(PopoverPager, TheScrollLockAndTheKeptContentHeight)
{
    const struct
    {
        Tab tab;
        double content;
        double viewport;
        bool locked;
    } rows[]{
        {Tab::focus, 300, 340, true},     {Tab::focus, 340, 340, true},  {Tab::focus, 341, 340, false},
        {Tab::focus, 0, 340, false},      {Tab::focus, 300, 0, false},   {Tab::today, 300, 340, false},
        {Tab::insights, 300, 340, false}, {Tab::share, 300, 340, false}, {Tab::history, 300, 340, false},
    };
    // Each failure message names the row's tab, content height and viewport height.
    for (const auto &row : rows)
        EXPECT_EQ(isScrollLocked(row.tab, row.content, row.viewport), row.locked)
            << rawValue(row.tab).toStdString() << ' ' << row.content << ' ' << row.viewport;

    // A new height is kept only when it differs by more than one point: 301 against 300 is a
    // change of exactly 1 and is dropped, while 298.9 is a change of 1.1 and is kept.
    EXPECT_FALSE(keepsContentHeight(300, 300.5));
    EXPECT_FALSE(keepsContentHeight(300, 301));
    EXPECT_TRUE(keepsContentHeight(300, 302));
    EXPECT_TRUE(keepsContentHeight(300, 298.9));
}

// Focus with all three flags off is the only case with no bottom inset. Any set flag, or any other
// tab, gives 16.
TEST(PopoverPager, BottomInsetAndTheLiveCardsPadding)
{
    const struct
    {
        Tab tab;
        PopoverExtras extras;
        int inset;
        int cardPadding;
    } rows[]{
        {Tab::focus, {false, false, false}, 0, 0},     {Tab::focus, {true, false, false}, 16, 4},
        {Tab::focus, {false, true, false}, 16, 0},     {Tab::focus, {false, false, true}, 16, 4},
        {Tab::today, {false, false, false}, 16, 0},    {Tab::insights, {false, false, false}, 16, 0},
        {Tab::settings, {false, false, false}, 16, 0}, {Tab::focus, {true, true, true}, 16, 4},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pageBottomInset(row.tab, row.extras), row.inset) << rawValue(row.tab).toStdString();
        // The card padding ignores the tab. It is 4 when the first or third flag is set, and 0
        // when only the second is.
        EXPECT_EQ(liveCardBottomPadding(row.extras), row.cardPadding);
    }
}

TEST(PopoverRows, ToastVisibility)
{
    // The first flag decides whether the row exists. The content needs both flags.
    EXPECT_EQ(toastPresentation(true, true), (ToastPresentation{true, true}));
    // The flag on without a banner: the row is there and empty.
    EXPECT_EQ(toastPresentation(true, false), (ToastPresentation{true, false}));
    // Without the first flag nothing shows, even with the second set.
    EXPECT_EQ(toastPresentation(false, true), (ToastPresentation{false, false}));
    EXPECT_EQ(toastPresentation(false, false), (ToastPresentation{false, false}));
}

TEST(LiveFocusCardTexts, TheFixedLines)
{
    EXPECT_EQ(plateauHintText(), "A short reset can help after long focus stretches.");
    EXPECT_EQ(reassuranceText(), "No blocking. No pressure. Just awareness.");
}

TEST(PlaceRow, DisplayLocationPrefersThePipelinesName)
{
    // The first argument wins when present, the second is the fallback, and with neither the
    // result is nullopt.
    EXPECT_EQ(displayLocation(QString("Office"), QString("Old name")), "Office");
    EXPECT_EQ(displayLocation(std::nullopt, QString("Old name")), "Old name");
    EXPECT_EQ(displayLocation(std::nullopt, std::nullopt), std::nullopt);
}

// Checks every status against each of the four place and busy combinations in the symbols table.
TEST(PlaceRow, EveryPermissionPlaceAndBusyCombination)
{
    using S = LocationAuthorizationStatus;
    const std::optional<QString> home = QStringLiteral("Home");
    const struct
    {
        std::optional<QString> place;
        bool busy;
        bool filled;
        bool accentSymbol;
    } symbols[]{{std::nullopt, false, false, false},
                {std::nullopt, true, true, false},
                {home, false, true, true},
                {home, true, true, true}};
    // Raw value 7 is no known status: it counts as authorized.
    for (S status : {S::notDetermined, S::restricted, S::denied, S::authorizedAlways, S::authorizedWhenInUse, S(7)}) {
        for (const auto &symbol : symbols) {
            const PlaceRowPresentation row = placeItem(status, symbol.place, symbol.busy);
            // Tags every failure in this iteration with the status number, the place or "-", and
            // the busy flag.
            SCOPED_TRACE(testing::Message()
                         << int(status) << ' ' << symbol.place.value_or("-").toStdString() << ' ' << symbol.busy);
            // The symbol follows the place and the busy flag, never the permission.
            EXPECT_EQ(row.filledSymbol, symbol.filled);
            EXPECT_EQ(row.accentSymbol, symbol.accentSymbol);
            // Restricted and denied both lead to the system settings, because a prompt cannot be
            // shown again. Only notDetermined asks for permission.
            if (status == S::denied || status == S::restricted) {
                EXPECT_EQ(row.item, PlaceItem::permissionButton);
                EXPECT_EQ(row.text, "Enable location");
                EXPECT_EQ(row.action, PermissionAction::openLocationSettings);
            } else if (status == S::notDetermined) {
                EXPECT_EQ(row.item, PlaceItem::permissionButton);
                EXPECT_EQ(row.text, "Enable location");
                EXPECT_EQ(row.action, PermissionAction::requestPermission);
            } else if (symbol.place) {
                EXPECT_EQ(row.item, PlaceItem::namedPlace);
                EXPECT_EQ(row.text, "Home");
                EXPECT_TRUE(row.accentPill);
                EXPECT_FALSE(row.action);
            } else if (symbol.busy) {
                EXPECT_EQ(row.item, PlaceItem::detecting);
                EXPECT_EQ(row.text, "Detecting...");
                EXPECT_FALSE(row.accentPill);
            } else {
                EXPECT_EQ(row.item, PlaceItem::unknownPlace);
                EXPECT_EQ(row.text, "Unknown");
                EXPECT_FALSE(row.action);
            }
        }
    }
}
