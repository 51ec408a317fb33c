#include "location/UserPlaceOverrideStore.h"

#include "platform/Json.h"
#include "platform/Locations.h"
#include "platform/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tamlo {

UserPlaceOverrideStore::UserPlaceOverrideStore()
{
    const std::optional<QString> folder = Locations::current().ensureProductFolder();
    if (!folder) {
        TAMLO_DEBUG(QStringLiteral("Place overrides: no product folder"));
        return;
    }
    m_path = *folder + QLatin1Char('/') + QLatin1String(kFileName);

    QFile file(m_path);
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

} // namespace tamlo
