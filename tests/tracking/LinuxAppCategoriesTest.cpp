// Each Linux application sorts as the application it stands for in the bundle table
// does under the category rules: the counterpart's row when it has one, else the keyword rules
// on the counterpart's name. A listed application is found by the desktop id the
// desktop reports for the application in front and by the name a session keeps for
// it; an application the table does not list is sorted by its desktop entry's
// categories, which say whose counterpart it is.
#include "tracking/LinuxAppCategories.h"
#include "tracking/AppTracker.h"
#include "tracking/DomainCategories.h"
#include "tracking/KnownBrowsers.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

struct LinuxApp
{
    const char *desktopId;   // as the desktop reports it
    const char *name;        // as its desktop entry names it
    const char *counterpart; // the bundle-table application in its place, and the rule that sorts that one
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
constexpr AppCategory kOther = AppCategory::other;

// The counterparts' rules, as the table below names them.
constexpr auto kTerminal = "Terminal: no bundle row, no keyword in its name";
constexpr auto kTextEdit = "TextEdit: row com.apple.TextEdit";
constexpr auto kNotes = "Notes: row com.apple.Notes";
constexpr auto kWriter = "iA Writer: row com.ia.writer";
constexpr auto kPages = "Pages: row com.apple.Pages";
constexpr auto kXcode = "Xcode: row com.apple.dt.Xcode";
constexpr auto kVSCode = "Visual Studio Code: row com.microsoft.VSCode";
constexpr auto kIntelliJ = "IntelliJ IDEA: row com.jetbrains.intellij";
constexpr auto kSublime = "Sublime Text: row com.sublimetext.4";
constexpr auto kSafari = "Safari: row com.apple.Safari";
constexpr auto kChrome = "Google Chrome: row com.google.Chrome";
constexpr auto kFinder = "Finder: row com.apple.finder";
constexpr auto kMail = "Mail: row com.apple.mail";
constexpr auto kMessages = "Messages: row com.apple.MobileSMS";
constexpr auto kPhotoshop = "Photoshop: row com.adobe.Photoshop";
constexpr auto kIllustrator = "Illustrator: row com.adobe.Illustrator";
constexpr auto kFigma = "Figma: row com.figma.Desktop";
constexpr auto kFinalCut = "Final Cut Pro: row com.apple.FinalCutPro";
constexpr auto kObsidian = "Obsidian: row com.obsidian.obsidian";
constexpr auto kSpotify = "Spotify: row com.spotify.client";
constexpr auto kMusic = "Music: row com.apple.Music";

const LinuxApp kApps[] = {
    // Terminals.
    {"org.gnome.Terminal", "Terminal", kTerminal, kOther, true},
    {"org.gnome.Console", "Console", kTerminal, kOther, true},
    {"org.kde.konsole", "Konsole", kTerminal, kOther, true},
    {"xterm", "XTerm", kTerminal, kOther, true},
    {"debian-xterm.desktop", "XTerm", kTerminal, kOther, true},
    {"debian-uxterm", "UXTerm", kTerminal, kOther, true},
    {"Alacritty", "Alacritty", kTerminal, kOther, true},
    {"kitty", "kitty", kTerminal, kOther, true},
    {"foot", "Foot", kTerminal, kOther, true},
    {"com.gexperts.Tilix", "Tilix", kTerminal, kOther, true},
    {"org.wezfurlong.wezterm", "WezTerm", kTerminal, kOther, true},
    {"terminator", "Terminator", kTerminal, kOther, true},
    {"xfce4-terminal", "Xfce Terminal", kTerminal, kOther, true},
    // Code editors and IDEs.
    {"code", "Visual Studio Code", kVSCode, kCoding, true},
    {"codium", "VSCodium", kVSCode, kCoding, true},
    {"com.vscodium.codium", "VSCodium", kVSCode, kCoding, true},
    {"jetbrains-idea-ce", "IntelliJ IDEA Community Edition", kIntelliJ, kCoding, true},
    {"jetbrains-clion", "CLion", kIntelliJ, kCoding, true},
    {"jetbrains-goland", "GoLand", kIntelliJ, kCoding, true},
    {"org.kde.kate", "Kate", kSublime, kCoding, true},
    {"emacs", "Emacs", kSublime, kCoding, true},
    {"gvim", "GVim", kSublime, kCoding, true},
    {"dev.zed.Zed", "Zed", kVSCode, kCoding, true},
    {"org.gnome.Builder", "Builder", kXcode, kCoding, false},
    // Writing: the word processor, the text editors, notes and a writing app.
    {"libreoffice-writer", "LibreOffice Writer", kPages, kWriting, true},
    {"org.gnome.gedit", "gedit", kTextEdit, kWriting, true},
    {"org.gnome.TextEditor", "Text Editor", kTextEdit, kWriting, true},
    {"org.xfce.mousepad", "Mousepad", kTextEdit, kWriting, true},
    {"mousepad", "Mousepad", kTextEdit, kWriting, true},
    {"org.x.editor", "Xed", kTextEdit, kWriting, true},
    {"xed", "Text Editor", kTextEdit, kWriting, true},
    {"pluma", "Pluma", kTextEdit, kWriting, true},
    {"org.kde.kwrite", "KWrite", kTextEdit, kWriting, true},
    {"featherpad", "FeatherPad", kTextEdit, kWriting, true},
    {"leafpad", "Leafpad", kTextEdit, kWriting, true},
    {"org.gnome.Gnote", "Gnote", kNotes, kWriting, true},
    {"org.gnome.gitlab.somas.Apostrophe", "Apostrophe", kWriter, kWriting, true},
    // Browsers.
    {"firefox-esr", "Firefox ESR", kSafari, kAdmin, true},
    {"org.mozilla.firefox", "Firefox", kSafari, kAdmin, true},
    {"org.chromium.Chromium", "Chromium", kChrome, kAdmin, true},
    {"com.brave.Browser", "Brave Web Browser", kChrome, kAdmin, true},
    {"com.vivaldi.Vivaldi", "Vivaldi", kChrome, kAdmin, true},
    {"org.gnome.Epiphany", "Web", kSafari, kAdmin, false},
    {"dillo", "Dillo", kSafari, kAdmin, true},
    // File managers.
    {"org.gnome.Nautilus", "Files", kFinder, kAdmin, false},
    {"org.kde.dolphin", "Dolphin", kFinder, kAdmin, true},
    // Mail and chat.
    {"org.mozilla.Thunderbird", "Thunderbird", kMail, kChatCategory, true},
    {"org.gnome.Evolution", "Evolution", kMail, kChatCategory, true},
    {"im.riot.Riot", "Element", kMessages, kChatCategory, true},
    {"org.telegram.desktop", "Telegram Desktop", kMessages, kChatCategory, true},
    {"org.signal.Signal", "Signal", kMessages, kChatCategory, true},
    // Image, vector and video editors.
    {"org.gimp.GIMP", "GNU Image Manipulation Program", kPhotoshop, kDesign, true},
    {"org.inkscape.Inkscape", "Inkscape", kIllustrator, kDesign, true},
    {"org.kde.krita", "Krita", kPhotoshop, kDesign, true},
    {"figma-linux", "Figma", kFigma, kDesign, true},
    {"org.kde.kdenlive", "Kdenlive", kFinalCut, kDesign, true},
    // Note vaults.
    {"md.obsidian.Obsidian", "Obsidian", kObsidian, kResearch, true},
    {"net.cozic.joplin_desktop", "Joplin", kObsidian, kResearch, true},
    {"com.logseq.Logseq", "Logseq", kObsidian, kResearch, true},
    // Players.
    {"com.spotify.Client", "Spotify", kSpotify, kLeisure, true},
    {"io.mpv.Mpv", "mpv Media Player", kMusic, kLeisure, true},
    {"org.gnome.Rhythmbox3", "Rhythmbox", kMusic, kLeisure, true},
};

} // namespace

