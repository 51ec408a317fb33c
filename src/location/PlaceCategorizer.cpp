/*
 * Maps place types and place names to a LocationCategory with a confidence score. Lookup tables
 * are built once and read through tables(). categorize splits address-like types from
 * point-of-interest types and picks the best known type by priority. It falls back to keywords in
 * the name and blends type, accuracy, distance and dwell evidence into a confidence.
 * categorizePlacemark does a lighter keyword match on a reverse-geocoded placemark's areas of
 * interest.
 */
#include "location/PlaceCategorizer.h"

#include "platform/Log.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace tamlo {

namespace {

// addressLikeTypes marks types describing an address rather than a business; placeTypes maps each
// known business type to its category; topPriorityTypes is the subset scored 100 instead of 50.
struct Tables
{
    QSet<QString> addressLikeTypes;
    QHash<QString, LocationCategory> placeTypes;
    QSet<QString> topPriorityTypes;
};

Tables buildTables()
{
    Tables t;
    for (const char *type : {"street_address", "premise", "geocode", "route", "locality", "sublocality", "political",
                             "postal_code", "country", "administrative_area_level_1", "administrative_area_level_2",
                             "administrative_area_level_3", "neighborhood", "intersection", "street_number"}) {
        t.addressLikeTypes.insert(QLatin1String(type));
    }

    // A later add for a type already present would overwrite its earlier category.
    const auto add = [&t](LocationCategory category, std::initializer_list<const char *> types) {
        for (const char *type : types)
            t.placeTypes.insert(QLatin1String(type), category);
    };
    add(LocationCategory::cafe,
        {"cafe", "coffee_shop", "bakery", "tea_house", "dessert_shop", "ice_cream_shop", "juice_bar"});
    add(LocationCategory::hotel,
        {"lodging", "hotel", "motel", "resort", "inn", "extended_stay_hotel", "hostel", "campground", "rv_park"});
    add(LocationCategory::cowork, {"coworking_space", "shared_office_space", "business_center"});
    add(LocationCategory::office, {"office", "corporate_office", "lawyer", "law_firm", "attorney", "accounting",
                                   "accountant", "real_estate_agency", "insurance_agency", "finance",
                                   "financial_institution", "consultant", "marketing_agency", "advertising_agency"});
    add(LocationCategory::library, {"library", "public_library", "university_library"});
    add(LocationCategory::school, {"school", "university", "college", "educational_institution", "primary_school",
                                   "secondary_school", "high_school", "middle_school", "preschool", "daycare"});
    // Types mapped to other are still recognised at priority 50, but categorize treats an other
    // match as no answer and turns to the name.
    add(LocationCategory::other,
        {// stays
         "vacation_rental", "guesthouse", "bed_and_breakfast",
         // food and drink
         "restaurant", "food", "meal_takeaway", "meal_delivery", "bar", "pub", "night_club",
         // shops
         "store", "shopping_mall", "department_store", "supermarket", "convenience_store", "grocery_store",
         "book_store", "clothing_store", "electronics_store", "furniture_store", "home_goods_store", "pharmacy",
         "drugstore",
         // services
         "bank", "atm", "post_office", "gas_station", "car_wash", "car_repair", "hair_salon", "beauty_salon", "spa",
         "gym", "fitness_center", "laundry",
         // health
         "hospital", "doctor", "dentist", "physiotherapist", "veterinary_care",
         // leisure and sights
         "movie_theater", "museum", "art_gallery", "aquarium", "zoo", "amusement_park", "bowling_alley", "stadium",
         "tourist_attraction", "park",
         // public offices
         "city_hall", "courthouse", "embassy", "fire_station", "local_government_office", "police",
         // transport
         "airport", "bus_station", "light_rail_station", "subway_station", "taxi_stand", "train_station",
         "transit_station",
         // worship
         "church", "mosque", "synagogue", "hindu_temple", "place_of_worship"});

    // Each of these is also a key of placeTypes, which priorityForPlaceType checks before looking
    // here.
    for (const char *type : {"cafe", "coffee_shop", "hotel", "lodging", "motel", "library", "public_library",
                             "coworking_space", "office", "school", "university", "college"}) {
        t.topPriorityTypes.insert(QLatin1String(type));
    }
    return t;
}

// Built once, thread-safely, on first use.
const Tables &tables()
{
    static const Tables instance = buildTables();
    return instance;
}

using KeywordGroups = std::initializer_list<std::pair<std::initializer_list<const char *>, LocationCategory>>;

// The category of the first keyword, group by group, that occurs in text.
std::optional<LocationCategory> firstKeywordHit(const QString &text, KeywordGroups groups)
{
    // Groups are tried in order with a case-sensitive substring test, so callers lowercase the
    // text and earlier groups win: in inferCategoryFromName "coffee library" hits cafe before
    // library.
    for (const auto &[keywords, category] : groups) {
        for (const char *keyword : keywords) {
            if (text.contains(QLatin1String(keyword)))
                return category;
        }
    }
    return std::nullopt;
}

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

} // namespace

