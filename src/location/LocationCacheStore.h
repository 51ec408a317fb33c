#pragma once

#include "location/LocationCacheStoreInterface.h"

#include <QHash>
#include <QReadWriteLock>
#include <QString>

namespace tamlo {

class Clock;
class Locations;
class UserDefaults;

// The last categorization of each place cluster, valid for the rest of the calendar day
// (and never longer than 7 days), kept in memory and mirrored whole in
// "location_cache.json" in the product folder.
//
// Reads share the lock; every change and every write of the file holds it alone. A
// stale entry found by a read is removed under exclusive access after checking again
// that it is still the same stale entry, so a newer result stored in between is kept.
// Safe to use from any thread.
class LocationCacheStore final : public LocationCacheStoreInterface
{
public:
    static constexpr const char *kFileName = "location_cache.json";
    // Entries older than this are dropped at start and never returned.
    static constexpr double kMaximumAgeSeconds = 604800;
    // The user default that marks the one-time reset as done.
    static constexpr const char *kResetDoneKey = "location_categorization_v2_migration";

    // Loads the file from the product folder of locations; an unreadable or
    // undecodable file gives an empty cache and is replaced at the next save. After a
    // successful load, entries older than 7 days are dropped and the file is written
    // again.
    LocationCacheStore(const Clock &clock, const Locations &locations);

    std::optional<CachedPlaceResult> cachedResult(const QString &clusterKey) override;
    void store(const CachedPlaceResult &result, const QString &clusterKey) override;
    void clearAll() override;

    // Empties the cache file once per installation: unless the user default
    // kResetDoneKey is true, a store is made for the purpose, cleared, and the flag set.
    static void resetOnce(UserDefaults &defaults, const Clock &clock, const Locations &locations);

    // Whether an entry stored at cachedAt is no longer valid at now: older than 7 days,
    // or stored on another day of the local calendar.
    static bool isStale(const QDateTime &cachedAt, const QDateTime &now);

    // The file's path; empty when there is no product folder (the cache is then kept in
    // memory only).
    QString cachePath() const { return m_path; }
    int count() const;

private:
    void pruneExpiredEntries();
    // Writes the whole cache; the caller holds the lock for writing.
    void save();

    const Clock &m_clock;
    QString m_path;
    mutable QReadWriteLock m_lock;
    QHash<QString, CachedPlaceResult> m_cache;
};

} // namespace tamlo
