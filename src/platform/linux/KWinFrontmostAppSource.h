#pragma once

#include "platform/FrontmostAppSource.h"
#include "platform/linux/DesktopAppIndex.h"

#include <QDBusConnection>
#include <QDBusContext>

#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace tamlo {

// The frontmost application of KDE Plasma (KWin), which tells no client its active
// window: a small KWin script of ours, loaded over D-Bus (org.kde.KWin /Scripting),
// calls this object on the session bus whenever the active window changes, with the
// window's desktop file, class and process (never its title). Calls are taken only
// from KWin's own connection. The script is written to a private folder and
// unloaded when the source stops.
class KWinFrontmostAppSource final : public FrontmostAppSource, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quellhaven.Tamlo.ActiveWindow")
public:
    static constexpr const char *kObjectPath = "/com/quellhaven/Tamlo/ActiveWindow";
    static constexpr const char *kInterface = "com.quellhaven.Tamlo.ActiveWindow";
    static constexpr const char *kPluginName = "tamlo-active-window";

    // scriptFolder: a folder only this user can write, where the script is kept while
    // KWin runs it. index null: the installed applications of the XDG data folders.
    KWinFrontmostAppSource(QDBusConnection bus, QString ownDesktopId, QString scriptFolder,
                           std::unique_ptr<DesktopAppIndex> index = nullptr, QObject *parent = nullptr);
    ~KWinFrontmostAppSource() override;

    // Offers the object and has KWin load and run the script. False when KWin is not
    // on the bus or does not take the script.
    bool start();
    void stop();

    std::optional<FrontmostApp> frontmostApplication() override { return m_current; }

    // The script KWin runs, calling the object at this bus name.
    static QString script(const QString &busName);

public slots:
    // Called by the script: the active window's desktop file, class (resource class
    // and name) and process id; all empty when no window is active.
    Q_SCRIPTABLE Q_NOREPLY void windowActivated(const QString &desktopFile, const QString &resourceClass,
                                                const QString &resourceName, const QString &processId);

private:
    QString scriptPath() const;

    QDBusConnection m_bus;
    QString m_ownDesktopId;
    QString m_scriptFolder;
    std::unique_ptr<DesktopAppIndex> m_index;
    QDBusServiceWatcher *m_kwinWatcher = nullptr;
    QString m_kwinOwner;
    bool m_registered = false;
    bool m_loaded = false;
    std::optional<FrontmostApp> m_current;
};

} // namespace tamlo
