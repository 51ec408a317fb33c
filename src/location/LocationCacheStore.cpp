/*
 * Holds the place-cluster results in a hash guarded by a read-write lock and writes the whole hash
 * to one JSON file after every change. The constructor loads and prunes the file, cachedResult
 * drops entries that isStale rejects, and resetOnce builds a throwaway store to empty the file
 * once per installation. Without a product folder the path stays empty and save does nothing.
 */
#include "location/LocationCacheStore.h"

#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tamlo {

LocationCacheStore::LocationCacheStore(const Clock &clock, const Locations &locations)
    : m_clock(clock)
{
    const std::optional<QString> folder = locations.ensureProductFolder();
    if (!folder) {
        TAMLO_DEBUG(QStringLiteral("Place cache: no product folder, keeping results in memory only"));
        return;
    }
    m_path = *folder + QLatin1Char('/') + QLatin1String(kFileName);

    QFile file(m_path);
    // A missing or unopenable file leaves the cache empty and skips the prune, so nothing is
    // written until the first change.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    try {
        m_cache = json::decodeObjectMap<CachedPlaceResult>(file.readAll());
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(QStringLiteral("Place cache file ignored: %1").arg(error.message()));
        return;
    }
    pruneExpiredEntries();
}

bool LocationCacheStore::isStale(const QDateTime &cachedAt, const QDateTime &now)
{
    if (secondsBetween(cachedAt, now) > kMaximumAgeSeconds)
        return true;
    // The same-day test uses local time: an entry stored at 23:50 and read at 00:10 is stale after
    // only 20 minutes.
    return cachedAt.toLocalTime().date() != now.toLocalTime().date();
}

void LocationCacheStore::pruneExpiredEntries()
{
    QWriteLocker locker(&m_lock);
    const QDateTime now = m_clock.now();
    // An entry exactly 7 days old stays, and so does one dated in the future.
    qsizetype removed = 0;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (secondsBetween(it->cachedAt, now) > kMaximumAgeSeconds) {
            it = m_cache.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (removed > 0)
        TAMLO_DEBUG(QStringLiteral("Place cache: dropped %1 entries older than 7 days").arg(removed));
    // Written even when nothing was removed, so a successfully loaded file is always rewritten.
    save();
}

std::optional<CachedPlaceResult> LocationCacheStore::cachedResult(const QString &clusterKey)
{
    CachedPlaceResult entry;
    {
        QReadLocker locker(&m_lock);
        const auto it = m_cache.constFind(clusterKey);
        if (it == m_cache.constEnd())
            return std::nullopt;
        entry = *it;
    }
    const QDateTime now = m_clock.now();
    if (!isStale(entry.cachedAt, now))
        return entry;

    QWriteLocker locker(&m_lock);
    const auto it = m_cache.find(clusterKey);
    // Another thread removed it in between, so there is nothing to return.
    if (it == m_cache.end())
        return std::nullopt;
    // Stored again since the read: the newer result stands.
    if (!isStale(it->cachedAt, now))
        return *it;
    TAMLO_DEBUG(QStringLiteral("Place cache: entry %1 is from an earlier day").arg(clusterKey));
    m_cache.erase(it);
    save();
    return std::nullopt;
}

void LocationCacheStore::store(const CachedPlaceResult &result, const QString &clusterKey)
{
    QWriteLocker locker(&m_lock);
    // insert replaces any earlier entry under the key, and each store rewrites the whole file.
    m_cache.insert(clusterKey, result);
    save();
}

void LocationCacheStore::clearAll()
{
    QWriteLocker locker(&m_lock);
    m_cache.clear();
    save();
    TAMLO_DEBUG(QStringLiteral("Place cache cleared"));
}

int LocationCacheStore::count() const
{
    QReadLocker locker(&m_lock);
    return int(m_cache.size());
}

void LocationCacheStore::save()
{
    if (m_path.isEmpty())
        return;
    QJsonObject root;
    for (auto it = m_cache.constBegin(); it != m_cache.constEnd(); ++it)
        root.insert(it.key(), it->toJson());
    QString error;
    // A failed write is only logged; the in-memory cache keeps the change.
    if (!writePrivateFile(m_path, QJsonDocument(root).toJson(QJsonDocument::Compact), &error))
        TAMLO_DEBUG(QStringLiteral("❌ [LocationCache] The place cache could not be written: %1").arg(error));
}

void LocationCacheStore::resetOnce(UserDefaults &defaults, const Clock &clock, const Locations &locations)
{
    const QString key = QString::fromLatin1(kResetDoneKey);
    if (defaults.boolValue(key)) {
        TAMLO_DEBUG(QStringLiteral("Place cache reset already done"));
        return;
    }
    TAMLO_DEBUG(QStringLiteral("Place cache reset: start"));
    LocationCacheStore store(clock, locations);
    store.clearAll();
    // The flag is set only after clearing, so a reset that stops before this point runs again on
    // the next launch.
    defaults.setBool(key, true);
    TAMLO_DEBUG(QStringLiteral("Place cache reset: done"));
}

} // namespace tamlo
