/*
 * Maps one categorization to JSON and back. Optional members are written only when set and read as
 * absent when missing, while category, confidence and types must be present.
 */
#include "location/CategorizedPlace.h"

#include "platform/Json.h"

namespace tamlo {

namespace {
const QString kCategory = QStringLiteral("category");
const QString kConfidence = QStringLiteral("confidence");
const QString kPlaceId = QStringLiteral("placeId");
const QString kName = QStringLiteral("name");
const QString kTypes = QStringLiteral("types");
const QString kDistanceMeters = QStringLiteral("distanceMeters");
} // namespace

QJsonObject CategorizedPlace::toJson() const
{
    QJsonObject o;
    // Qualified because, inside this member, an unqualified call would find the member toJson
    // rather than the one for the category.
    o.insert(kCategory, tamlo::toJson(category));
    o.insert(kConfidence, confidence);
    json::putOptional(o, kPlaceId, placeId);
    json::putOptional(o, kName, name);
    o.insert(kTypes, QJsonArray::fromStringList(types));
    json::putOptional(o, kDistanceMeters, distanceMeters);
    return o;
}

CategorizedPlace CategorizedPlace::fromJson(const QJsonObject &object)
{
    CategorizedPlace place;
    // An absent category and a null one both fail here with the same message, before the category
    // decoder ever sees the value.
    if (!object.contains(kCategory) || object.value(kCategory).isNull())
        throw json::DecodeError(QStringLiteral("\"category\": missing"));
    place.category = locationCategoryFromJson(object.value(kCategory), kCategory);
    place.confidence = json::requiredDouble(object, kConfidence);
    place.placeId = json::optionalString(object, kPlaceId);
    place.name = json::optionalString(object, kName);
    const QJsonArray types = json::requiredArray(object, kTypes);
    for (const QJsonValue &type : types) {
        // A single non-string entry fails the whole place; an empty array is accepted.
        if (!type.isString())
            throw json::DecodeError(QStringLiteral("\"types\": not an array of strings"));
        place.types.append(type.toString());
    }
    place.distanceMeters = json::optionalDouble(object, kDistanceMeters);
    return place;
}

} // namespace tamlo
