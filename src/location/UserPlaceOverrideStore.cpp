/*
 * Loads the person's place overrides once, in the constructor, from a JSON file whose members map
 * keys to override objects; after that, look-ups only read the hash. Both constructors go through
 * load, which records the path before reading, so overridesPath reports it even when the file is
 * absent.
 */
#include "location/UserPlaceOverrideStore.h"

#include "platform/Json.h"
#include "platform/Locations.h"
#include "platform/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tamlo {

UserPlaceOverrideStore::UserPlaceOverrideStore(const Locations &locations)
{
    const std::optional<QString> folder = locations.ensureProductFolder();
    // With no product folder, both m_path and the hash stay empty, so every look-up finds nothing.
    if (!folder) {
        TAMLO_DEBUG(QStringLiteral("Place overrides: no product folder"));
        return;
    }
    load(*folder + QLatin1Char('/') + QLatin1String(kFileName));
}

UserPlaceOverrideStore::UserPlaceOverrideStore(const QString &path)
{
    load(path);
}

void UserPlaceOverrideStore::load(const QString &path)
{
    m_path = path;
    QFile file(m_path);
    // A missing file, or one that cannot be opened, is not an error: the store just holds no
    // overrides.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    try {
        m_overrides = decodeFile(file.readAll());
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(QStringLiteral("Place overrides ignored: %1").arg(error.message()));
    }
}

QHash<QString, UserPlaceOverride> UserPlaceOverrideStore::decodeFile(const QByteArray &data)
{
    return json::decodeObjectMap<UserPlaceOverride>(data);
}

std::optional<UserPlaceOverride> UserPlaceOverrideStore::override(const QString &clusterKey) const
{
    const auto it = m_overrides.constFind(clusterKey);
    if (it == m_overrides.constEnd())
        return std::nullopt;
    return *it;
}

QList<UserPlaceOverride> UserPlaceOverrideStore::allOverrides() const
{
    return m_overrides.values();
}

} // namespace tamlo