TEST(LinuxAppCategories, EachApplicationSortsAsItsCounterpart)
{
    for (const LinuxApp &app : kApps) {
        SCOPED_TRACE(std::string(app.desktopId) + " / " + app.name + " as " + app.counterpart);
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

// An application the table does not list takes the category of the counterpart its
// desktop entry's categories name (the first of these that the entry holds): a
// terminal is Terminal, a text editor TextEdit, a browser Safari. The table, where it
// lists the application, comes first.
TEST(LinuxAppCategories, AnUnlistedApplicationSortsAsTheCounterpartItsEntryNames)
{
    const struct
    {
        const char *desktopId;
        const char *name;
        QStringList categories; // the desktop entry's Categories
        const char *counterpart;
        AppCategory category;
    } cases[] = {
        {"cool-retro-term", "Cool Retro Term", {"System", "TerminalEmulator"}, kTerminal, kOther},
        {"org.gnome.Ptyxis", "Ptyxis", {"GNOME", "GTK", "System", "TerminalEmulator"}, kTerminal, kOther},
        // The entry's categories decide before the keywords of the application's own name.
        {"org.example.CodeTerm", "Code Term", {"System", "TerminalEmulator"}, kTerminal, kOther},
        {"org.example.Quill", "Quill", {"GTK", "Utility", "TextEditor"}, kTextEdit, kWriting},
        {"surf", "Surf", {"Network", "WebBrowser"}, kSafari, kAdmin},
        {"sylpheed", "Sylpheed", {"GTK", "Network", "Email"}, kMail, kChatCategory},
        {"pidgin", "Pidgin", {"Network", "InstantMessaging"}, kMessages, kChatCategory},
        {"io.github.Hexchat", "HexChat", {"GTK", "Network", "IRCClient"}, kMessages, kChatCategory},
        {"dev.lapce.lapce", "Lapce", {"Development", "IDE"}, kXcode, kCoding},
        {"org.gnome.Meld", "Meld", {"GTK", "Development"}, kXcode, kCoding},
        {"org.example.Pen", "Pen", {"Development", "TextEditor"}, kXcode, kCoding},
        {"ted", "Ted", {"Office", "WordProcessor"}, kPages, kWriting},
        {"pcmanfm", "PCManFM", {"GTK", "System", "Utility", "Core", "FileManager"}, kFinder, kAdmin},
        {"org.gnome.tweaks",
         "Tweaks",
         {"GNOME", "GTK", "Settings", "DesktopSettings"},
         "System Preferences: row",
         kAdmin},
        {"com.github.PintaProject.Pinta", "Pinta", {"Graphics", "2DGraphics", "RasterGraphics"}, kPhotoshop, kDesign},
        {"org.pitivi.Pitivi", "Pitivi", {"AudioVideo", "Video", "AudioVideoEditing"}, kFinalCut, kDesign},
        {"supertuxkart", "SuperTuxKart", {"Game", "ArcadeGame"}, "Steam: row com.valvesoftware.steam", kLeisure},
        {"org.gnome.Totem", "Videos", {"GTK", "GNOME", "AudioVideo", "Player", "Video"}, kMusic, kLeisure},
        // An image viewer is Preview, which neither a row nor a keyword sorts.
        {"org.gnome.eog",
         "Image Viewer",
         {"GNOME", "GTK", "Graphics", "2DGraphics", "RasterGraphics", "Viewer"},
         "Preview: no bundle row, no keyword",
         kOther},
        {"org.gnome.gnumeric", "Gnumeric", {"Office", "Spreadsheet"}, "Numbers: no bundle row, no keyword", kOther},
        {"org.gnome.Calculator", "Calculator", {"GNOME", "GTK", "Utility", "Calculator"}, "Calculator: no row", kOther},
        // Without categories the name decides as it does on every desktop.
        {"org.example.Notebook", "Notebook Writer", {}, "the name's keyword", kWriting},
        // The table comes first.
        {"org.kde.kate", "Kate", {"Qt", "KDE", "Utility", "TextEditor"}, kSublime, kCoding},
        {"org.gnome.Terminal",
         "Terminal",
         {"GNOME", "GTK", "System", "TerminalEmulator", "Development"},
         kTerminal,
         kOther},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.desktopId) + " as " + c.counterpart);
        EXPECT_EQ(AppTracker::categorize(QString::fromLatin1(c.name), QString::fromLatin1(c.desktopId), c.categories),
                  c.category);
    }
    // A browser known by its entry alone is no browser whose site stands in for it.
    EXPECT_FALSE(knownBrowserBundleIds().contains(QStringLiteral("surf")));
    EXPECT_FALSE(knownBrowserBundleIds().contains(QStringLiteral("dillo")));
}

