// Desktop entries: the Exec quoting and the value escapes (round trip through our own
// reader), the index of installed applications and how a window finds its entry,
// the identifiers of well-known applications, and the entries the program installs.
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopAppIndex.h"
#include "platform/linux/X11FrontmostAppSource.h"
#include "platform/linux/XdgDesktopIntegration.h"
#include "tracking/AppTracker.h"
#include "tracking/KnownBrowsers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

using namespace tamlo;

namespace {

// Creates the parent folders first; a failed open ends only this helper, since a fatal assertion
// returns from the function it is in.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A missing or unreadable file gives empty bytes, which the callers' parse assertions then catch.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DesktopEntryExec, ArgumentsAreQuotedOnlyWhereTheRulesRequire)
{
    const struct
    {
        const char *argument;
        const char *quoted;
    } rows[] = {
        {"/usr/bin/tamlo", "/usr/bin/tamlo"},
        {"/opt/My Apps/tamlo", "\"/opt/My Apps/tamlo\""},
        {"/home/a/$HOME/tamlo", "\"/home/a/\\$HOME/tamlo\""},
        {"/tmp/a\"b", "\"/tmp/a\\\"b\""},
        {"/tmp/back\\slash", "\"/tmp/back\\\\slash\""},
        {"/tmp/`id`", "\"/tmp/\\`id\\`\""},
        {"/tmp/100%", "/tmp/100%%"},
        {"/tmp/a;rm -rf ~", "\"/tmp/a;rm -rf ~\""},
        {"", "\"\""},
    };
    // Plain paths stay as they are; a space, a semicolon or one of dollar sign, double quote,
    // backslash and backtick puts the argument in double quotes, with a backslash before each of
    // those last four; % is doubled with or without quotes; an empty argument becomes two quotes.
    for (const auto &row : rows)
        EXPECT_EQ(quoteExecArgument(QString::fromUtf8(row.argument)), QString::fromUtf8(row.quoted)) << row.argument;
}

TEST(DesktopEntryExec, AnyPathReadsBackAsExactlyOneProgram)
{
    // Written as the program writes an entry, read as a desktop reads it.
    const char *paths[] = {"/usr/bin/tamlo",          "/opt/My Apps/tamlo",
                           "/home/a/$HOME/`x`/tamlo", "/tmp/q\"uote/back\\slash/100%/tamlo",
                           "/tmp/tab\there/tamlo",    "/tmp/ünïcödé/tamlo"};
    for (const char *path : paths) {
        const QString program = QString::fromUtf8(path);
        // Two layers, as a written entry has them: the Exec quoting, then the entry format's value
        // escapes, then the %u field code appended after a space.
        const QByteArray entry =
            "[Desktop Entry]\nExec=" + escapeDesktopEntryValue(quoteExecArgument(program)).toUtf8() + " %u\n";
        const auto group = parseDesktopEntryGroup(entry);
        ASSERT_TRUE(group) << path;
        // Reading undoes both layers and drops %u, so each path comes back as the single argument,
        // tab and non-ASCII letters included.
        EXPECT_EQ(splitExecArguments(group->value("Exec")), QStringList{program}) << path;
        EXPECT_EQ(execProgram(group->value("Exec")), program) << path;
    }
}

TEST(DesktopEntryExec, TheProgramOfAnExecLine)
{
    // execProgram skips env and its NAME=value assignments to reach the program, removes quotes,
    // and gives an empty string for an empty line.
    EXPECT_EQ(execProgram("env GDK_BACKEND=x11 /usr/bin/code --new-window %F"), "/usr/bin/code");
    EXPECT_EQ(execProgram("firefox-esr %u"), "firefox-esr");
    EXPECT_EQ(execProgram("\"/opt/a b/app\" --x"), "/opt/a b/app");
    EXPECT_EQ(execProgram(""), "");
}

TEST(DesktopEntryGroup, OnlyTheDesktopEntryGroupWithLocalizedNames)
{
    // Only the Desktop Entry group is read: the Name in the later action group must not replace
    // Files.
    const auto group = parseDesktopEntryGroup("# comment\n[Desktop Entry]\nName=Files\nName[de]=Dateien\n"
                                              "Name[de_AT]=Dateien (AT)\nComment=a\\sb\\\\c\n"
                                              "[Desktop Action new]\nName=New Window\n");
    ASSERT_TRUE(group);
    // The value escapes are undone: backslash-s becomes a space and a doubled backslash a single
    // one.
    EXPECT_EQ(group->value("Comment"), "a b\\c");
    // The locale's encoding suffix is dropped, then the lookup goes from language_COUNTRY to
    // language to the unlocalized key: de_AT finds its own name, de_CH falls to de, fr_FR to the
    // plain Name.
    EXPECT_EQ(localizedValue(*group, "Name", "de_AT.UTF-8"), "Dateien (AT)");
    EXPECT_EQ(localizedValue(*group, "Name", "de_CH"), "Dateien");
    EXPECT_EQ(localizedValue(*group, "Name", "fr_FR"), "Files");
    // A file without a Desktop Entry group gives no group at all.
    EXPECT_FALSE(parseDesktopEntryGroup("[Desktop Action new]\nName=x\n"));
}

namespace {

class DesktopAppIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // user is listed before system in every index below, so its entries take precedence.
        user = dir.path() + "/user";
        system = dir.path() + "/system";
        add(system, "firefox-esr",
            "Name=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\nStartupWMClass=Firefox-esr\n");
        add(system, "org.gnome.Nautilus", "Name=Files\nExec=nautilus --new-window %U\n");
        add(system, "kde/konsole", "Name=Konsole\nExec=konsole\n");
        add(system, "obsidian", "Name=Obsidian\nExec=/opt/Obsidian/obsidian %U\n");
        // hidden-app exists in both folders; the user's copy is Hidden=true, which must hide the
        // system one too.
        add(system, "hidden-app", "Name=Hidden\nExec=hidden\n");
        add(user, "hidden-app", "Name=Hidden\nHidden=true\n");
        add(system, "code", "Name=Visual Studio Code\nExec=/usr/share/code/code %F\nStartupWMClass=Code\n");
        add(user, "code", "Name=Code (mine)\nExec=/usr/share/code/code --mine %F\nStartupWMClass=Code\n");
        // Written without add, so its Type is Link, an entry the index must skip.
        writeFile(system + "/applications/some-link.desktop",
                  "[Desktop Entry]\nType=Link\nName=A link\nURL=https://example.com\n");
        // Two entries start the same program, xterm, so the executable alone cannot pick one.
        add(system, "xterm-a", "Name=Terminal A\nExec=xterm -class A\n");
        add(system, "xterm-b", "Name=Terminal B\nExec=xterm -class B\n");
        add(system, "org.example.Quill", "Name=Quill\nExec=quill %U\nCategories=Utility;TextEditor;GTK;\n");
    }

