/*
 * Checks the AppCategory contract that other code relies on. allAppCategories must list ten cases
 * in declaration order. Each case's display-name raw value must round-trip through
 * appCategoryFromRawValue and through toJson and appCategoryFromJson, and decoding must reject any
 * other spelling. Each category maps to a fixed, opaque palette colour, and the type works as a
 * QSet key.
 */
#include "tracking/AppCategory.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tamlo;

namespace {

// Pairs a category with its expected display name; kNames must list these in the same order that
// allAppCategories returns.
struct NamedCategory
{
    AppCategory category;
    const char *rawValue;
};

// Reordering these rows, or adding a category without a row, fails the first test on size or on
// position.
const NamedCategory kNames[] = {
    {AppCategory::writing, "Writing"},
    {AppCategory::coding, "Coding"},
    {AppCategory::contentCreation, "Content Creation"},
    {AppCategory::research, "Research"},
    {AppCategory::ai, "AI"},
    {AppCategory::tamlo, "Tamlo"},
    {AppCategory::communication, "Communication"},
    {AppCategory::admin, "Admin"},
    {AppCategory::other, "Other"},
    {AppCategory::leisure, "Leisure"},
};

} // namespace

TEST(AppCategory, AllCasesInDeclarationOrderWithDisplayNames)
{
    const auto &all = allAppCategories();
    // ASSERT stops the test on a size mismatch, because the loop indexes kNames by positions in
    // all and would otherwise read past its end.
    ASSERT_EQ(all.size(), std::size(kNames));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], kNames[i].category);
        EXPECT_EQ(rawValue(all[i]), QString::fromLatin1(kNames[i].rawValue));
        // Both round trips must return the same case, so raw values stay unique across categories.
        EXPECT_EQ(appCategoryFromRawValue(rawValue(all[i])), all[i]);
        EXPECT_EQ(appCategoryFromJson(toJson(all[i])), all[i]);
    }
}

TEST(AppCategory, DecodingAcceptsOnlyTheExactDisplayNames)
{
    // Changed case, the enumerator's own spelling, padding spaces and empty text all fail, so
    // decoding takes the exact display name only.
    for (const char *text :
         {"content creation", "CONTENT CREATION", "contentCreation", "ai", "Ai", " Writing", "Writing ", "", "Unknown"})
        EXPECT_FALSE(appCategoryFromRawValue(QString::fromLatin1(text))) << text;

    // Declaration order makes 4 the index of ai, so this rejects decoding a category from its
    // position as well as from a non-string JSON value.
    EXPECT_FALSE(appCategoryFromJson(QJsonValue(4)));
    EXPECT_FALSE(appCategoryFromJson(QJsonValue()));
}

TEST(AppCategory, ColoursFollowThePalette)
{
    // Writing and tamlo share accent, and admin and other share textSecondary, so colour alone
    // cannot tell those pairs apart.
    EXPECT_EQ(color(AppCategory::writing), PaletteColor::accent());
    EXPECT_EQ(color(AppCategory::tamlo), PaletteColor::accent());
    EXPECT_EQ(color(AppCategory::coding), PaletteColor::blue());
    EXPECT_EQ(color(AppCategory::contentCreation), PaletteColor::teal());
    EXPECT_EQ(color(AppCategory::research), Color::fromHsb(300, 0.7, 0.65));
    EXPECT_EQ(color(AppCategory::ai), Color::fromHsb(270, 0.8, 0.7));
    EXPECT_EQ(color(AppCategory::communication), Color::fromHsb(280, 0.7, 0.65));
    EXPECT_EQ(color(AppCategory::admin), PaletteColor::textSecondary());
    EXPECT_EQ(color(AppCategory::other), PaletteColor::textSecondary());
    EXPECT_EQ(color(AppCategory::leisure), PaletteColor::negative());
    // Every category colour must be fully opaque.
    for (const AppCategory category : allAppCategories())
        EXPECT_EQ(color(category).alpha, 1.0);
}

TEST(AppCategory, UsableAsHashKey)
{
    QSet<AppCategory> set;
    for (const AppCategory category : allAppCategories())
        set.insert(category);
    // Ten inserts give ten distinct hash keys.
    EXPECT_EQ(set.size(), 10);
}
