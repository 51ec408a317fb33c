#include "tracking/LinuxAppCategories.h"

#include "tracking/CategoryTables.h"

#include <QHash>

#include <initializer_list>

namespace tamlo {

namespace {

using category_tables::lookUp;

struct AppRow
{
    AppCategory category;
    std::initializer_list<const char *> desktopIds; // lower case, without ".desktop"
    std::initializer_list<const char *> names;      // lower case
};

// One row per application: its desktop ids (distribution, Flatpak, Snap) and the
// names its desktop entries give. Each takes the category of the application it stands
// for in the bundle table (named per group): that one's row, or the keyword rules on
// its name.
const AppRow kRows[] = {
    // Terminals, as Terminal: no bundle row and no keyword in its name, so other.
    {AppCategory::other, {"org.gnome.terminal", "gnome-terminal"}, {"gnome terminal"}},
    {AppCategory::other, {"org.gnome.console", "kgx"}, {}},
    {AppCategory::other, {"org.kde.konsole", "konsole"}, {"konsole"}},
    {AppCategory::other, {"org.kde.yakuake", "yakuake"}, {"yakuake"}},
    {AppCategory::other, {"xterm", "debian-xterm", "uxterm", "debian-uxterm"}, {"xterm", "uxterm"}},
    {AppCategory::other, {"alacritty", "org.alacritty.alacritty"}, {"alacritty"}},
    {AppCategory::other, {"kitty", "net.kovidgoyal.kitty"}, {"kitty"}},
    {AppCategory::other, {"foot", "footclient", "foot-server", "org.codeberg.dnkl.foot"}, {"foot", "foot client"}},
    {AppCategory::other, {"com.gexperts.tilix", "tilix"}, {"tilix"}},
    {AppCategory::other, {"org.wezfurlong.wezterm", "wezterm"}, {"wezterm"}},
    {AppCategory::other, {"terminator"}, {"terminator"}},
    {AppCategory::other, {"xfce4-terminal", "org.xfce.terminal"}, {"xfce terminal"}},
    {AppCategory::other, {"mate-terminal"}, {"mate terminal"}},
    {AppCategory::other, {"lxterminal"}, {"lxterminal"}},
    {AppCategory::other, {"io.elementary.terminal"}, {}},
    {AppCategory::other, {"com.mitchellh.ghostty", "ghostty"}, {"ghostty"}},
    {AppCategory::other, {"rxvt-unicode", "urxvt"}, {"urxvt", "rxvt-unicode"}},
    // Code editors and IDEs, as Xcode, Visual Studio Code, IntelliJ IDEA and Sublime
    // Text: their rows, coding.
    {AppCategory::coding, {"code", "code-oss", "com.visualstudio.code", "visual-studio-code"}, {}},
    {AppCategory::coding, {"codium", "vscodium", "com.vscodium.codium"}, {"vscodium", "codium"}},
    {AppCategory::coding,
     {"jetbrains-idea", "jetbrains-idea-ce", "com.jetbrains.intellij-idea-community",
      "com.jetbrains.intellij-idea-ultimate", "intellij-idea-community", "intellij-idea-ultimate"},
     {}},
    {AppCategory::coding, {"jetbrains-pycharm", "jetbrains-pycharm-ce", "com.jetbrains.pycharm-community"}, {}},
    {AppCategory::coding, {"jetbrains-webstorm", "com.jetbrains.webstorm"}, {}},
    {AppCategory::coding, {"jetbrains-phpstorm", "com.jetbrains.phpstorm"}, {}},
    {AppCategory::coding, {"jetbrains-rubymine"}, {}},
    {AppCategory::coding, {"jetbrains-clion", "com.jetbrains.clion"}, {"clion"}},
    {AppCategory::coding, {"jetbrains-goland", "com.jetbrains.goland"}, {"goland"}},
    {AppCategory::coding, {"jetbrains-rider", "com.jetbrains.rider"}, {"rider"}},
    {AppCategory::coding, {"jetbrains-datagrip", "com.jetbrains.datagrip"}, {"datagrip"}},
    {AppCategory::coding, {"jetbrains-rustrover", "com.jetbrains.rustrover"}, {"rustrover"}},
    {AppCategory::coding, {"jetbrains-studio", "android-studio", "com.google.androidstudio"}, {}},
    {AppCategory::coding, {"org.kde.kate", "kate"}, {"kate"}},
    {AppCategory::coding,
     {"emacs", "emacsclient", "emacs-gtk", "org.gnu.emacs"},
     {"emacs", "gnu emacs", "emacs (client)"}},
    {AppCategory::coding,
     {"gvim", "vim", "nvim", "org.vim.vim", "io.neovim.nvim", "neovide"},
     {"gvim", "vim", "neovim", "neovide"}},
    {AppCategory::coding, {"dev.zed.zed", "zed"}, {"zed"}},
    {AppCategory::coding, {"geany", "org.geany.geany"}, {"geany"}},
    {AppCategory::coding, {"org.kde.kdevelop"}, {"kdevelop"}},
    {AppCategory::coding, {"org.qt-project.qtcreator"}, {"qt creator"}},
    {AppCategory::coding, {"org.gnome.builder"}, {}},
    {AppCategory::coding, {"sublime_text", "com.sublimetext.three"}, {"sublime text"}},
    // Writing: the word processor as Pages, the text editors as TextEdit, notes as
    // Notes and a writing app as iA Writer: their rows, writing.
    {AppCategory::writing, {"libreoffice-writer", "org.libreoffice.libreoffice.writer"}, {"libreoffice writer"}},
    {AppCategory::writing, {"org.gnome.gedit", "gedit"}, {"gedit"}},
    {AppCategory::writing, {"org.gnome.texteditor", "gnome-text-editor"}, {}},
    {AppCategory::writing, {"org.xfce.mousepad", "mousepad"}, {"mousepad"}},
    {AppCategory::writing, {"org.x.editor", "xed"}, {"xed"}},
    {AppCategory::writing, {"pluma", "org.mate.pluma"}, {"pluma"}},
    {AppCategory::writing, {"org.kde.kwrite", "kwrite"}, {"kwrite"}},
    {AppCategory::writing, {"featherpad", "org.featherpad.featherpad"}, {"featherpad"}},
    {AppCategory::writing, {"leafpad", "l3afpad"}, {"leafpad", "l3afpad"}},
    {AppCategory::writing, {"org.gnome.gnote", "gnote"}, {"gnote"}},
    {AppCategory::writing, {"org.gnome.gitlab.somas.apostrophe"}, {"apostrophe"}},
    // Browsers, as Safari and Google Chrome: their rows, admin (while a known browser
    // reports a site, the site decides).
    {AppCategory::admin,
     {"firefox", "firefox-esr", "org.mozilla.firefox", "firefox_firefox"},
     {"firefox", "firefox esr", "firefox web browser", "mozilla firefox"}},
    {AppCategory::admin,
     {"chromium", "chromium-browser", "org.chromium.chromium", "chromium_chromium"},
     {"chromium", "chromium web browser"}},
    {AppCategory::admin, {"google-chrome", "google-chrome-stable", "com.google.chrome"}, {}},
    {AppCategory::admin,
     {"brave-browser", "com.brave.browser", "brave_brave"},
     {"brave", "brave web browser", "brave browser"}},
    {AppCategory::admin,
     {"microsoft-edge", "microsoft-edge-stable", "com.microsoft.edge", "com.microsoft.edgemac"},
     {"microsoft edge"}},
    {AppCategory::admin, {"vivaldi", "vivaldi-stable", "com.vivaldi.vivaldi"}, {"vivaldi"}},
    {AppCategory::admin, {"opera", "com.opera.opera", "com.operasoftware.opera"}, {"opera"}},
    {AppCategory::admin, {"org.gnome.epiphany", "epiphany"}, {}},
    {AppCategory::admin, {"librewolf", "io.gitlab.librewolf-community"}, {"librewolf"}},
    {AppCategory::admin, {"org.kde.falkon", "falkon"}, {"falkon"}},
    {AppCategory::admin, {"org.qutebrowser.qutebrowser"}, {"qutebrowser"}},
    {AppCategory::admin, {"dillo"}, {"dillo"}},
    // The desktop's own file managers, as Finder: its row, admin.
    {AppCategory::admin, {"org.gnome.nautilus", "nautilus"}, {"nautilus"}},
    {AppCategory::admin, {"org.kde.dolphin", "dolphin"}, {"dolphin"}},
    {AppCategory::admin, {"thunar", "org.xfce.thunar"}, {"thunar", "thunar file manager"}},
    {AppCategory::admin, {"nemo"}, {"nemo"}},
    // Mail as Mail and chat as Messages and Slack: their rows, communication.
    {AppCategory::communication,
     {"thunderbird", "org.mozilla.thunderbird", "net.thunderbird.thunderbird", "thunderbird_thunderbird"},
     {"thunderbird", "mozilla thunderbird"}},
    {AppCategory::communication, {"org.gnome.evolution", "evolution"}, {"evolution"}},
    {AppCategory::communication, {"org.gnome.geary", "geary"}, {"geary"}},
    {AppCategory::communication, {"org.kde.kmail2", "kmail"}, {}},
    {AppCategory::communication, {"im.riot.riot", "element-desktop", "io.element.element"}, {"element"}},
    {AppCategory::communication, {"org.telegram.desktop", "telegramdesktop", "telegram-desktop"}, {}},
    {AppCategory::communication, {"org.signal.signal", "signal-desktop", "signal"}, {"signal"}},
    {AppCategory::communication, {"com.mattermost.desktop", "mattermost-desktop"}, {"mattermost"}},
    {AppCategory::communication, {"org.zulip.zulip", "zulip"}, {"zulip"}},
    {AppCategory::communication, {"org.gnome.fractal"}, {"fractal"}},
    // Image, vector, photo, layout, video and sound editors, as the bundle table's
    // design tools (Photoshop, Illustrator, Lightroom, InDesign, DaVinci Resolve,
    // Final Cut Pro): their rows, content creation.
    {AppCategory::contentCreation, {"gimp", "org.gimp.gimp"}, {"gimp", "gnu image manipulation program"}},
    {AppCategory::contentCreation, {"org.inkscape.inkscape", "inkscape"}, {"inkscape"}},
    {AppCategory::contentCreation, {"org.kde.krita", "krita"}, {"krita"}},
    {AppCategory::contentCreation, {"figma-linux", "io.github.figma_linux.figma_linux"}, {}},
    {AppCategory::contentCreation, {"org.darktable.darktable", "darktable"}, {"darktable"}},
    {AppCategory::contentCreation, {"com.rawtherapee.rawtherapee", "rawtherapee"}, {"rawtherapee"}},
    {AppCategory::contentCreation, {"org.kde.kdenlive", "kdenlive"}, {"kdenlive"}},
    {AppCategory::contentCreation, {"org.shotcut.shotcut", "shotcut"}, {"shotcut"}},
    {AppCategory::contentCreation, {"com.obsproject.studio", "obs"}, {"obs studio"}},
    {AppCategory::contentCreation, {"org.audacityteam.audacity", "audacity"}, {"audacity"}},
    {AppCategory::contentCreation, {"com.blackmagicdesign.resolve", "resolve"}, {}},
    {AppCategory::contentCreation, {"net.scribus.scribus", "scribus"}, {"scribus"}},
    {AppCategory::contentCreation, {"org.blender.blender", "blender"}, {}},
    // Note vaults, as Obsidian: its row, research.
    {AppCategory::research, {"md.obsidian.obsidian", "obsidian", "obsidian_obsidian"}, {}},
    {AppCategory::research, {"net.cozic.joplin_desktop", "joplin", "@joplinappdesktop"}, {"joplin"}},
    {AppCategory::research, {"com.logseq.logseq", "logseq"}, {}},
    {AppCategory::research, {"com.zettlr.zettlr", "zettlr"}, {"zettlr"}},
    // Players and game stores, as Music, Spotify and Steam: their rows, leisure.
    {AppCategory::leisure, {"com.spotify.client", "spotify", "spotify_spotify"}, {}},
    {AppCategory::leisure, {"io.mpv.mpv", "mpv"}, {"mpv", "mpv media player"}},
    {AppCategory::leisure, {"org.gnome.rhythmbox3", "rhythmbox"}, {"rhythmbox"}},
    {AppCategory::leisure, {"io.github.celluloid_player.celluloid"}, {"celluloid"}},
    {AppCategory::leisure, {"com.valvesoftware.steam", "steam", "steam_steam"}, {}},
    {AppCategory::leisure, {"net.lutris.lutris", "lutris"}, {"lutris"}},
};

// What a desktop entry's categories (freedesktop main and additional categories) say
// an application is, tested in this order: whose counterpart it is (beside each
// rule), and the category that one gets.
struct DesktopEntryRule
{
    std::initializer_list<const char *> categories; // any of these
    AppCategory category;
};
const DesktopEntryRule kDesktopEntryRules[] = {
    {{"TerminalEmulator"}, AppCategory::other}, // Terminal (no row, no keyword)
    {{"WebBrowser"}, AppCategory::admin},       // Safari
    {{"Email"}, AppCategory::communication},    // Mail
    {{"InstantMessaging", "Chat", "IRCClient", "VideoConference"}, AppCategory::communication}, // Messages, Zoom
    {{"IDE", "Development"}, AppCategory::coding},                                              // Xcode
    {{"WordProcessor"}, AppCategory::writing},                                                  // Pages
    {{"TextEditor"}, AppCategory::writing},                                                     // TextEdit
    {{"FileManager"}, AppCategory::admin},                                                      // Finder
    {{"Settings", "DesktopSettings", "HardwareSettings"}, AppCategory::admin},                  // System Preferences
    {{"RasterGraphics", "VectorGraphics", "3DGraphics"}, AppCategory::contentCreation}, // Photoshop, Illustrator
    {{"AudioVideoEditing"}, AppCategory::contentCreation},                              // Final Cut Pro
    {{"Game"}, AppCategory::leisure},                                                   // Steam
    {{"Player"}, AppCategory::leisure},                                                 // Music
};

struct Tables
{
    QHash<QString, AppCategory> byId;
    QHash<QString, AppCategory> byName;
};

const Tables &tables()
{
    static const Tables built = [] {
        Tables t;
        for (const AppRow &row : kRows) {
            for (const char *id : row.desktopIds)
                t.byId.insert(QString::fromLatin1(id), row.category);
            for (const char *name : row.names)
                t.byName.insert(QString::fromLatin1(name), row.category);
        }
        return t;
    }();
    return built;
}

} // namespace

std::optional<AppCategory> linuxDesktopIdCategory(const QString &desktopId)
{
    QString id = desktopId.trimmed().toLower();
    if (id.endsWith(QLatin1StringView(".desktop")))
        id.chop(8);
    return lookUp(tables().byId, id);
}

std::optional<AppCategory> linuxAppNameCategory(const QString &name)
{
    return lookUp(tables().byName, name.trimmed().toLower());
}

std::optional<AppCategory> desktopEntryCategory(const QStringList &categories)
{
    // An image viewer is Preview, which neither a row nor a keyword sorts; its entry
    // names the graphics categories all the same.
    const bool viewer = categories.contains(QLatin1StringView("Viewer"));
    for (const DesktopEntryRule &rule : kDesktopEntryRules) {
        if (viewer && rule.category == AppCategory::contentCreation)
            continue;
        for (const char *category : rule.categories) {
            if (categories.contains(QLatin1StringView(category)))
                return rule.category;
        }
    }
    return std::nullopt;
}

} // namespace tamlo
