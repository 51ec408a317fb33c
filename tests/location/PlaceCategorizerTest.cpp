/*
 * Tests how PlaceCategorizer turns a place search result, a bare name, or a reverse-geocoded
 * placemark into a location category and a confidence. Parameterised tables give each input and
 * the exact expected confidence; the comments beside them break that expectation into its summed
 * terms. Read together, the cases expect a type score times 0.45, plus terms for location
 * accuracy, distance and dwell confidence, capped at one before an address factor of 0.8 is
 * applied. Further tests pin the size and contents of the place-type tables.
 */
#include "location/PlaceCategorizer.h"
#include "CaseName.h"
#include "QtText.h"

#include <gtest/gtest.h>

using namespace tamlo;

using tamlo::test::s;

namespace {

// One categorize case: name is only the printed test name, placeName is the place's own name, and
// category and confidence are the expected outcome.
struct PlaceCase
{
    const char *name;
    QStringList types;
    const char *placeName;
    std::optional<double> distance;
    double dwellConfidence;
    double accuracy;
    LocationCategory category;
    double confidence;
    friend void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }
};

class CategorizeCases : public ::testing::TestWithParam<PlaceCase>
{};

} // namespace

TEST_P(CategorizeCases, JudgesTypesNameDistanceAndAccuracy)
{
    const PlaceCase &c = GetParam();
    const PlaceResult place{.placeId = s("place-1"),
                            .name = s(c.placeName),
                            .types = c.types,
                            .latitude = 47.1,
                            .longitude = 8.2,
                            .distanceMeters = c.distance};
    // The expectations read as 0.45 × type score (0.9 for a priority-100 type, 0.75 for priority
    // 50 or a name match, 0.6 for a name match with no known type, 0.2 for a type of "other"),
    // plus 0.06 at 30 m accuracy, plus a distance term (0.25 at 0 m, 0.2 at 20 m, 0.125 at 50 m,
    // 0.075 when unknown, 0 beyond 100 m), plus 0.15 × dwell confidence.
    const CategorizedPlace result = PlaceCategorizer().categorize(place, c.dwellConfidence, c.accuracy);
    EXPECT_EQ(result.category, c.category);
    EXPECT_NEAR(result.confidence, c.confidence, 1e-12);
    EXPECT_EQ(result.placeId, s("place-1"));
    EXPECT_EQ(result.name, s(c.placeName));
    // The result keeps every input type, address types included.
    EXPECT_EQ(result.types, c.types); // unfiltered
    EXPECT_EQ(result.distanceMeters, c.distance);
}

// The last argument names each instance after its name field, so failures show the case rather
// than an index.
INSTANTIATE_TEST_SUITE_P(
    PlaceCategorizer, CategorizeCases,
    ::testing::Values(
        // 0.45 × 0.75 + 0.06 + 0.075 + 0.075: the only type is of "other", the name decides.
        PlaceCase{"RestaurantNamedCoffee",
                  {s("restaurant")},
                  "Blue Bottle Coffee",
                  std::nullopt,
                  0.5,
                  30,
                  LocationCategory::cafe,
                  0.5475},
        // No known type: the name decides with type score 0.6; 150 m adds nothing.
        PlaceCase{"UnknownTypesNamedLibrary",
                  {s("point_of_interest"), s("establishment")},
                  "Central Library",
                  150,
                  0.5,
                  30,
                  LocationCategory::library,
                  0.405},
        // 0.405 + 0.06 + 0.2 + 0.12
        PlaceCase{"CafeAt20m", {s("cafe"), s("food")}, "Corner", 20, 0.8, 30, LocationCategory::cafe, 0.785},
        // An address type among them: × 0.8.
        PlaceCase{"CafeWithAddressType",
                  {s("cafe"), s("food"), s("street_address")},
                  "Corner",
                  20,
                  0.8,
                  30,
                  LocationCategory::cafe,
                  0.628},
        // Priority 100 beats 50 whatever the order.
        PlaceCase{"CafeBeatsRestaurant",
                  {s("restaurant"), s("cafe")},
                  "Corner",
                  std::nullopt,
                  0.5,
                  30,
                  LocationCategory::cafe,
                  0.45 * 0.9 + 0.06 + 0.075 + 0.075},
        // Equal priorities keep the earlier type.
        PlaceCase{"GymBeforeBakery",
                  {s("gym"), s("bakery")},
                  "Corner",
                  std::nullopt,
                  0.5,
                  30,
                  LocationCategory::other,
                  0.45 * 0.2 + 0.06 + 0.075 + 0.075},
        PlaceCase{"BakeryBeforeGym",
                  {s("bakery"), s("gym")},
                  "Corner",
                  std::nullopt,
                  0.5,
                  30,
                  LocationCategory::cafe,
                  0.5475},
        // The highest possible result at 30 m.
        PlaceCase{"BestAt30m", {s("cafe")}, "Corner", 0, 1, 30, LocationCategory::cafe, 0.865},
        // The dwell confidence is not clamped; only the sum is capped.
        PlaceCase{"SumCappedAtOne", {s("cafe")}, "Corner", 0, 3, 0, LocationCategory::cafe, 1.0},
        PlaceCase{
            "SumCappedBeforeAddressFactor", {s("cafe"), s("premise")}, "Corner", 0, 3, 0, LocationCategory::cafe, 0.8},
        // Beyond 100 m and beyond 50 m of accuracy nothing is added; the dwell term stays.
        PlaceCase{"FarAndVague", {s("library")}, "Corner", 250, 0.5, 80, LocationCategory::library, 0.45 * 0.9 + 0.075},
        PlaceCase{"OfficeTypeAtPriority50",
                  {s("lawyer")},
                  "Corner",
                  50,
                  0,
                  30,
                  LocationCategory::office,
                  0.45 * 0.75 + 0.06 + 0.125}),
    test::CaseName());

