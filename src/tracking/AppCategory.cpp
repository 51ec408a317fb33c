/*
 * Maps each activity category to its display name, view colour and deep-work flag, and maps a
 * display name or JSON string back to a category. The display name doubles as the stored form, so
 * appCategoryFromRawValue and appCategoryFromJson invert rawValue and toJson by scanning
 * allAppCategories.
 */
#include "tracking/AppCategory.h"

namespace tamlo {

const std::array<AppCategory, 10> &allAppCategories()
{
    // Each enumerator appears once. Decoding by name scans only this list, so a category added to
    // the enum but not here can never be decoded.
    static constexpr std::array<AppCategory, 10> cases = {
        AppCategory::writing, AppCategory::coding,  AppCategory::contentCreation, AppCategory::research,
        AppCategory::ai,      AppCategory::tamlo,   AppCategory::communication,   AppCategory::admin,
        AppCategory::other,   AppCategory::leisure,
    };
    return cases;
}

QString rawValue(AppCategory category)
{
    switch (category) {
    case AppCategory::writing:
        return QStringLiteral("Writing");
    case AppCategory::coding:
        return QStringLiteral("Coding");
    case AppCategory::contentCreation:
        return QStringLiteral("Content Creation");
    case AppCategory::research:
        return QStringLiteral("Research");
    case AppCategory::ai:
        return QStringLiteral("AI");
    case AppCategory::tamlo:
        return QStringLiteral("Tamlo");
    case AppCategory::communication:
        return QStringLiteral("Communication");
    case AppCategory::admin:
        return QStringLiteral("Admin");
    case AppCategory::other:
        return QStringLiteral("Other");
    case AppCategory::leisure:
        return QStringLiteral("Leisure");
    }
    // Reached only for a value outside the ten enumerators, such as one cast from an int; the
    // switch returns earlier for every listed case.
    return QStringLiteral("Other");
}

std::optional<AppCategory> appCategoryFromRawValue(const QString &text)
{
    // Linear scan with a case-sensitive comparison: "Writing" gives writing, while "writing" or
    // "Content creation" gives nothing.
    for (const AppCategory category : allAppCategories()) {
        if (rawValue(category) == text)
            return category;
    }
    return std::nullopt;
}

bool isDeepWorkCategory(AppCategory category)
{
    switch (category) {
    case AppCategory::writing:
    case AppCategory::coding:
    case AppCategory::contentCreation:
    case AppCategory::research:
    case AppCategory::ai:
        return true;
    // tamlo, communication, admin, other and leisure are not deep work.
    default:
        return false;
    }
}

Color color(AppCategory category)
{
    switch (category) {
    case AppCategory::writing:
    case AppCategory::tamlo:
        return PaletteColor::accent();
    case AppCategory::coding:
        return PaletteColor::blue();
    case AppCategory::contentCreation:
        return PaletteColor::teal();
    case AppCategory::research:
        // Research, AI and communication have no palette colour of their own, so they are built
        // from hue, saturation and brightness.
        return Color::fromHsb(300, 0.7, 0.65);
    case AppCategory::ai:
        return Color::fromHsb(270, 0.8, 0.7);
    case AppCategory::communication:
        return Color::fromHsb(280, 0.7, 0.65);
    case AppCategory::admin:
    case AppCategory::other:
        return PaletteColor::textSecondary();
    case AppCategory::leisure:
        return PaletteColor::negative();
    }
    return PaletteColor::textSecondary();
}

QJsonValue toJson(AppCategory category)
{
    return rawValue(category);
}

std::optional<AppCategory> appCategoryFromJson(const QJsonValue &value)
{
    // Numbers, null, arrays and objects give nothing before any name is compared.
    if (!value.isString())
        return std::nullopt;
    return appCategoryFromRawValue(value.toString());
}

} // namespace tamlo