bool PlaceCategorizer::isAddressLikeType(const QString &type)
{
    return tables().addressLikeTypes.contains(type);
}

std::optional<LocationCategory> PlaceCategorizer::categoryForPlaceType(const QString &type)
{
    const auto &placeTypes = tables().placeTypes;
    const auto it = placeTypes.constFind(type);
    if (it == placeTypes.constEnd())
        return std::nullopt;
    return *it;
}

int PlaceCategorizer::priorityForPlaceType(const QString &type)
{
    // Gives 100 for top types, 50 for other known types and 0 for unknown ones; categorize never
    // uses the 0, since it skips types without a category.
    if (!tables().placeTypes.contains(type))
        return 0;
    return tables().topPriorityTypes.contains(type) ? 100 : 50;
}

int PlaceCategorizer::placeTypeCount()
{
    // Counts distinct type keys, since inserting a repeated key replaces rather than adds.
    return int(tables().placeTypes.size());
}

LocationCategory PlaceCategorizer::inferCategoryFromName(const QString &name) const
{
    // A name matching no keyword gives other; the hotel group comes first, so "Hotel Cafe" is a
    // hotel.
    const auto hit =
        firstKeywordHit(name.toLower(), {
                                            {{"motel", "hotel", "inn", "resort", "lodging"}, LocationCategory::hotel},
                                            {{"cafe", "coffee", "bakery"}, LocationCategory::cafe},
                                            {{"library"}, LocationCategory::library},
                                            {{"school", "university", "college"}, LocationCategory::school},
                                            {{"airbnb", "guesthouse", "bed and breakfast"}, LocationCategory::other},
                                            {{"cowork", "workspace", "shared office"}, LocationCategory::cowork},
                                            {{"office", "business"}, LocationCategory::office},
                                        });
    return hit.value_or(LocationCategory::other);
}

