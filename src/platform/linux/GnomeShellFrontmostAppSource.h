#pragma once

#include "platform/FrontmostAppSource.h"
#include "platform/linux/DesktopAppIndex.h"

#include <QDBusConnection>

#include <memory>
#include <optional>

class QDBusMessage;

namespace tamlo {

// Tamlo's own GNOME Shell extension. GNOME Shell tells no client which window has
// the focus; the extension, installed per user with the person's consent,
// publishes the focused window's application (desktop id, window class, process,
// never a title) on the session bus from GNOME Shell's own connection.
class GnomeShellExtension
{
public:
    static constexpr const char *kUuid = "tamlo@quellhaven.com";
    static constexpr const char *kObjectPath = "/com/quellhaven/Tamlo/FocusedApp";
    static constexpr const char *kInterface = "com.quellhaven.Tamlo.FocusedApp";

    // dataHome: $XDG_DATA_HOME (~/.local/share).
    explicit GnomeShellExtension(QString dataHome);

    // The extension's folder: <dataHome>/gnome-shell/extensions/<uuid>.
    QString folder() const;
    // Its files for a GNOME Shell of that major version (45 and later load modules,
    // earlier ones scripts): file name to contents.
    static QList<std::pair<QString, QByteArray>> files(int shellMajorVersion);
    // Whether the folder holds an extension (its metadata): ours, by its name.
    bool isPresent() const;
    // Whether the folder holds exactly the files for that version.
    bool isInstalled(int shellMajorVersion) const;
    // Writes the files. Nothing on success; otherwise why not.
    std::optional<QString> install(int shellMajorVersion) const;

    // The running GNOME Shell's major version; nothing when GNOME Shell is not on the bus.
    static std::optional<int> shellMajorVersion(const QDBusConnection &bus);
    // Switches the extension on: at once when GNOME Shell already knows it, otherwise
    // from the next login (the list of enabled extensions). True when it runs now.
    static bool enable(const QDBusConnection &bus);

private:
    QString m_dataHome;
};

// The frontmost application of GNOME Shell on Wayland, from our extension: its
// answer at start and its signal at each change of the focused window, taken only
// from GNOME Shell's connection.
class GnomeShellFrontmostAppSource final : public FrontmostAppSource
{
    Q_OBJECT
public:
    GnomeShellFrontmostAppSource(QDBusConnection bus, QString ownDesktopId,
                                 std::unique_ptr<DesktopAppIndex> index = nullptr, QObject *parent = nullptr);
    ~GnomeShellFrontmostAppSource() override;

    // Asks the extension for the focused application (waiting at most two seconds)
    // and follows its signal. False when GNOME Shell or the extension does not answer.
    bool start();
    void stop();

    std::optional<FrontmostApp> frontmostApplication() override { return m_current; }

private slots:
    void focusedAppChanged(const QString &appId, const QString &wmClass, uint processId);

private:
    QDBusConnection m_bus;
    QString m_ownDesktopId;
    std::unique_ptr<DesktopAppIndex> m_index;
    bool m_started = false;
    std::optional<FrontmostApp> m_current;
};

} // namespace tamlo
