// Which source reads the application in front, for each session a person may run
// Tamlo in: the session type, the desktop, and the displays the session offers,
// with the sources that answer on that desktop.
#include "platform/linux/DesktopActivitySources.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tamlo;

namespace {

using Kind = FrontmostSourceKind;

// One session to test: a label for the failure message, the environment given as session type,
// desktop list, Wayland display and X display, the sources that answer there, and the source
// expected, or none.
struct Case
{
    const char *what;
    SessionEnvironment environment;
    QSet<Kind> answering; // the sources that work on that desktop
    std::optional<Kind> chosen;
};

// Every source kind answers, so the choice must come from the session alone.
const QSet<Kind> kAll = {Kind::wlroots, Kind::kwin, Kind::gnomeShell, Kind::x11};

// Parameterised by Case, one test instance per row.
class ChosenSourceTest : public ::testing::TestWithParam<Case>
{};

TEST_P(ChosenSourceTest, IsTheFirstCandidateThatWorks)
{
    const Case &c = GetParam();
    // The probe answers from the row's set, so the chooser learns which kinds work without
    // touching a real desktop. For Plasma on Wayland with {kwin, x11}, wlroots is tried first and
    // fails, and kwin answers before x11 is reached.
    const std::optional<Kind> chosen =
        chooseFrontmostSource(c.environment, [&c](Kind kind) { return c.answering.contains(kind); });
    EXPECT_EQ(chosen, c.chosen) << c.what;
}

// Some rows use sets that change the result: a wlroots desktop without the toplevel list falls
// back to x11, Plasma with KWin refusing scripts also falls back to x11, and GNOME with neither
// the extension nor XWayland chooses nothing.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChosenSourceTest,
    ::testing::Values(
        // X11 sessions: the active window of the display, whatever the desktop.
        Case{"GNOME on X11", {"x11", "GNOME", "", ":0"}, kAll, Kind::x11},
        Case{"Plasma on X11", {"x11", "KDE", "", ":0"}, kAll, Kind::x11},
        Case{"openbox", {"x11", "", "", ":1"}, kAll, Kind::x11},
        Case{"X11 without a session type", {"", "", "", ":0"}, kAll, Kind::x11},
        Case{"an X11 session with a stray Wayland display", {"x11", "XFCE", "wayland-0", ":0"}, kAll, Kind::x11},
        // wlroots compositors: their foreign-toplevel list.
        Case{"Sway", {"wayland", "sway", "wayland-1", ":0"}, kAll, Kind::wlroots},
        Case{"Hyprland", {"wayland", "Hyprland", "wayland-1", ":1"}, kAll, Kind::wlroots},
        Case{"Sway without XWayland", {"wayland", "sway", "wayland-1", ""}, kAll, Kind::wlroots},
        Case{"a Wayland display without a session type", {"", "", "wayland-0", ""}, kAll, Kind::wlroots},
        Case{"a wlroots compositor without the list, XWayland beside it",
             {"wayland", "river", "wayland-1", ":0"},
             {Kind::x11},
             Kind::x11},
        // Plasma: no foreign-toplevel list, the KWin script.
        Case{"Plasma on Wayland", {"wayland", "KDE", "wayland-0", ":1"}, {Kind::kwin, Kind::x11}, Kind::kwin},
        Case{"Plasma on Wayland, KWin refusing scripts", {"wayland", "KDE", "wayland-0", ":1"}, {Kind::x11}, Kind::x11},
        // GNOME: the extension, when it runs.
        Case{"GNOME on Wayland with the extension",
             {"wayland", "GNOME", "wayland-0", ":0"},
             {Kind::gnomeShell, Kind::x11},
             Kind::gnomeShell},
        Case{"Ubuntu's GNOME on Wayland with the extension",
             {"wayland", "ubuntu:GNOME", "wayland-0", ":0"},
             {Kind::gnomeShell, Kind::x11},
             Kind::gnomeShell},
        Case{"GNOME on Wayland without the extension: XWayland's windows only",
             {"wayland", "GNOME", "wayland-0", ":0"},
             {Kind::x11},
             Kind::x11},
        Case{"GNOME on Wayland without the extension nor XWayland",
             {"wayland", "GNOME", "wayland-0", ""},
             {},
             std::nullopt},
        // Nothing to read.
        Case{"a text console", {"tty", "", "", ""}, kAll, std::nullopt},
        Case{"nothing set", {"", "", "", ""}, kAll, std::nullopt}));

