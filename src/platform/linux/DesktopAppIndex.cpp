/*
 * Matches a window's identity to an installed desktop entry, and maps desktop ids to shared
 * application identifiers. scan walks each data folder's applications directory in precedence
 * order. It fills one table of entries keyed by lower-case id, plus three side tables that point
 * back to those ids: by StartupWMClass, by the last dotted part of the id, and by launched
 * program. find, size and resolve all scan lazily on first use. resolve tries the tables through
 * lookup and rescans once when any recorded folder's modification time has moved. Hidden entries
 * stay in the id table as empty placeholders that no lookup returns.
 */
#include "platform/linux/DesktopAppIndex.h"

#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>

#include <utility>

namespace tamlo {

namespace {

// "org.example.editor" gives "editor"; an id with no dot gives an empty string, which scan does
// not index.
QString lastIdPart(const QString &lowerId)
{
    const qsizetype dot = lowerId.lastIndexOf(u'.');
    return dot >= 0 ? lowerId.mid(dot + 1) : QString();
}

// Also drops directories: "/usr/share/applications/foo.desktop" gives "foo". chopped(8) removes
// the eight characters of ".desktop", and the suffix test is case-sensitive.
QString withoutDesktopSuffix(const QString &name)
{
    const QString base = QFileInfo(name).fileName();
    return base.endsWith(QLatin1StringView(".desktop")) ? base.chopped(8) : base;
}

} // namespace

// Empty arguments select the XDG data folders and the system locale.
DesktopAppIndex::DesktopAppIndex(QStringList dataFolders, QString locale)
    : m_folders(dataFolders.isEmpty() ? defaultDataFolders() : std::move(dataFolders))
    , m_locale(locale.isEmpty() ? QLocale::system().name() : std::move(locale))
{}

// XDG_DATA_HOME comes first, so the user's own entries take precedence. Then each XDG_DATA_DIRS
// entry follows in order, with the base-directory defaults used when a variable is unset.
QStringList DesktopAppIndex::defaultDataFolders()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        // A repeated folder keeps only its first, higher-precedence position.
        if (!folders.contains(dir))
            folders << dir;
    }
    return folders;
}

void DesktopAppIndex::scan()
{
    // Marked scanned up front, so callers do not rescan even when no folder exists. All tables are
    // cleared together so they come from a single pass.
    m_scanned = true;
    m_byId.clear();
    m_byWmClass.clear();
    m_byLastIdPart.clear();
    m_byProgram.clear();
    m_folderTimes.clear();
    for (const QString &folder : std::as_const(m_folders)) {
        const QString applications = folder + QStringLiteral("/applications");
        const QFileInfo info(applications);
        // A missing folder is recorded with a null time, so its later creation counts as a change
        // in foldersChanged.
        m_folderTimes.insert(applications, info.exists() ? info.lastModified() : QDateTime());
        if (!info.isDir())
            continue;
        QDirIterator it(applications, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id: the path below "applications" with "/" as "-", without ".desktop".
            QString id = path.mid(applications.size() + 1);
            id.chop(8);
            id.replace(u'/', u'-');
            const QString key = id.toLower();
            if (m_byId.contains(key))
                continue; // a folder of higher precedence already has it
            const std::optional<QHash<QString, QString>> group = readDesktopEntryGroup(path);
            // A missing Type counts as Application. An unreadable file or another type records
            // nothing, so a lower folder may still supply that id.
            if (!group || group->value(QStringLiteral("Type"), QStringLiteral("Application")) != u"Application")
                continue;
            if (group->value(QStringLiteral("Hidden")) == u"true") {
                m_byId.insert(key, DesktopApp{}); // hides lower entries of the same id
                continue;
            }
            DesktopApp app;
            app.id = id;
            app.name = localizedValue(*group, QStringLiteral("Name"), m_locale);
            app.startupWmClass = group->value(QStringLiteral("StartupWMClass"));
            // Only the file name of the program that execProgram extracts is kept, so the same
            // executable given by different paths indexes alike.
            app.program = QFileInfo(execProgram(group->value(QStringLiteral("Exec")))).fileName();
            // Categories are split on ';' with blank pieces dropped, so a trailing separator adds
            // nothing.
            for (const QString &category : group->value(QStringLiteral("Categories")).split(u';')) {
                if (!category.trimmed().isEmpty())
                    app.categories.append(category.trimmed());
            }
            m_byId.insert(key, app);
            if (!app.startupWmClass.isEmpty())
                m_byWmClass.insert(app.startupWmClass.toLower(), key);
            // The last id part keeps the first entry that claims it. The program table below
            // instead stores an empty key once a second entry claims the same program, and lookups
            // treat an empty key as no match.
            if (const QString part = lastIdPart(key); !part.isEmpty() && !m_byLastIdPart.contains(part))
                m_byLastIdPart.insert(part, key);
            // A program that several entries start names none of them.
            if (!app.program.isEmpty())
                m_byProgram.insert(app.program, m_byProgram.contains(app.program) ? QString() : key);
        }
    }
}

