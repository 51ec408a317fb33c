// Linux applications sort into the categories of their counterparts in the bundle
// table: by the desktop id the desktop reports for the application in front, and by
// the name a session keeps for it.
#include "tracking/LinuxAppCategories.h"
#include "tracking/AppTracker.h"
#include "tracking/DomainCategories.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

struct LinuxApp
{
    const char *desktopId; // as the desktop reports it
    const char *name;      // as its desktop entry names it
    AppCategory category;
    bool nameDecides; // the name alone finds the category too
};

constexpr AppCategory kCoding = AppCategory::coding;
constexpr AppCategory kWriting = AppCategory::writing;
constexpr AppCategory kAdmin = AppCategory::admin;
constexpr AppCategory kChatCategory = AppCategory::communication;
constexpr AppCategory kDesign = AppCategory::contentCreation;
constexpr AppCategory kResearch = AppCategory::research;
constexpr AppCategory kLeisure = AppCategory::leisure;

const LinuxApp kApps[] = {
    // Terminals, with the coding tools.
    {"org.gnome.Terminal", "Terminal", kCoding, false}, // the name is generic: the id decides
    {"org.kde.konsole", "Konsole", kCoding, true},
    {"xterm", "XTerm", kCoding, true},
    {"debian-xterm.desktop", "XTerm", kCoding, true},
    {"debian-uxterm", "UXTerm", kCoding, true},
    {"Alacritty", "Alacritty", kCoding, true},
    {"kitty", "kitty", kCoding, true},
    {"foot", "Foot", kCoding, true},
    {"com.gexperts.Tilix", "Tilix", kCoding, true},
    {"org.wezfurlong.wezterm", "WezTerm", kCoding, true},
    {"terminator", "Terminator", kCoding, true},
    // Editors and IDEs.
    {"code", "Visual Studio Code", kCoding, true},
    {"codium", "VSCodium", kCoding, true},
    {"com.vscodium.codium", "VSCodium", kCoding, true},
    {"jetbrains-idea-ce", "IntelliJ IDEA Community Edition", kCoding, true},
    {"jetbrains-clion", "CLion", kCoding, true},
    {"jetbrains-goland", "GoLand", kCoding, true},
    {"org.kde.kate", "Kate", kCoding, true},
    {"emacs", "Emacs", kCoding, true},
    {"gvim", "GVim", kCoding, true},
    {"dev.zed.Zed", "Zed", kCoding, true},
    // Writing.
    {"libreoffice-writer", "LibreOffice Writer", kWriting, true},
    {"org.gnome.gedit", "gedit", kWriting, true},
    {"org.gnome.TextEditor", "Text Editor", kWriting, true},
    // Browsers.
    {"firefox-esr", "Firefox ESR", kAdmin, true},
    {"org.mozilla.firefox", "Firefox", kAdmin, true},
    {"org.chromium.Chromium", "Chromium", kAdmin, true},
    {"com.brave.Browser", "Brave Web Browser", kAdmin, true},
    {"com.vivaldi.Vivaldi", "Vivaldi", kAdmin, true},
    {"org.gnome.Epiphany", "Web", kAdmin, false},
    // File managers.
    {"org.gnome.Nautilus", "Files", kAdmin, false},
    {"org.kde.dolphin", "Dolphin", kAdmin, true},
    // Mail and chat.
    {"org.mozilla.Thunderbird", "Thunderbird", kChatCategory, true},
    {"org.gnome.Evolution", "Evolution", kChatCategory, true},
    {"im.riot.Riot", "Element", kChatCategory, true},
    {"org.telegram.desktop", "Telegram Desktop", kChatCategory, true},
    {"org.signal.Signal", "Signal", kChatCategory, true},
    // Design.
    {"org.gimp.GIMP", "GNU Image Manipulation Program", kDesign, true},
    {"org.inkscape.Inkscape", "Inkscape", kDesign, true},
    {"org.kde.krita", "Krita", kDesign, true},
    {"figma-linux", "Figma", kDesign, true},
    {"org.kde.kdenlive", "Kdenlive", kDesign, true},
    // Notes.
    {"md.obsidian.Obsidian", "Obsidian", kResearch, true},
    {"net.cozic.joplin_desktop", "Joplin", kResearch, true},
    {"com.logseq.Logseq", "Logseq", kResearch, true},
    // Leisure.
    {"com.spotify.Client", "Spotify", kLeisure, true},
    {"io.mpv.Mpv", "mpv Media Player", kLeisure, true},
    {"org.gnome.Rhythmbox3", "Rhythmbox", kLeisure, true},
};

} // namespace

TEST(LinuxAppCategories, EachApplicationSortsAsItsCounterpart)
{
    for (const LinuxApp &app : kApps) {
        SCOPED_TRACE(std::string(app.desktopId) + " / " + app.name);
        const QString id = QString::fromLatin1(app.desktopId);
        const QString name = QString::fromLatin1(app.name);
        EXPECT_EQ(AppTracker::categorize(name, id), app.category);
        if (app.nameDecides) {
            // A session keeps the name: it sorts the same after the session is saved.
            EXPECT_EQ(AppTracker::categorize(name), app.category);
            EXPECT_EQ(categorizeUsageKey(name), app.category);
        }
    }
}

TEST(LinuxAppCategories, TheBundleTableAndGenericNamesKeepTheirRules)
{
    // The bundle table's exact identifiers come first.
    EXPECT_EQ(AppTracker::categorize("Tamlo", QStringLiteral("com.quellhaven.tamlo")), AppCategory::tamlo);
    EXPECT_EQ(AppTracker::categorize("Safari", QStringLiteral("com.apple.Safari")), kAdmin);
    // A generic name alone is not taken for a Linux application.
    EXPECT_EQ(AppTracker::categorize("Terminal"), AppCategory::other);
    EXPECT_EQ(AppTracker::categorize("Files"), AppCategory::other);
    EXPECT_EQ(AppTracker::categorize("Web"), AppCategory::other);
    // Names must match whole: a longer name goes to the keyword rules.
    EXPECT_EQ(AppTracker::categorize("Kitty Cat Game"), AppCategory::leisure);
    // An unknown id leaves the name to decide.
    EXPECT_EQ(AppTracker::categorize("Calculator", QStringLiteral("org.gnome.Calculator")), AppCategory::other);
}

TEST(LinuxAppCategories, IdsAndNamesAreReadInAnyCase)
{
    EXPECT_EQ(linuxDesktopIdCategory(QStringLiteral("ORG.KDE.KONSOLE.desktop")), kCoding);
    EXPECT_EQ(linuxDesktopIdCategory(QStringLiteral("unknown.app")), std::nullopt);
    EXPECT_EQ(linuxAppNameCategory(QStringLiteral("XTERM")), kCoding);
    EXPECT_EQ(linuxAppNameCategory(QStringLiteral("Terminal")), std::nullopt);
}
