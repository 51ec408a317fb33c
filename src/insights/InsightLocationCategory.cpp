/*
 * Maps the free place texts of sessions onto six insight place groups. A text is lower-cased and
 * trimmed of spaces and tabs, then tried as an exact raw value, then as a place category's raw
 * value or display name. Only after that is it searched for keywords in a fixed order, where the
 * first hit wins and anything left over is other. rawValue and the static case list must hold the
 * same six cases for parsing by raw value to round-trip.
 */
#include "insights/InsightLocationCategory.h"

#include "location/LocationCategory.h"

#include <initializer_list>

namespace tamlo {

namespace {

using Category = InsightLocationCategory;

// Spaces and tabs only: a line break is part of the text.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

// The group of each place category.
Category fromLocationCategory(LocationCategory category)
{
    switch (category) {
    case LocationCategory::home:
        return Category::home;
    case LocationCategory::cafe:
        return Category::coffeeShop;
    case LocationCategory::cowork:
        return Category::coworking;
    case LocationCategory::office:
        return Category::office;
    case LocationCategory::library:
        return Category::library;
    case LocationCategory::hotel:
    case LocationCategory::school:
    case LocationCategory::other:
        return Category::other;
    }
    // Reached only for a value outside the listed cases.
    return Category::other;
}

// A text that is a place category's stored text or lower-cased display name.
std::optional<Category> fromPlaceCategoryWord(const QString &text)
{
    for (LocationCategory category : kAllLocationCategories) {
        // Lower-cased display names can match because the input was lower-cased before this call.
        if (text == rawValue(category) || text == displayName(category).toLower())
            return fromLocationCategory(category);
    }
    return std::nullopt;
}

} // namespace

const std::array<InsightLocationCategory, 6> &allInsightLocationCategories()
{
    // Lookups by raw value walk this array, so a case left out here could never be parsed back.
    static const std::array<InsightLocationCategory, 6> all{Category::home,    Category::coffeeShop, Category::office,
                                                            Category::library, Category::coworking,  Category::other};
    return all;
}

QString rawValue(InsightLocationCategory category)
{
    switch (category) {
    case Category::home:
        return QStringLiteral("home");
    case Category::coffeeShop:
        return QStringLiteral("coffee_shop");
    case Category::office:
        return QStringLiteral("office");
    case Category::library:
        return QStringLiteral("library");
    case Category::coworking:
        return QStringLiteral("coworking");
    case Category::other:
        return QStringLiteral("other");
    }
    return {};
}

std::optional<InsightLocationCategory> insightLocationCategoryFromRawValue(const QString &text)
{
    for (Category category : allInsightLocationCategories()) {
        if (text == rawValue(category))
            return category;
    }
    return std::nullopt;
}

std::optional<InsightLocationCategory> insightLocationCategoryFromPlaceCategory(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Lower-casing and trimming first let " Coffee_Shop " still find coffeeShop through the exact
    // raw value.
    const QString normalized = trimBlanks(text->toLower());
    if (normalized.isEmpty() || normalized == QLatin1String("unknown"))
        return std::nullopt;
    if (const auto category = insightLocationCategoryFromRawValue(normalized))
        return category;
    if (const auto category = fromPlaceCategoryWord(normalized))
        return category;

    // The keyword order decides overlaps: "home cafe" and "homework" are home, while "network
    // cafe" is coffeeShop.
    if (normalized.contains(QLatin1String("home")))
        return Category::home;
    if (containsAny(normalized, {u"coffee", u"cafe", u"café", u"starbucks", u"peet"}))
        return Category::coffeeShop;
    // The first two coworking keywords are exempt from the "work" rule, so "coworking space" skips
    // office and reaches coworking below, while "workshop" is office.
    const bool isCoworkBrand = containsAny(normalized, {u"cowork", u"wework"});
    if (normalized.contains(QLatin1String("office")) ||
        (normalized.contains(QLatin1String("work")) && !isCoworkBrand) || normalized.contains(QLatin1String("hq")))
        return Category::office;
    // A text naming both, such as "library office", is office because office is tested first.
    if (normalized.contains(QLatin1String("library")))
        return Category::library;
    if (containsAny(normalized, {u"cowork", u"wework", u"regus"}))
        return Category::coworking;
    // Any non-blank text that matched nothing, such as "park", lands here instead of giving
    // nothing.
    return Category::other;
}

} // namespace tamlo
