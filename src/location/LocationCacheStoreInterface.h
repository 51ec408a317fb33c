#pragma once

#include "location/CachedPlaceResult.h"

#include <optional>

namespace tamlo {

// The seam through which the place pipeline reads and writes the day's place results.
class LocationCacheStoreInterface
{
public:
    virtual ~LocationCacheStoreInterface() = default;

    // The entry under the key while it is still valid; a stale entry is removed.
    virtual std::optional<CachedPlaceResult> cachedResult(const QString &clusterKey) = 0;
    // Puts the result under the key, replacing an earlier entry.
    virtual void store(const CachedPlaceResult &result, const QString &clusterKey) = 0;
    // Empties the cache and its file.
    virtual void clearAll() = 0;
};

} // namespace tamlo
