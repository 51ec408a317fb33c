#include "location/UserPlaceOverrideStore.h"

#include "platform/Json.h"
#include "platform/Locations.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>

namespace tamlo {

namespace {

QHash<QString, UserPlaceOverride> readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    try {
        return UserPlaceOverrideStore::decodeFile(file.readAll());
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(QStringLiteral("Place overrides ignored: %1").arg(error.message()));
        return {};
    }
}

} // namespace

UserPlaceOverrideStore::UserPlaceOverrideStore(const Locations &locations, QObject *parent)
    : QObject(parent)
{
    const std::optional<QString> folder = locations.ensureProductFolder();
    if (!folder) {
        TAMLO_DEBUG(QStringLiteral("Place overrides: no product folder"));
        return;
    }
    load(*folder + QLatin1Char('/') + QLatin1String(kFileName));
}

UserPlaceOverrideStore::UserPlaceOverrideStore(const QString &path, QObject *parent)
    : QObject(parent)
{
    load(path);
}

void UserPlaceOverrideStore::load(const QString &path)
{
    m_path = path;
    m_overrides = readFile(m_path);

    // The folder tells of the file's creation, removal and replacement by rename; the
    // file of writes in place.
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &UserPlaceOverrideStore::reload);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &UserPlaceOverrideStore::reload);
    m_watcher->addPath(QFileInfo(m_path).absolutePath());
    watch();
}

UserPlaceOverrideStore::~UserPlaceOverrideStore() = default;

void UserPlaceOverrideStore::watch()
{
    // A replaced or removed file drops out of the watch list; add it back once it exists.
    if (QFileInfo::exists(m_path) && !m_watcher->files().contains(m_path))
        m_watcher->addPath(m_path);
}

void UserPlaceOverrideStore::reload()
{
    watch();
    QHash<QString, UserPlaceOverride> overrides = readFile(m_path);
    {
        QWriteLocker locker(&m_lock);
        if (overrides == m_overrides)
            return;
        m_overrides = std::move(overrides);
    }
    emit overridesChanged();
}

QHash<QString, UserPlaceOverride> UserPlaceOverrideStore::decodeFile(const QByteArray &data)
{
    return json::decodeObjectMap<UserPlaceOverride>(data);
}

std::optional<UserPlaceOverride> UserPlaceOverrideStore::override(const QString &clusterKey) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_overrides.constFind(clusterKey);
    if (it == m_overrides.constEnd())
        return std::nullopt;
    return *it;
}

QList<UserPlaceOverride> UserPlaceOverrideStore::allOverrides() const
{
    QReadLocker locker(&m_lock);
    return m_overrides.values();
}

qsizetype UserPlaceOverrideStore::overrideCount() const
{
    QReadLocker locker(&m_lock);
    return m_overrides.size();
}

} // namespace tamlo

#include "moc_UserPlaceOverrideStore.cpp"