// Compares each recorded top-level applications folder's current time, or null when missing, with
// the time from the last scan. Subdirectories are not compared.
bool DesktopAppIndex::foldersChanged() const
{
    for (auto it = m_folderTimes.cbegin(); it != m_folderTimes.cend(); ++it) {
        const QFileInfo info(it.key());
        if ((info.exists() ? info.lastModified() : QDateTime()) != it.value())
            return true;
    }
    return false;
}

std::optional<DesktopApp> DesktopAppIndex::find(const QString &id)
{
    if (!m_scanned)
        scan();
    // Accepts "Foo.desktop" as well as "foo". A Hidden placeholder has an empty id and yields
    // nothing.
    const auto it = m_byId.constFind(withoutDesktopSuffix(id).toLower());
    if (it == m_byId.constEnd() || it->id.isEmpty())
        return std::nullopt;
    return *it;
}

int DesktopAppIndex::size()
{
    if (!m_scanned)
        scan();
    // Hidden placeholders are stored in m_byId, so they are included in this count.
    return int(m_byId.size());
}

// Tries, in order: the explicit GTK or KDE application id; a StartupWMClass match for the class,
// then the instance; the class or instance as an id or as an id's last part; and finally the
// executable. The first hit wins. Example: a window with class "Editor" and no application id
// finds entry "org.example.editor" through its last part "editor".
std::optional<DesktopApp> DesktopAppIndex::lookup(const WindowIdentity &window) const
{
    const auto byKey = [&](const QString &key) -> std::optional<DesktopApp> {
        const auto it = m_byId.constFind(key);
        // An empty id marks a Hidden entry, which must not resolve.
        if (it == m_byId.constEnd() || it->id.isEmpty())
            return std::nullopt;
        return *it;
    };
    const auto viaMap = [&](const QHash<QString, QString> &map, const QString &key) -> std::optional<DesktopApp> {
        if (key.isEmpty())
            return std::nullopt;
        const auto it = map.constFind(key);
        // An empty stored key is the program table's mark of a program started by several entries.
        return it == map.constEnd() || it->isEmpty() ? std::nullopt : byKey(*it);
    };

    for (const QString &named : {window.gtkApplicationId, window.kdeDesktopFile}) {
        if (!named.isEmpty()) {
            if (auto app = byKey(withoutDesktopSuffix(named).toLower()))
                return app;
        }
    }
    const QString wmClass = window.wmClassClass.toLower();
    const QString wmInstance = window.wmClassInstance.toLower();
    for (const QString &name : {wmClass, wmInstance}) {
        if (auto app = viaMap(m_byWmClass, name))
            return app;
    }
    for (const QString &name : {wmClass, wmInstance}) {
        if (name.isEmpty())
            continue;
        if (auto app = byKey(name))
            return app;
        if (auto app = viaMap(m_byLastIdPart, name))
            return app;
    }
    // The executable is matched as given, case-sensitively, unlike the class and instance names.
    return viaMap(m_byProgram, window.executable);
}

// On a miss it rescans at most once, and only when folder times moved. Repeated misses for an
// unknown window therefore cost just a time check per recorded folder.
std::optional<DesktopApp> DesktopAppIndex::resolve(const WindowIdentity &window)
{
    if (!m_scanned)
        scan();
    if (auto app = lookup(window))
        return app;
    // An application installed since the last scan.
    if (foldersChanged()) {
        scan();
        return lookup(window);
    }
    return std::nullopt;
}

