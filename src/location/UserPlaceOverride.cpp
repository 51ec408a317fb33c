/*
 * Converts a person's place override to and from the JSON object stored in the overrides file.
 * toJson writes the creation date as seconds since the reference date. fromJson reads each key
 * through the json helpers and throws json::DecodeError at the first missing or mistyped key.
 */
#include "location/UserPlaceOverride.h"

#include "platform/Clock.h"
#include "platform/Json.h"

namespace tamlo {

namespace {
const QString kClusterKey = QStringLiteral("clusterKey");
const QString kCategory = QStringLiteral("category");
const QString kCustomLabel = QStringLiteral("customLabel");
const QString kCreatedAt = QStringLiteral("createdAt");
} // namespace

QJsonObject UserPlaceOverride::toJson() const
{
    QJsonObject o;
    o.insert(kClusterKey, clusterKey);
    o.insert(kCategory, tamlo::toJson(category));
    json::putOptional(o, kCustomLabel, customLabel);
    o.insert(kCreatedAt, toSecondsSinceReferenceDate(createdAt));
    return o;
}

UserPlaceOverride UserPlaceOverride::fromJson(const QJsonObject &object)
{
    UserPlaceOverride result;
    result.clusterKey = json::requiredString(object, kClusterKey);
    // A missing or null category is refused here with a "missing" message, before
    // locationCategoryFromJson sees the value.
    if (!object.contains(kCategory) || object.value(kCategory).isNull())
        throw json::DecodeError(QStringLiteral("\"category\": missing"));
    result.category = locationCategoryFromJson(object.value(kCategory), kCategory);
    result.customLabel = json::optionalString(object, kCustomLabel);
    result.createdAt = fromSecondsSinceReferenceDate(json::requiredDouble(object, kCreatedAt));
    return result;
}

} // namespace tamlo
