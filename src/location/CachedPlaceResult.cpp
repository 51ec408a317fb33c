/*
 * Writes one place-cache entry as JSON and reads it back. The categorization is nested as its own
 * object and the cache time is stored as seconds through the reference-date helpers. Reading hands
 * the nested object to CategorizedPlace::fromJson, so that object's decoding errors surface here
 * as well.
 */
#include "location/CachedPlaceResult.h"

#include "platform/Clock.h"
#include "platform/Json.h"

namespace tamlo {

namespace {
const QString kCategorizedPlace = QStringLiteral("categorizedPlace");
const QString kCachedAt = QStringLiteral("cachedAt");
const QString kClusterKey = QStringLiteral("clusterKey");
} // namespace

QJsonObject CachedPlaceResult::toJson() const
{
    return QJsonObject{
        {kCategorizedPlace, categorizedPlace.toJson()},
        {kCachedAt, toSecondsSinceReferenceDate(cachedAt)},
        {kClusterKey, clusterKey},
    };
}

CachedPlaceResult CachedPlaceResult::fromJson(const QJsonObject &object)
{
    CachedPlaceResult result;
    result.categorizedPlace = CategorizedPlace::fromJson(json::requiredObject(object, kCategorizedPlace));
    result.cachedAt = fromSecondsSinceReferenceDate(json::requiredDouble(object, kCachedAt));
    result.clusterKey = json::requiredString(object, kClusterKey);
    return result;
}

} // namespace tamlo
