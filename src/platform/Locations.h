#pragma once

#include <QString>

#include <optional>

namespace tamlo {

// The folders the program writes to, resolved once from the XDG variables:
//  - product folder:   $XDG_DATA_HOME/Tamlo        (~/.local/share/Tamlo), mode 0700
//  - settings file:    $XDG_CONFIG_HOME/Tamlo/Tamlo.conf
//  - autostart folder: $XDG_CONFIG_HOME/autostart
//  - applications:     $XDG_DATA_HOME/applications
//  - downloads:        the desktop's Downloads folder
// Tests make their own Locations under a temporary folder.
class Locations
{
public:
    Locations(QString dataHome, QString configHome, QString downloads);

    // From the environment ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $HOME).
    static Locations fromEnvironment();

    // The program's locations; tests install their own with setCurrent.
    static const Locations &current();
    static void setCurrent(const Locations &locations);

    QString dataHome() const { return m_dataHome; }
    QString configHome() const { return m_configHome; }

    // The product folder's path (not created).
    QString productFolderPath() const;
    // The product folder, created owner-only (0700) when missing and tightened to
    // 0700 when it exists. Nothing when it cannot be made: callers report the error
    // and never fall back to a shared temporary folder.
    std::optional<QString> ensureProductFolder() const;

    QString settingsFile() const;
    QString autostartFolder() const;
    QString applicationsFolder() const;
    QString downloadsFolder() const { return m_downloads; }

private:
    QString m_dataHome;
    QString m_configHome;
    QString m_downloads;
};

// Creates path and its missing parents; the last component gets mode 0700 (and is
// tightened to it when it already exists). False when the folder cannot be made.
bool makePrivateDirectory(const QString &path);

} // namespace tamlo
