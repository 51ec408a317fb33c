#pragma once

#include "platform/DesktopIntegration.h"
#include "platform/Locations.h"

namespace tamlo {

// The desktop integration of freedesktop.org desktops: the login item is an
// autostart entry "$XDG_CONFIG_HOME/autostart/<id>.desktop", the URL schemes are
// declared by "$XDG_DATA_HOME/applications/<id>.desktop" (MimeType
// x-scheme-handler/<scheme>, Exec "<program> %u"), which is also the program's
// entry in the launcher (icon: the id). The program's path is quoted as
// the Desktop Entry rules require, so any path starts exactly that program.
// Whether the login item is on is read from the entry itself, so a change made
// elsewhere (another desktop tool, the person deleting the file) shows.
class XdgDesktopIntegration final : public DesktopIntegration
{
public:
    // applicationId: the bundle identifier, which names the entries; name: the
    // application's name; programPath: the absolute path of the executable.
    XdgDesktopIntegration(Locations locations, QString applicationId, QString name, QString programPath);

    // Writes the autostart entry, or removes it (a missing entry is removed already).
    std::optional<QString> setLoginItemRegistered(bool registered) override;
    // The autostart entry exists and the desktop starts it: not hidden, not switched
    // off in GNOME's own key.
    bool isLoginItemRegistered() const override;
    bool ensureUrlSchemeHandler(const QStringList &schemes) override;

    QString autostartEntryPath() const;
    QString applicationEntryPath() const;

    // The entries' contents.
    QByteArray autostartEntry() const;
    QByteArray applicationEntry(const QStringList &schemes) const;

    // A scheme as URLs allow it: a letter, then letters, digits, "+", "-", ".".
    static bool isValidScheme(const QString &scheme);

private:
    Locations m_locations;
    QString m_applicationId;
    QString m_name;
    QString m_programPath;
};

} // namespace tamlo
