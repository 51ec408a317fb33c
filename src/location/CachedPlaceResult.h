#pragma once

#include "location/CategorizedPlace.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace tamlo {

// One entry of the place cache: a categorization, when it was stored and under which key.
struct CachedPlaceResult
{
    CategorizedPlace categorizedPlace;
    QDateTime cachedAt;
    QString clusterKey;

    // {"categorizedPlace", "cachedAt" (seconds since 2001-01-01 UTC), "clusterKey"}; all
    // three are required on reading, other members are ignored. fromJson throws
    // json::DecodeError.
    QJsonObject toJson() const;
    static CachedPlaceResult fromJson(const QJsonObject &object);

    friend bool operator==(const CachedPlaceResult &, const CachedPlaceResult &) = default;
};

} // namespace tamlo