    void add(const QString &folder, const QString &id, const QByteArray &body)
    {
        // The id may hold a slash, which puts the file in a subfolder of applications, as for
        // kde/konsole.
        writeFile(folder + "/applications/" + id + ".desktop", "[Desktop Entry]\nType=Application\n" + body);
    }

    // Removed with the fixture, taking both data folders with it.
    QTemporaryDir dir;
    QString user;
    QString system;
};

} // namespace

TEST_F(DesktopAppIndexTest, TheUsersEntriesComeFirstAndHiddenOnesHideTheOthers)
{
    DesktopAppIndex index({user, system}, "en_US");
    // The user's entry shadows the system one with the same id.
    EXPECT_EQ(index.find("code")->name, "Code (mine)");
    EXPECT_FALSE(index.find("hidden-app"));
    EXPECT_EQ(index.find("kde-konsole")->name, "Konsole"); // a subfolder joins the id with "-"
    // Lookup ignores case and a .desktop suffix, and returns the id as the file spells it.
    EXPECT_EQ(index.find("org.gnome.nautilus.desktop")->id, "org.gnome.Nautilus");
    EXPECT_FALSE(index.find("some-link"));
}

// The entry's categories (main and additional, in its order) travel with the
// application in front, so that an application the category table does not list is
// sorted by what its entry says it is.
TEST_F(DesktopAppIndexTest, TheEntryTellsItsCategories)
{
    DesktopAppIndex index({user, system}, "en_US");
    const std::optional<DesktopApp> quill = index.find("org.example.Quill");
    ASSERT_TRUE(quill);
    // Categories come in the entry's order, with the empty field after the final semicolon
    // dropped.
    EXPECT_EQ(quill->categories, (QStringList{"Utility", "TextEditor", "GTK"}));
    EXPECT_TRUE(index.find("org.gnome.Nautilus")->categories.isEmpty());

    // A text editor the table does not list sorts as TextEdit does.
    const FrontmostApp front =
        X11FrontmostAppSource::describe(index.resolve({.wmClassClass = "Quill", .executable = "quill"}), {}, 7);
    // This id is not in the identifier table, so the entry id serves as the bundle identifier, and
    // categorize sorts it as writing from TextEditor alone.
    EXPECT_EQ(front.bundleIdentifier, "org.example.Quill");
    EXPECT_EQ(front.desktopCategories, (QStringList{"Utility", "TextEditor", "GTK"}));
    EXPECT_EQ(AppTracker::categorize(*front.localizedName, front.bundleIdentifier, front.desktopCategories),
              AppCategory::writing);
    const FrontmostApp nameless = X11FrontmostAppSource::describe(std::nullopt, {.wmClassClass = "Quill"}, 7);
    // Without an entry there are no categories to pass on.
    EXPECT_TRUE(nameless.desktopCategories.isEmpty());
}