// Said once at start where the chosen source cannot see the windows of native
// Wayland applications.
TEST(UnseenWindowsLine, SaysWhenNativeWindowsCannotBeSeen)
{
    // The line said when only XWayland's windows are visible; the GNOME hint is appended only in
    // rows whose desktop names GNOME.
    const QString xwaylandOnly = "[Desktop] Windows of native Wayland applications cannot be seen on this desktop "
                                 "(only XWayland's): while one is in front, Tamlo counts the time for no application";
    const QString gnomeHint = " (on GNOME, Tamlo's GNOME Shell extension tells which one is in front)";
    struct Row
    {
        const char *what;
        SessionEnvironment environment;
        std::optional<Kind> chosen;
        QString line;
    };
    // An empty line means nothing is said: the chosen source sees native windows, the session is
    // X11, or it is no graphical session.
    const Row rows[] = {
        {"Sway", {"wayland", "sway", "wayland-1", ":0"}, Kind::wlroots, {}},
        {"Plasma", {"wayland", "KDE", "wayland-0", ":1"}, Kind::kwin, {}},
        {"GNOME with the extension", {"wayland", "GNOME", "wayland-0", ":0"}, Kind::gnomeShell, {}},
        {"GNOME without the extension", {"wayland", "GNOME", "wayland-0", ":0"}, Kind::x11, xwaylandOnly + gnomeHint},
        {"a compositor without a window list", {"wayland", "river", "wayland-1", ":0"}, Kind::x11, xwaylandOnly},
        {"GNOME without the extension nor XWayland",
         {"wayland", "GNOME", "wayland-0", ""},
         std::nullopt,
         "[Desktop] Windows of native Wayland applications cannot be seen on this desktop: while one is in front, "
         "Tamlo counts the time for no application" +
             gnomeHint},
        {"an X11 session", {"x11", "GNOME", "", ":0"}, Kind::x11, {}},
        {"a text console", {"tty", "", "", ""}, std::nullopt, {}},
    };
    // unseenWindowsLine takes only the environment and the chosen source, not the set of sources
    // that answered.
    for (const Row &row : rows)
        EXPECT_EQ(unseenWindowsLine(row.environment, row.chosen), row.line) << row.what;
}

TEST(FrontmostSourceOrder, TriesTheCompositorsOwnWaysBeforeXWayland)
{
    using List = QList<Kind>;
    // On these Wayland desktops wlroots comes first, then the desktop's own source, kwin for KDE
    // and gnomeShell for GNOME, then x11 through XWayland.
    EXPECT_EQ(frontmostSourceOrder({"wayland", "KDE", "wayland-0", ":0"}),
              (List{Kind::wlroots, Kind::kwin, Kind::x11}));
    EXPECT_EQ(frontmostSourceOrder({"wayland", "GNOME", "wayland-0", ":0"}),
              (List{Kind::wlroots, Kind::gnomeShell, Kind::x11}));
    // A desktop named by a Wayland session without its display: only D-Bus sources.
    EXPECT_EQ(frontmostSourceOrder({"wayland", "KDE", "", ""}), (List{Kind::kwin}));
    // An X11 session gets x11 alone, and a text console gets no source at all.
    EXPECT_EQ(frontmostSourceOrder({"x11", "GNOME", "", ":0"}), (List{Kind::x11}));
    EXPECT_TRUE(frontmostSourceOrder({"tty", "", "", ""}).isEmpty());
}

TEST(SessionEnvironmentTest, NamesADesktopInAnyPartOfTheList)
{
    const SessionEnvironment ubuntu{"wayland", "ubuntu:GNOME", "wayland-0", ""};
    // The desktop list is split into parts that are compared ignoring case, so a list of two
    // desktops names its second part.
    EXPECT_TRUE(ubuntu.names("GNOME"));
    EXPECT_TRUE(ubuntu.names("gnome"));
    EXPECT_FALSE(ubuntu.names("KDE"));
    // A part is a whole name.
    EXPECT_FALSE(SessionEnvironment({"wayland", "GNOME-Flashback", "", ""}).names("GNOME"));
    // A Wayland display counts as Wayland when no session type is set, but a session type of x11
    // outweighs a Wayland display.
    EXPECT_TRUE(SessionEnvironment({"", "", "wayland-0", ""}).isWayland());
    EXPECT_FALSE(SessionEnvironment({"x11", "", "wayland-0", ":0"}).isWayland());
}

} // namespace