TEST(LinuxAppCategories, TheBundleTableAndGenericNamesKeepTheirRules)
{
    // The bundle table's exact identifiers come first.
    EXPECT_EQ(AppTracker::categorize("Tamlo", QStringLiteral("com.quellhaven.tamlo")), AppCategory::tamlo);
    EXPECT_EQ(AppTracker::categorize("Safari", QStringLiteral("com.apple.Safari")), kAdmin);
    EXPECT_EQ(AppTracker::categorize("Safari", QStringLiteral("com.apple.Safari"), {"TerminalEmulator"}), kAdmin);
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
    EXPECT_EQ(linuxDesktopIdCategory(QStringLiteral("ORG.KDE.KONSOLE.desktop")), kOther);
    EXPECT_EQ(linuxDesktopIdCategory(QStringLiteral("Org.Xfce.Mousepad")), kWriting);
    EXPECT_EQ(linuxDesktopIdCategory(QStringLiteral("unknown.app")), std::nullopt);
    EXPECT_EQ(linuxAppNameCategory(QStringLiteral("XTERM")), kOther);
    EXPECT_EQ(linuxAppNameCategory(QStringLiteral("LEAFPAD")), kWriting);
    EXPECT_EQ(linuxAppNameCategory(QStringLiteral("Terminal")), std::nullopt);
}