TEST_F(DesktopAppIndexTest, AWindowFindsItsApplication)
{
    DesktopAppIndex index({user, system}, "en_US");
    const struct
    {
        const char *label;
        WindowIdentity window;
        const char *id; // empty: none
    } rows[] = {
        {"the toolkit's application id",
         {.gtkApplicationId = "org.gnome.Nautilus", .wmClassClass = "Other"},
         "org.gnome.Nautilus"},
        {"the desktop file a window names", {.kdeDesktopFile = "kde-konsole"}, "kde-konsole"},
        {"StartupWMClass against the class",
         {.wmClassInstance = "Navigator", .wmClassClass = "Firefox-esr"},
         "firefox-esr"},
        {"the id against the class", {.wmClassInstance = "obsidian", .wmClassClass = "obsidian"}, "obsidian"},
        {"the id's last part against the class",
         {.wmClassInstance = "org.gnome.Nautilus", .wmClassClass = "Nautilus"},
         "org.gnome.Nautilus"},
        {"the executable", {.wmClassClass = "Unrelated", .executable = "obsidian"}, "obsidian"},
        {"a program several entries start",
         {.wmClassInstance = "xterm", .wmClassClass = "XTerm", .executable = "xterm"},
         ""},
        {"a hidden entry is not found", {.gtkApplicationId = "hidden-app"}, ""},
    };
    // A class equal to an entry's StartupWMClass, to its id, or to the last dot-separated part of
    // its id resolves, as does an executable equal to the file name of an entry's Exec program.
    // xterm is the program of two entries and no entry has the class XTerm, so that row gives
    // nothing.
    for (const auto &row : rows) {
        const std::optional<DesktopApp> app = index.resolve(row.window);
        if (QByteArray(row.id).isEmpty())
            EXPECT_FALSE(app) << row.label;
        else
            EXPECT_EQ(app ? app->id : QString(), QString::fromUtf8(row.id)) << row.label;
    }
}

TEST_F(DesktopAppIndexTest, AnApplicationInstalledLaterIsFound)
{
    DesktopAppIndex index({user, system}, "en_US");
    const WindowIdentity window{.wmClassInstance = "newapp", .wmClassClass = "NewApp"};
    EXPECT_FALSE(index.resolve(window));
    QThread::msleep(20); // a folder time that differs from the first scan's
    add(user, "newapp", "Name=New App\nExec=newapp\n");
    // resolve notices the changed folder and rescans, so no new index is needed.
    EXPECT_EQ(index.resolve(window)->name, "New App");
}