TEST(PlaceCategorizer, AddressOnlyPlacesAreOtherWithoutName)
{
    // Both an all-address type list and an empty list give "other" at 0.1, drop the name although
    // it contains "Coffee", and ignore the high dwell confidence and exact accuracy.
    for (const QStringList &types : {QStringList{s("street_address"), s("premise")}, QStringList{}}) {
        const PlaceResult place{
            .placeId = s("addr"), .name = s("Blue Bottle Coffee"), .types = types, .distanceMeters = 12};
        const CategorizedPlace result = PlaceCategorizer().categorize(place, 1, 0);
        EXPECT_EQ(result, (CategorizedPlace{.category = LocationCategory::other,
                                            .confidence = 0.1,
                                            .placeId = s("addr"),
                                            .name = std::nullopt,
                                            .types = types,
                                            .distanceMeters = 12}));
    }
}

namespace {

struct NameCase
{
    const char *name;
    LocationCategory category;
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
};

class NameCases : public ::testing::TestWithParam<NameCase>
{};

} // namespace

TEST_P(NameCases, InfersTheCategoryFromSubstrings)
{
    EXPECT_EQ(PlaceCategorizer().inferCategoryFromName(s(GetParam().name)), GetParam().category) << GetParam().name;
}

// Groups are searched in a fixed order, so a name matching two groups takes the earlier one: "The
// Coffee Cowork" is a cafe and "Hotel Library" a hotel, while "Dinner Club" matches the hotel
// group only through the substring "inn".
INSTANTIATE_TEST_SUITE_P(PlaceCategorizer, NameCases,
                         ::testing::Values(NameCase{"Dinner Club", LocationCategory::hotel},   // contains "inn"
                                           NameCase{"Hotel Library", LocationCategory::hotel}, // the first group wins
                                           NameCase{"Sunny Bed and Breakfast", LocationCategory::other},
                                           NameCase{"Shared Office Loft", LocationCategory::cowork},
                                           NameCase{"Acme Business Park", LocationCategory::office},
                                           NameCase{"CENTRAL LIBRARY", LocationCategory::library},
                                           NameCase{"Springfield University", LocationCategory::school},
                                           NameCase{"The Coffee Cowork", LocationCategory::cafe},
                                           NameCase{"Airbnb Loft Office", LocationCategory::other},
                                           NameCase{"Café Central", LocationCategory::other}, // no accent folding
                                           NameCase{"Home", LocationCategory::other},         // never home
                                           NameCase{"", LocationCategory::other}));

namespace {

// One placemark case: the areas of interest to judge, the location accuracy, and the expected
// category and confidence.
struct PlacemarkCase
{
    const char *name;
    std::optional<QStringList> areas;
    double accuracy;
    LocationCategory category;
    double confidence;
    friend void PrintTo(const PlacemarkCase &c, std::ostream *os) { *os << c.name; }
};

class PlacemarkCases : public ::testing::TestWithParam<PlacemarkCase>
{};

} // namespace

TEST_P(PlacemarkCases, JudgesTheAreasOfInterest)
{
    const PlacemarkCase &c = GetParam();
    Placemark placemark;
    placemark.areasOfInterest = c.areas;
    placemark.name = s("Blue Bottle Coffee Library"); // copied, never searched
    // Only the areas of interest are searched; the name is copied through, and no place id, types
    // or distance are set.
    const CategorizedPlace result = PlaceCategorizer().categorizePlacemark(placemark, c.accuracy);
    EXPECT_EQ(result.category, c.category);
    EXPECT_NEAR(result.confidence, c.confidence, 1e-12);
    EXPECT_EQ(result.name, s("Blue Bottle Coffee Library"));
    EXPECT_FALSE(result.placeId);
    EXPECT_TRUE(result.types.isEmpty());
    EXPECT_FALSE(result.distanceMeters);
}

