#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// One installed application, from its desktop entry.
struct DesktopApp
{
    QString id;             // the desktop-entry id ("org.gnome.Nautilus", "firefox")
    QString name;           // its Name, localized
    QString startupWmClass; // its StartupWMClass, when declared
    QString program;        // the program its Exec line starts
    QStringList categories; // its Categories, main and additional, in the entry's order

    friend bool operator==(const DesktopApp &, const DesktopApp &) = default;
};

// What the desktop tells about a window's application, never its title: the
// application id toolkits set on their windows, the window class, and the file name
// of the process's executable.
struct WindowIdentity
{
    QString gtkApplicationId; // _GTK_APPLICATION_ID
    QString kdeDesktopFile;   // _KDE_NET_WM_DESKTOP_FILE
    QString wmClassInstance;  // WM_CLASS, first part
    QString wmClassClass;     // WM_CLASS, second part
    QString executable;       // file name of /proc/<pid>/exe

    friend bool operator==(const WindowIdentity &, const WindowIdentity &) = default;
};

// The installed applications, by desktop-entry id, from the "applications" folders
// of the XDG data folders (the user's first; the first entry of an id wins). Built on
// first use and again when an application is not found and a folder changed since.
class DesktopAppIndex
{
public:
    // dataFolders in order of precedence; empty: $XDG_DATA_HOME, then $XDG_DATA_DIRS
    // (/usr/local/share:/usr/share when unset).
    explicit DesktopAppIndex(QStringList dataFolders = {}, QString locale = {});

    static QStringList defaultDataFolders();

    // The application of a window, tried in this order: the toolkit's application id,
    // the desktop file the window names, StartupWMClass against the window class
    // (class, then instance), the desktop-entry id against the window class (whole,
    // or its last dotted part), the executable against the programs of Exec lines
    // (only a program that one entry alone starts).
    std::optional<DesktopApp> resolve(const WindowIdentity &window);

    // The entry with this id (any letter case); nothing when none is installed.
    std::optional<DesktopApp> find(const QString &id);

    int size();

private:
    std::optional<DesktopApp> lookup(const WindowIdentity &window) const;
    void scan();
    bool foldersChanged() const;

    QStringList m_folders;
    QString m_locale;
    bool m_scanned = false;
    QHash<QString, QDateTime> m_folderTimes;
    QHash<QString, DesktopApp> m_byId;      // lower-case id
    QHash<QString, QString> m_byWmClass;    // lower-case StartupWMClass -> lower-case id
    QHash<QString, QString> m_byLastIdPart; // lower-case last dotted part -> lower-case id
    QHash<QString, QString> m_byProgram;    // program file name -> lower-case id (empty: several)
};

// The identifier the rest of the program knows a well-known Linux application by:
// the browsers' and common applications' identifiers of the category table and the
// browser list ("firefox" -> "org.mozilla.firefox", "code" -> "com.microsoft.VSCode").
// Any other id is returned unchanged.
QString commonAppIdentifier(const QString &desktopId);

// The file name of a process's executable (/proc/<pid>/exe); empty when unknown.
QString processExecutable(qint64 processId);

} // namespace tamlo