TEST(CommonAppIdentifier, WellKnownApplicationsGetTheIdentifiersTheRulesUse)
{
    const struct
    {
        const char *desktopId;
        const char *common;
    } rows[] = {
        {"firefox", "org.mozilla.firefox"},
        {"firefox-esr", "org.mozilla.firefox"},
        {"org.mozilla.firefox", "org.mozilla.firefox"},
        {"google-chrome", "com.google.Chrome"},
        {"chromium", "org.chromium.Chromium"},
        {"brave-browser", "com.brave.Browser"},
        {"microsoft-edge", "com.microsoft.edgemac"},
        {"vivaldi-stable", "com.vivaldi.Vivaldi"},
        {"code", "com.microsoft.VSCode"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"discord", "com.discord.Discord"},
        {"spotify", "com.spotify.client"},
        {"zoom", "us.zoom.xos"},
        {"md.obsidian.Obsidian", "com.obsidian.obsidian"},
        {"org.gnome.TextEditor", "org.gnome.TextEditor"}, // not translated
    };
    // Listed desktop ids map to the identifiers the browser list and category rules use; an id the
    // table lacks, such as org.gnome.TextEditor, passes through unchanged.
    for (const auto &row : rows)
        EXPECT_EQ(commonAppIdentifier(QString::fromUtf8(row.desktopId)), QString::fromUtf8(row.common))
            << row.desktopId;

    // Every translation lands in the browser list or the category table.
    EXPECT_TRUE(knownBrowserBundleIds().contains(commonAppIdentifier("vivaldi")));
    // Translated ids reach the category rules: coding, leisure and admin in the rows here.
    EXPECT_EQ(AppTracker::categorize("Visual Studio Code", commonAppIdentifier("code")), AppCategory::coding);
    EXPECT_EQ(AppTracker::categorize("Spotify", commonAppIdentifier("spotify")), AppCategory::leisure);
    EXPECT_EQ(AppTracker::categorize("Files", commonAppIdentifier("org.gnome.Nautilus")), AppCategory::admin);
}

TEST(X11FrontmostAppSourceDescribe, TheEntryNamesTheApplicationElseTheWindowClass)
{
    const WindowIdentity window{.wmClassInstance = "Navigator", .wmClassClass = "firefox"};
    const FrontmostApp known =
        X11FrontmostAppSource::describe(DesktopApp{"firefox", "Firefox", "", "firefox"}, window, 42);
    EXPECT_EQ(known.bundleIdentifier, "org.mozilla.firefox");
    EXPECT_EQ(known.localizedName, "Firefox");
    EXPECT_EQ(known.processId, 42);

    const FrontmostApp unknown = X11FrontmostAppSource::describe(std::nullopt, window, 0);
    // Without an entry there is no bundle identifier, and the window class serves as the name.
    EXPECT_FALSE(unknown.bundleIdentifier);
    EXPECT_EQ(unknown.localizedName, "firefox");

    // With neither an entry nor a class there is no name.
    EXPECT_FALSE(X11FrontmostAppSource::describe(std::nullopt, {}, 0).localizedName);
}

TEST(XdgDesktopIntegration, TheLoginItemAndTheSchemeHandlerAreDesktopEntries)
{
    QTemporaryDir dir;
    // Data, config and download folders all sit inside the temporary folder, so nothing in the
    // real home is touched.
    const Locations locations(dir.path() + "/data", dir.path() + "/config", dir.path() + "/Downloads");
    XdgDesktopIntegration desktop(locations, "com.quellhaven.tamlo", "Tamlo", "/opt/Tamlo Beta/bin/tamlo");

    EXPECT_FALSE(desktop.isLoginItemRegistered());
    // nullopt means success; otherwise the value holds the error text.
    ASSERT_EQ(desktop.setLoginItemRegistered(true), std::nullopt);
    EXPECT_TRUE(desktop.isLoginItemRegistered());
    EXPECT_EQ(desktop.autostartEntryPath(), dir.path() + "/config/autostart/com.quellhaven.tamlo.desktop");
    const auto autostart = parseDesktopEntryGroup(readFile(desktop.autostartEntryPath()));
    ASSERT_TRUE(autostart);
    // The space in the program path makes Exec quote it, and splitting gives it back as one
    // argument.
    EXPECT_EQ(splitExecArguments(autostart->value("Exec")), QStringList{"/opt/Tamlo Beta/bin/tamlo"});
    EXPECT_EQ(autostart->value("Type"), "Application");

    ASSERT_TRUE(desktop.ensureUrlSchemeHandler({"tamlo", "bad scheme", "x\ny"}));
    const QString entryPath = dir.path() + "/data/applications/com.quellhaven.tamlo.desktop";
    const auto entry = parseDesktopEntryGroup(readFile(entryPath));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("MimeType"), "x-scheme-handler/tamlo;"); // invalid schemes left out
    EXPECT_EQ(splitExecArguments(entry->value("Exec")), QStringList{"/opt/Tamlo Beta/bin/tamlo"}); // %u is no argument
    // The %u field code follows the quoted program after a space, outside the quotes.
    EXPECT_TRUE(entry->value("Exec").endsWith(" %u"));
    // The launcher shows it, with the icon installed under the id.
    EXPECT_FALSE(entry->contains("NoDisplay")) << entry->value("NoDisplay").toStdString();
    EXPECT_EQ(entry->value("Icon"), "com.quellhaven.tamlo");
    EXPECT_EQ(entry->value("Categories"), "Utility;");
    EXPECT_EQ(autostart->value("Icon"), "com.quellhaven.tamlo");

    // Present and current: left alone. Out of date (another program path): replaced.
    const QDateTime written = QFileInfo(entryPath).lastModified();
    QThread::msleep(20);
    ASSERT_TRUE(desktop.ensureUrlSchemeHandler({"tamlo"}));
    EXPECT_EQ(QFileInfo(entryPath).lastModified(), written);
    // A second integration with the same id but /usr/bin/tamlo writes over the first one's entry.
    XdgDesktopIntegration moved(locations, "com.quellhaven.tamlo", "Tamlo", "/usr/bin/tamlo");
    ASSERT_TRUE(moved.ensureUrlSchemeHandler({"tamlo"}));
    EXPECT_EQ(execProgram(parseDesktopEntryGroup(readFile(entryPath))->value("Exec")), "/usr/bin/tamlo");
}