// A matched area gives 0.35 at 30 m and an unmatched one 0.14, even when the match maps to
// "other", as for "Beach Vacation Homes"; accuracy 0 adds 0.3 and 15 m adds half of it, so 0.35 +
// 0.15 = 0.5.
INSTANTIATE_TEST_SUITE_P(
    PlaceCategorizer, PlacemarkCases,
    ::testing::Values(
        PlacemarkCase{"NetworkPlaza", QStringList{s("Network Plaza")}, 30, LocationCategory::cowork, 0.35},
        PlacemarkCase{"GoldenGatePark", QStringList{s("Golden Gate Park")}, 30, LocationCategory::other, 0.14},
        PlacemarkCase{"BeachVacationHomes", QStringList{s("Beach Vacation Homes")}, 30, LocationCategory::other, 0.35},
        PlacemarkCase{"NoAreas", std::nullopt, 30, LocationCategory::other, 0.14},
        PlacemarkCase{"EmptyAreas", QStringList{}, 30, LocationCategory::other, 0.14},
        // The areas are joined: a later area can decide.
        PlacemarkCase{"SecondAreaDecides", QStringList{s("Old Town"), s("City Library")}, 30, LocationCategory::library,
                      0.35},
        PlacemarkCase{"CafeGroupFirst", QStringList{s("Hotel Coffee Bar")}, 30, LocationCategory::cafe, 0.35},
        // Exact accuracy adds 0.3.
        PlacemarkCase{"NetworkPlazaExact", QStringList{s("Network Plaza")}, 0, LocationCategory::cowork, 0.65},
        PlacemarkCase{"GoldenGateParkExact", QStringList{s("Golden Gate Park")}, 0, LocationCategory::other, 0.44},
        PlacemarkCase{"BeachVacationHomesExact", QStringList{s("Beach Vacation Homes")}, 0, LocationCategory::other,
                      0.65},
        PlacemarkCase{"NoAreasExact", std::nullopt, 0, LocationCategory::other, 0.44},
        PlacemarkCase{"HalfAccuracy", QStringList{s("Campus School")}, 15, LocationCategory::school, 0.5}),
    test::CaseName());

TEST(PlaceCategorizer, PlacemarkWithoutNameHasNoName)
{
    const CategorizedPlace result = PlaceCategorizer().categorizePlacemark(Placemark{}, 30);
    // An empty placemark is "other" at 0.14 with every optional field left unset.
    EXPECT_EQ(result, (CategorizedPlace{.category = LocationCategory::other, .confidence = 0.14}));
}

TEST(PlaceCategorizer, Tables)
{
    // The address-like types below are recognised as addresses yet map to no category, so they can
    // only lower a place's confidence.
    EXPECT_EQ(PlaceCategorizer::placeTypeCount(), 114);
    int addressTypes = 0;
    for (const char *type : {"street_address", "premise", "geocode", "route", "locality", "sublocality", "political",
                             "postal_code", "country", "administrative_area_level_1", "administrative_area_level_2",
                             "administrative_area_level_3", "neighborhood", "intersection", "street_number"}) {
        addressTypes += PlaceCategorizer::isAddressLikeType(s(type)) ? 1 : 0;
        EXPECT_FALSE(PlaceCategorizer::categoryForPlaceType(s(type))) << type;
    }
    EXPECT_EQ(addressTypes, 15);

    struct TypeCase
    {
        const char *type;
        std::optional<LocationCategory> category;
        int priority;
    };
    // Each category has types at priority 100 and 50; lookups match the exact spelling, and
    // unknown types give no category and priority 0.
    for (const TypeCase &c : std::initializer_list<TypeCase>{
             {"coffee_shop", LocationCategory::cafe, 100},
             {"juice_bar", LocationCategory::cafe, 50},
             {"lodging", LocationCategory::hotel, 100},
             {"rv_park", LocationCategory::hotel, 50},
             {"coworking_space", LocationCategory::cowork, 100},
             {"business_center", LocationCategory::cowork, 50},
             {"office", LocationCategory::office, 100},
             {"advertising_agency", LocationCategory::office, 50},
             {"public_library", LocationCategory::library, 100},
             {"university_library", LocationCategory::library, 50},
             {"college", LocationCategory::school, 100},
             {"daycare", LocationCategory::school, 50},
             {"place_of_worship", LocationCategory::other, 50},
             {"vacation_rental", LocationCategory::other, 50},
             {"Cafe", std::nullopt, 0}, // spelled exactly
             {"establishment", std::nullopt, 0},
         }) {
        EXPECT_EQ(PlaceCategorizer::categoryForPlaceType(s(c.type)), c.category) << c.type;
        EXPECT_EQ(PlaceCategorizer::priorityForPlaceType(s(c.type)), c.priority) << c.type;
    }
}