// Collapses the different packagings of one application to a single identifier. The table is built
// once on first call and keyed by lower-case id. An id not in the table is returned unchanged,
// keeping its original case.
QString commonAppIdentifier(const QString &desktopId)
{
    // Desktop-entry ids of distribution packages, Flatpak and Snap, lower case.
    static const QHash<QString, QString> table = [] {
        const std::pair<const char *, const char *> rows[] = {
            // browsers
            {"firefox", "org.mozilla.firefox"},
            {"firefox-esr", "org.mozilla.firefox"},
            {"org.mozilla.firefox", "org.mozilla.firefox"},
            {"firefox_firefox", "org.mozilla.firefox"},
            {"google-chrome", "com.google.Chrome"},
            {"google-chrome-stable", "com.google.Chrome"},
            {"google-chrome-beta", "com.google.Chrome"},
            {"google-chrome-unstable", "com.google.Chrome.canary"},
            {"com.google.chrome", "com.google.Chrome"},
            {"chromium", "org.chromium.Chromium"},
            {"chromium-browser", "org.chromium.Chromium"},
            {"org.chromium.chromium", "org.chromium.Chromium"},
            {"chromium_chromium", "org.chromium.Chromium"},
            {"brave-browser", "com.brave.Browser"},
            {"com.brave.browser", "com.brave.Browser"},
            {"brave_brave", "com.brave.Browser"},
            {"microsoft-edge", "com.microsoft.edgemac"},
            {"microsoft-edge-stable", "com.microsoft.edgemac"},
            {"microsoft-edge-beta", "com.microsoft.edgemac"},
            {"microsoft-edge-dev", "com.microsoft.edgemac"},
            {"com.microsoft.edge", "com.microsoft.edgemac"},
            {"vivaldi", "com.vivaldi.Vivaldi"},
            {"vivaldi-stable", "com.vivaldi.Vivaldi"},
            {"com.vivaldi.vivaldi", "com.vivaldi.Vivaldi"},
            {"opera", "com.operasoftware.Opera"},
            {"com.opera.opera", "com.operasoftware.Opera"},
            // coding
            {"code", "com.microsoft.VSCode"},
            {"code-url-handler", "com.microsoft.VSCode"},
            {"visual-studio-code", "com.microsoft.VSCode"},
            {"com.visualstudio.code", "com.microsoft.VSCode"},
            {"code_code", "com.microsoft.VSCode"},
            {"cursor", "com.todesktop.230313mzl4w4u92"},
            {"sublime_text", "com.sublimetext.4"},
            {"sublime-text", "com.sublimetext.4"},
            {"com.sublimetext.three", "com.sublimetext.3"},
            {"jetbrains-idea", "com.jetbrains.intellij"},
            {"jetbrains-idea-ce", "com.jetbrains.intellij"},
            {"com.jetbrains.intellij-idea-community", "com.jetbrains.intellij"},
            {"com.jetbrains.intellij-idea-ultimate", "com.jetbrains.intellij"},
            // content creation and research
            {"com.figma.desktop", "com.figma.Desktop"},
            {"obsidian", "com.obsidian.obsidian"},
            {"md.obsidian.obsidian", "com.obsidian.obsidian"},
            {"obsidian_obsidian", "com.obsidian.obsidian"},
            // communication
            {"slack", "com.tinyspeck.slackmacgap"},
            {"com.slack.slack", "com.tinyspeck.slackmacgap"},
            {"slack_slack", "com.tinyspeck.slackmacgap"},
            {"discord", "com.discord.Discord"},
            {"com.discordapp.discord", "com.discord.Discord"},
            {"discord_discord", "com.discord.Discord"},
            {"zoom", "us.zoom.xos"},
            {"us.zoom.zoom", "us.zoom.xos"},
            {"zoom-client_zoom-client", "us.zoom.xos"},
            {"teams-for-linux", "com.microsoft.teams"},
            {"com.github.ismaelmartinez.teams_for_linux", "com.microsoft.teams"},
            // the desktop's own file manager and settings
            {"org.gnome.nautilus", "com.apple.finder"},
            {"nautilus", "com.apple.finder"},
            {"org.kde.dolphin", "com.apple.finder"},
            {"thunar", "com.apple.finder"},
            {"nemo", "com.apple.finder"},
            {"org.gnome.settings", "com.apple.systempreferences"},
            {"gnome-control-center", "com.apple.systempreferences"},
            {"systemsettings", "com.apple.systempreferences"},
            {"org.kde.systemsettings", "com.apple.systempreferences"},
            // leisure
            {"spotify", "com.spotify.client"},
            {"com.spotify.client", "com.spotify.client"},
            {"spotify_spotify", "com.spotify.client"},
            {"tidal-hifi", "com.tidal.desktop"},
            {"steam", "com.valvesoftware.steam"},
            {"com.valvesoftware.steam", "com.valvesoftware.steam"},
            {"steam_steam", "com.valvesoftware.steam"},
            // the program itself
            {"tamlo", "com.quellhaven.tamlo"},
            {"com.quellhaven.tamlo", "com.quellhaven.tamlo"},
        };
        QHash<QString, QString> hash;
        for (const auto &[id, common] : rows)
            hash.insert(QString::fromLatin1(id), QString::fromLatin1(common));
        return hash;
    }();
    // Only the lookup is lower-cased: "Foo" missing from the table comes back as "Foo", not "foo".
    const auto it = table.constFind(desktopId.toLower());
    return it == table.constEnd() ? desktopId : *it;
}

// Reads the /proc/<pid>/exe link and returns only the executable's file name. The result is empty
// for a non-positive id, or when the link cannot be read.
QString processExecutable(qint64 processId)
{
    if (processId <= 0)
        return {};
    QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(processId)).symLinkTarget();
    // A program replaced by an update while running.
    if (target.endsWith(QLatin1StringView(" (deleted)")))
        target.chop(10);
    return QFileInfo(target).fileName();
}

} // namespace tamlo