CategorizedPlace PlaceCategorizer::categorize(const PlaceResult &place, double dwellConfidence,
                                              double accuracyMeters) const
{
    TAMLO_DEBUG(QStringLiteral("Categorizing place \"%1\" with types [%2]")
                    .arg(place.name, place.types.join(QStringLiteral(", "))));

    QStringList poiTypes;
    bool hasAddressType = false;
    // Address-like types are not discarded: they only lower the confidence later through
    // addressFactor.
    for (const QString &type : place.types) {
        if (isAddressLikeType(type))
            hasAddressType = true;
        else
            poiTypes.append(type);
    }
    TAMLO_DEBUG(QStringLiteral("Point-of-interest types: [%1]").arg(poiTypes.join(QStringLiteral(", "))));

    // With only address types, or no types at all, the result is other at a fixed 0.1 with no
    // name, so an address is never reported as a named business.
    if (poiTypes.isEmpty()) {
        TAMLO_DEBUG(QStringLiteral("Only address types; the place is not a place of business"));
        return CategorizedPlace{
            .category = LocationCategory::other,
            .confidence = 0.1,
            .placeId = place.placeId,
            .name = std::nullopt,
            .types = place.types,
            .distanceMeters = place.distanceMeters,
        };
    }

    // The first type of the highest priority wins; equal priorities keep the earlier one.
    std::optional<std::pair<LocationCategory, int>> match;
    for (const QString &type : poiTypes) {
        const auto category = categoryForPlaceType(type);
        if (!category)
            continue;
        const int priority = priorityForPlaceType(type);
        // Strictly greater keeps the first type at the best priority: ["bakery","hotel"] gives
        // hotel at 100, ["bakery","juice_bar"] gives bakery.
        if (!match || priority > match->second)
            match = std::pair{*category, priority};
    }
    if (match) {
        TAMLO_DEBUG(QStringLiteral("Best type match: %1 (priority %2)").arg(rawValue(match->first)).arg(match->second));
    }

    LocationCategory category;
    // A best match of other, or no known type, falls back to the name: types ["restaurant"] with
    // the name "Blue Bottle Coffee" end as cafe.
    if (match && match->first != LocationCategory::other) {
        category = match->first;
    } else {
        category = inferCategoryFromName(place.name);
        TAMLO_DEBUG(QStringLiteral("Category from the name: %1").arg(rawValue(category)));
    }

    // other scores 0.2; a category with a type match scores 0.5 + priority/200 capped at 0.9, so
    // 0.75 for priority 50 as in the restaurant named for coffee; a category from the name alone
    // scores 0.6.
    double typeScore;
    if (category == LocationCategory::other)
        typeScore = 0.2;
    else if (match)
        typeScore = std::min(0.9, 0.5 + double(match->second) / 200.0);
    else
        typeScore = 0.6;

    const double addressFactor = hasAddressType ? 0.8 : 1.0;
    // Distance adds up to 0.25, reaching 0 at 100 m, and 0.075 when unknown; accuracy adds up to
    // 0.15, reaching 0 at 50 m; dwellConfidence is used unclamped.
    const double distanceTerm = place.distanceMeters ? 0.25 * clamp01(1.0 - *place.distanceMeters / 100.0) : 0.075;
    const double accuracyTerm = 0.15 * clamp01(1.0 - accuracyMeters / 50.0);
    // Types ["cafe","restaurant","street_address"] at 20 m, 10 m accuracy and dwell 0.5 give 0.405
    // + 0.12 + 0.2 + 0.075 = 0.8, times 0.8 for the address type: 0.64.
    const double confidence =
        addressFactor * std::min(1.0, 0.45 * typeScore + accuracyTerm + distanceTerm + 0.15 * dwellConfidence);

    return CategorizedPlace{
        .category = category,
        .confidence = confidence,
        .placeId = place.placeId,
        .name = place.name,
        .types = place.types,
        .distanceMeters = place.distanceMeters,
    };
}

CategorizedPlace PlaceCategorizer::categorizePlacemark(const Placemark &placemark, double accuracyMeters) const
{
    // Without areas of interest, or with none matching a keyword, the category is other.
    std::optional<LocationCategory> hit;
    if (placemark.areasOfInterest && !placemark.areasOfInterest->isEmpty()) {
        const QString text = placemark.areasOfInterest->join(QLatin1Char(' ')).toLower();
        // Areas are joined with spaces and lowercased so a keyword can match inside any of them;
        // "office" and "work" map to cowork here, unlike in inferCategoryFromName.
        hit = firstKeywordHit(text, {
                                        {{"cafe", "coffee"}, LocationCategory::cafe},
                                        {{"hotel", "motel", "lodging"}, LocationCategory::hotel},
                                        {{"office", "work"}, LocationCategory::cowork},
                                        {{"library"}, LocationCategory::library},
                                        {{"school", "university", "college"}, LocationCategory::school},
                                        {{"airbnb", "vacation", "guesthouse"}, LocationCategory::other},
                                    });
    }
    // A keyword hit at 15 m accuracy gives 0.35 + 0.3 * 0.5 = 0.5; no hit at 30 m or worse stays
    // at 0.14.
    const double base = hit ? 0.35 : 0.14;
    return CategorizedPlace{
        .category = hit.value_or(LocationCategory::other),
        .confidence = std::min(1.0, base + 0.3 * std::max(0.0, 1.0 - accuracyMeters / 30.0)),
        .placeId = std::nullopt,
        .name = placemark.name,
        .types = {},
        .distanceMeters = std::nullopt,
    };
}

} // namespace tamlo
