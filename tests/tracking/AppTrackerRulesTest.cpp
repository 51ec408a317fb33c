/*
 * Pins the static classification rules of AppTracker with tables of cases. categorize takes a name
 * and an optional identifier. The cases fix its order of rules: the exact bundle table, then a
 * whole, case-insensitive own-name match, then AI names, then the keyword groups, with other as
 * the fallback. bundleCategories is checked row by row against categorize. isContentConsumptionApp
 * is tested on its own, with an identifier first and a name second.
 */
#include "tracking/AppTracker.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tamlo;

namespace {

// One categorize case; a null bundleId makes the call receive std::nullopt, not an empty string.
struct CategorizeCase
{
    const char *name;
    const char *bundleId; // nullptr: no bundle identifier
    AppCategory expected;
};

// Only nullptr becomes nullopt; any other pointer, even to "", yields a present identifier.
std::optional<QString> bundle(const char *id)
{
    return id ? std::optional<QString>(QString::fromLatin1(id)) : std::nullopt;
}

} // namespace

TEST(AppTrackerCategorize, RulesTable)
{
    // A lower-case variant of a listed identifier, paired with the name "Web", falls to other, so
    // the identifier lookup is case-sensitive and "Web" carries no keyword. An identifier with an
    // extra suffix also misses the table and leaves the name to decide.
    const CategorizeCase cases[] = {
        // The bundle table decides before any keyword, and only on the exact identifier.
        {"Safari", "com.apple.Safari", AppCategory::admin},
        {"Web", "com.apple.Safari", AppCategory::admin},
        {"Web", "com.apple.safari", AppCategory::other},
        {"Chrome Notes", "com.google.Chrome", AppCategory::admin},
        {"Google Chrome", "com.google.Chrome.app.0", AppCategory::writing},
        {"Cursor", "com.todesktop.230313mzl4w4u92", AppCategory::coding},
        {"Anything", "com.quellhaven.Tamlo", AppCategory::tamlo},
        {"Netflix", "com.unknown.player", AppCategory::leisure},
        // A name is never looked up in the bundle table.
        {"com.todesktop.230313mzl4w4u92", nullptr, AppCategory::other},

        // The product's own name, whole and in any case; longer names go to the keywords.
        {"Tamlo", nullptr, AppCategory::tamlo},
        {"TAMLO", nullptr, AppCategory::tamlo},
        {"tamlo", nullptr, AppCategory::tamlo},
        {"Tamlo Helper", nullptr, AppCategory::other},
        {"Tamlo Notes", nullptr, AppCategory::writing},

        // AI names, then "ai" together with "assistant" or "chat".
        {"Claude", nullptr, AppCategory::ai},
        {"ChatGPT", nullptr, AppCategory::ai},
        {"Gemini Notes", nullptr, AppCategory::ai},
        {"GitHub Copilot", nullptr, AppCategory::ai},
        {"AI Chat", nullptr, AppCategory::ai},
        {"Mail Assistant", nullptr, AppCategory::ai},
        {"Mail", nullptr, AppCategory::communication},
        {"Chat", nullptr, AppCategory::other},

        // Writing before coding: substrings catch more than whole words.
        {"Passwords", nullptr, AppCategory::writing},
        {"TextEdit", nullptr, AppCategory::writing},
        {"Code Notes", nullptr, AppCategory::writing},
        {"Bear", nullptr, AppCategory::writing},
        {"Visual Studio Code", nullptr, AppCategory::coding},
        {"Xcode", nullptr, AppCategory::coding},
        {"Android Studio", nullptr, AppCategory::coding},
        {"PyCharm", nullptr, AppCategory::coding},

        {"Logic Pro", nullptr, AppCategory::contentCreation},
        {"Final Cut Pro", nullptr, AppCategory::contentCreation},
        {"Blender", nullptr, AppCategory::contentCreation},
        {"Obsidian", nullptr, AppCategory::research},
        {"Logseq", nullptr, AppCategory::research},
        {"Microsoft Teams", nullptr, AppCategory::communication},
        {"Messages", nullptr, AppCategory::communication},
        {"WhatsApp", nullptr, AppCategory::communication},
        {"System Settings", nullptr, AppCategory::admin},
        {"Finder", nullptr, AppCategory::admin},
        {"Safari", nullptr, AppCategory::admin},
        {"Apple TV", nullptr, AppCategory::leisure},
        {"Spotify", nullptr, AppCategory::leisure},
        {"Epic Games Launcher", nullptr, AppCategory::leisure},
        {"VLC", nullptr, AppCategory::leisure},

        {"Terminal", nullptr, AppCategory::other},
        {"Calculator", nullptr, AppCategory::other},
        {"", nullptr, AppCategory::other},
    };
    for (const auto &c : cases) {
        // The name goes through fromUtf8, and the failure message prints both inputs so a failing
        // row can be found in the table.
        EXPECT_EQ(AppTracker::categorize(QString::fromUtf8(c.name), bundle(c.bundleId)), c.expected)
            << c.name << " / " << (c.bundleId ? c.bundleId : "(none)");
    }
}

TEST(AppTrackerCategorize, BundleTableHasSixtyThreeDistinctRowsAndNoOther)
{
    const auto &table = AppTracker::bundleCategories();
    // Sixty-three rows; a row mapping to other would give the same result as having no row, which
    // is why none is allowed.
    EXPECT_EQ(table.size(), 63);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        EXPECT_NE(it.value(), AppCategory::other) << it.key().toStdString();
        // The name "x" carries no keyword, so the expected category can only come from the row
        // itself, and no earlier rule may override a listed identifier.
        EXPECT_EQ(AppTracker::categorize(QStringLiteral("x"), it.key()), it.value()) << it.key().toStdString();
    }
}

TEST(AppTrackerContentConsumption, RulesTable)
{
    // One isContentConsumptionApp case; an empty bundleId forces the decision onto the name.
    struct Case
    {
        const char *bundleId;
        const char *name;
        bool expected;
    };
    // Generic names such as "Player" or "Slides" pass only through their identifier, while known
    // coding, browsing and music identifiers stay false, and an empty identifier with an empty
    // name is false.
    const Case cases[] = {
        {"com.apple.Preview", "Preview", true},
        {"", "Connected", true}, // "ted" matches anywhere in the name
        {"", "Untitled", false}, // ... and "untitled" does not contain it
        {"", "Khan Academy", true},
        {"com.google.YouTube", "Player", true},
        {"com.udemy.app", "Player", true},
        {"", "PDF Expert", true},
        {"com.amazon.Kindle", "Books", true},
        {"com.adobe.Acrobat.Pro", "Reader", true},
        {"", "Adobe Reader", true},
        {"org.videolan.vlc", "Player", true},
        {"com.colliderli.iina", "Player", true},
        {"", "QuickTime Player", true},
        {"fm.overcast", "Listen", true},
        {"", "Podcasts", true},
        {"au.com.shiftyjelly.pocketcasts", "Listen", true},
        {"com.apple.iWork.Keynote", "Slides", true},
        {"com.microsoft.Powerpoint", "Slides", true},
        {"", "Presentation Viewer", true},
        {"com.apple.dt.Xcode", "Xcode", false},
        {"com.apple.Safari", "Safari", false},
        {"com.spotify.client", "Spotify", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        // The argument order here is identifier first, then name, the reverse of categorize.
        EXPECT_EQ(AppTracker::isContentConsumptionApp(QString::fromLatin1(c.bundleId), QString::fromLatin1(c.name)),
                  c.expected)
            << c.bundleId << " / " << c.name;
    }
}
