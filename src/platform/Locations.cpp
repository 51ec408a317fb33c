/*
 * Resolves the program's folders from the XDG variables, falling back to the usual folders under
 * the home directory. One process-wide Locations is built lazily from the environment unless
 * setCurrent installs another first. makePrivateDirectory creates folders and removes group and
 * other access from the last one.
 */
#include "platform/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

#include <sys/stat.h>

namespace tamlo {

namespace {

// An unset, empty or relative value gives the fallback; for example, XDG_DATA_HOME="data" yields
// home + "/.local/share".
QString envOr(const char *name, const QString &fallback)
{
    QString value = qEnvironmentVariable(name);
    // The XDG rules ignore relative paths.
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return fallback;
    return value;
}

std::unique_ptr<Locations> &currentSlot()
{
    // current() fills this slot on first use and setCurrent replaces it, so a reference returned
    // by current() belongs to the object stored at that moment.
    static std::unique_ptr<Locations> locations;
    return locations;
}

} // namespace

Locations::Locations(QString dataHome, QString configHome, QString downloads)
    : m_dataHome(std::move(dataHome))
    , m_configHome(std::move(configHome))
    , m_downloads(std::move(downloads))
{}

Locations Locations::fromEnvironment()
{
    const QString home = QDir::homePath();
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty answer from QStandardPaths falls back to "Downloads" under the home folder.
    if (downloads.isEmpty())
        downloads = home + QStringLiteral("/Downloads");
    return Locations(envOr("XDG_DATA_HOME", home + QStringLiteral("/.local/share")),
                     envOr("XDG_CONFIG_HOME", home + QStringLiteral("/.config")), downloads);
}

const Locations &Locations::current()
{
    auto &slot = currentSlot();
    if (!slot)
        slot = std::make_unique<Locations>(fromEnvironment());
    return *slot;
}

void Locations::setCurrent(const Locations &locations)
{
    currentSlot() = std::make_unique<Locations>(locations);
}

QString Locations::productFolderPath() const
{
    return m_dataHome + QStringLiteral("/Tamlo");
}

std::optional<QString> Locations::ensureProductFolder() const
{
    const QString path = productFolderPath();
    if (!makePrivateDirectory(path))
        return std::nullopt;
    return path;
}

QString Locations::settingsFile() const
{
    return m_configHome + QStringLiteral("/Tamlo/Tamlo.conf");
}

QString Locations::autostartFolder() const
{
    return m_configHome + QStringLiteral("/autostart");
}

QString Locations::applicationsFolder() const
{
    return m_dataHome + QStringLiteral("/applications");
}

bool makePrivateDirectory(const QString &path)
{
    QFileInfo info(path);
    // A file already at the path is never replaced by a folder.
    if (info.exists() && !info.isDir())
        return false;
    if (!info.exists() && !QDir().mkpath(path))
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    // The 0077 mask selects the group and other bits. A folder at 0755 gives 0055, which is not
    // zero, so it is changed to 0700; a folder at 0700 is left alone. Parents made by mkpath keep
    // their default mode.
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace tamlo
