/*
 * Maps each place category to its raw value, its display name and JSON, and back. Decoding accepts
 * only a string equal to the raw value of an entry in kAllLocationCategories, and otherwise throws
 * a DecodeError naming the key.
 */
#include "location/LocationCategory.h"

#include "platform/Json.h"

namespace tamlo {

QString rawValue(LocationCategory category)
{
    switch (category) {
    case LocationCategory::home:
        return QStringLiteral("home");
    case LocationCategory::cafe:
        return QStringLiteral("cafe");
    case LocationCategory::cowork:
        return QStringLiteral("cowork");
    case LocationCategory::office:
        return QStringLiteral("office");
    case LocationCategory::library:
        return QStringLiteral("library");
    case LocationCategory::hotel:
        return QStringLiteral("hotel");
    case LocationCategory::school:
        return QStringLiteral("school");
    case LocationCategory::other:
        return QStringLiteral("other");
    }
    // Reached only for a value outside the listed enumerators, which then also reads as other.
    return QStringLiteral("other");
}

std::optional<LocationCategory> locationCategoryFromRawValue(const QString &raw)
{
    // Compares with rawValue of each listed category, so matching is exact and case-sensitive:
    // "Cafe" or "café" give nothing.
    for (LocationCategory category : kAllLocationCategories) {
        if (rawValue(category) == raw)
            return category;
    }
    return std::nullopt;
}

QString displayName(LocationCategory category)
{
    // Display names differ from raw values only in capital letters and the accent of Café, and are
    // not used for decoding.
    switch (category) {
    case LocationCategory::home:
        return QStringLiteral("Home");
    case LocationCategory::cafe:
        return QStringLiteral("Café");
    case LocationCategory::cowork:
        return QStringLiteral("Cowork");
    case LocationCategory::office:
        return QStringLiteral("Office");
    case LocationCategory::library:
        return QStringLiteral("Library");
    case LocationCategory::hotel:
        return QStringLiteral("Hotel");
    case LocationCategory::school:
        return QStringLiteral("School");
    case LocationCategory::other:
        return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

QJsonValue toJson(LocationCategory category)
{
    // JSON holds the raw value, so locationCategoryFromJson reads it back through the same
    // rawValue strings.
    return rawValue(category);
}

LocationCategory locationCategoryFromJson(const QJsonValue &value, const QString &key)
{
    // key only names the field in error messages: e.g. a number gives "<key>": not a string, and
    // "Cafe" gives unknown place category.
    if (!value.isString())
        throw json::DecodeError(QStringLiteral("\"%1\": not a string").arg(key));
    const auto category = locationCategoryFromRawValue(value.toString());
    if (!category)
        throw json::DecodeError(QStringLiteral("\"%1\": unknown place category").arg(key));
    return *category;
}

} // namespace tamlo