TEST(XdgDesktopIntegration, TheLoginItemIsOnOnlyWhileTheDesktopWouldStartIt)
{
    QTemporaryDir dir;
    const Locations locations(dir.path() + "/data", dir.path() + "/config", dir.path() + "/Downloads");
    XdgDesktopIntegration desktop(locations, "com.quellhaven.tamlo", "Tamlo", "/usr/bin/tamlo");
    const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=/usr/bin/tamlo\n";

    // The entry counts as registered only while it parses and neither Hidden=true nor
    // X-GNOME-Autostart-enabled=false turns it off; an explicit opposite value leaves it on.
    const struct
    {
        QByteArray contents;
        bool registered;
    } cases[] = {
        {entry, true},
        {entry + "Hidden=true\n", false},
        {entry + "Hidden=false\n", true},
        {entry + "X-GNOME-Autostart-enabled=false\n", false},
        {entry + "X-GNOME-Autostart-enabled=true\n", true},
        {"not a desktop entry", false},
    };
    for (const auto &c : cases) {
        writeFile(desktop.autostartEntryPath(), c.contents);
        EXPECT_EQ(desktop.isLoginItemRegistered(), c.registered) << c.contents.toStdString();
    }

    // Removing it, also when it is gone already.
    EXPECT_EQ(desktop.setLoginItemRegistered(false), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(desktop.autostartEntryPath()));
    EXPECT_FALSE(desktop.isLoginItemRegistered());
    EXPECT_EQ(desktop.setLoginItemRegistered(false), std::nullopt);
}

TEST(XdgDesktopIntegration, ALoginItemThatCannotBeChangedSaysWhy)
{
    QTemporaryDir dir;
    const Locations locations(dir.path() + "/data", dir.path() + "/config", dir.path() + "/Downloads");
    XdgDesktopIntegration desktop(locations, "com.quellhaven.tamlo", "Tamlo", "/usr/bin/tamlo");

    // A file where the autostart folder belongs (this also stops root).
    writeFile(dir.path() + "/config/autostart", "in the way");
    const std::optional<QString> writeError = desktop.setLoginItemRegistered(true);
    ASSERT_TRUE(writeError);
    // The error text starts with the action and the full entry path.
    EXPECT_TRUE(writeError->startsWith("Could not write " + desktop.autostartEntryPath())) << writeError->toStdString();
    EXPECT_FALSE(desktop.isLoginItemRegistered());

    // A folder with contents where the entry belongs cannot be removed.
    QFile::remove(dir.path() + "/config/autostart");
    ASSERT_TRUE(QDir().mkpath(desktop.autostartEntryPath() + "/inside"));
    const std::optional<QString> removeError = desktop.setLoginItemRegistered(false);
    ASSERT_TRUE(removeError);
    EXPECT_TRUE(removeError->startsWith("Could not remove " + desktop.autostartEntryPath()))
        << removeError->toStdString();
}
