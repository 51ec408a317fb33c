#include "tracking/AppTracker.h"

#include <QLatin1StringView>

#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace tamlo {

namespace {

constexpr AppCategory kTamlo = AppCategory::tamlo;
constexpr AppCategory kAi = AppCategory::ai;
constexpr AppCategory kWriting = AppCategory::writing;
constexpr AppCategory kCoding = AppCategory::coding;
constexpr AppCategory kCreation = AppCategory::contentCreation;
constexpr AppCategory kResearch = AppCategory::research;
constexpr AppCategory kCommunication = AppCategory::communication;
constexpr AppCategory kAdmin = AppCategory::admin;
constexpr AppCategory kLeisure = AppCategory::leisure;

// Applications whose category the name alone would get wrong or would not know.
constexpr std::pair<const char *, AppCategory> kBundleRows[] = {
    {"com.quellhaven.tamlo", kTamlo},
    {"com.quellhaven.Tamlo", kTamlo},

    {"com.openai.chatgpt", kAi},
    {"com.anthropic.claude", kAi},
    {"com.perplexity.perplexity", kAi},
    {"com.google.bard", kAi},

    {"com.apple.Pages", kWriting},
    {"com.apple.iWork.Pages", kWriting},
    {"com.apple.TextEdit", kWriting},
    {"com.apple.Notes", kWriting},
    {"com.ulyssesapp.mac", kWriting},
    {"com.bear.app", kWriting},
    {"com.ia.writer", kWriting},
    {"com.microsoft.Word", kWriting},
    {"com.google.Chrome.app.0", kWriting},
    {"com.notion.id", kWriting},

    {"com.apple.dt.Xcode", kCoding},
    {"com.microsoft.VSCode", kCoding},
    {"com.todesktop.230313mzl4w4u92", kCoding},
    {"com.jetbrains.intellij", kCoding},
    {"com.sublimetext.4", kCoding},
    {"com.sublimetext.3", kCoding},
    {"com.panic.Nova", kCoding},
    {"com.github.atom", kCoding},

    {"com.blackmagic-design.DaVinciResolve", kCreation},
    {"com.capcut.desktop", kCreation},
    {"com.apple.FinalCut", kCreation},
    {"com.apple.FinalCutPro", kCreation},
    {"com.adobe.PremierePro", kCreation},
    {"com.adobe.AfterEffects", kCreation},
    {"com.adobe.Photoshop", kCreation},
    {"com.adobe.Illustrator", kCreation},
    {"com.figma.Desktop", kCreation},
    {"com.bohemiancoding.sketch3", kCreation},
    {"com.adobe.InDesign", kCreation},
    {"com.adobe.Lightroom", kCreation},
    {"com.affinity.serif.Designer", kCreation},
    {"com.affinity.serif.Photo", kCreation},
    {"com.affinity.serif.Publisher", kCreation},

    {"com.obsidian.obsidian", kResearch},

    {"com.tinyspeck.slackmacgap", kCommunication},
    {"com.microsoft.teams", kCommunication},
    {"com.microsoft.Outlook", kCommunication},
    {"com.apple.mail", kCommunication},
    {"com.apple.MobileSMS", kCommunication},
    {"com.twitter.twitter-mac", kCommunication},
    {"com.facebook.archon", kCommunication},
    {"com.atebits.Tweetie2", kCommunication},
    {"com.discord.Discord", kCommunication},
    {"com.zoom.ZoomOpener", kCommunication},
    {"us.zoom.xos", kCommunication},

    // Browsers are admin here; while one is in front the engine uses the site's category.
    {"com.apple.finder", kAdmin},
    {"com.apple.systempreferences", kAdmin},
    {"com.apple.Safari", kAdmin},
    {"com.google.Chrome", kAdmin},

    {"com.netflix.Netflix", kLeisure},
    {"com.apple.TV", kLeisure},
    {"com.spotify.client", kLeisure},
    {"com.tidal.desktop", kLeisure},
    {"com.apple.Music", kLeisure},
    {"com.valvesoftware.steam", kLeisure},
    {"com.epicgames.EpicGamesLauncher", kLeisure},
    {"com.blizzard.BattleNet", kLeisure},
};

struct KeywordRule
{
    std::vector<QLatin1StringView> keywords;
    AppCategory category;
};

std::vector<QLatin1StringView> words(std::initializer_list<const char *> list)
{
    std::vector<QLatin1StringView> result;
    result.reserve(list.size());
    for (const char *word : list)
        result.emplace_back(word);
    return result;
}

// Tested in this order on the lower-cased name; the first keyword found decides.
// Between the AI names and the writing words sits the "ai" + "assistant"/"chat" rule.
const std::vector<KeywordRule> &aiNameRule()
{
    static const std::vector<KeywordRule> rule = {
        {words({"chatgpt", "claude", "perplexity", "bard", "copilot", "gemini"}), kAi},
    };
    return rule;
}

const std::vector<KeywordRule> &keywordRules()
{
    static const std::vector<KeywordRule> rules = {
        {words({"pages", "notes", "text", "writer", "word", "docs", "ulysses", "bear", "scrivener", "notion"}),
         kWriting},
        {words({"xcode", "cursor", "code", "editor", "sublime", "nova", "atom", "intellij", "pycharm", "webstorm",
                "phpstorm", "rubymine", "android studio"}),
         kCoding},
        {words({"davinci",  "capcut",    "final cut",  "premiere", "after effects", "photoshop", "illustrator",
                "indesign", "lightroom", "figma",      "sketch",   "affinity",      "blender",   "cinema 4d",
                "maya",     "logic",     "garageband", "ableton",  "pro tools",     "audition"}),
         kCreation},
        {words({"obsidian", "roam", "logseq"}), kResearch},
        {words({"slack", "teams", "mail", "message", "outlook", "twitter", "facebook", "instagram", "discord", "zoom",
                "whatsapp", "telegram"}),
         kCommunication},
        {words({"finder", "safari", "chrome", "system", "preferences", "settings"}), kAdmin},
        {words({"netflix", "youtube", "spotify", "tidal", "music", "tv", "steam", "epic games", "battlenet", "game",
                "twitch", "hulu", "disney", "prime video", "plex", "vlc", "quicktime"}),
         kLeisure},
    };
    return rules;
}

std::optional<AppCategory> firstMatch(const QString &lower, const std::vector<KeywordRule> &rules)
{
    for (const KeywordRule &rule : rules) {
        for (const QLatin1StringView keyword : rule.keywords) {
            if (lower.contains(keyword))
                return rule.category;
        }
    }
    return std::nullopt;
}

bool containsAny(const QString &text, std::initializer_list<const char *> list)
{
    for (const char *word : list) {
        if (text.contains(QLatin1StringView(word)))
            return true;
    }
    return false;
}

} // namespace

const QHash<QString, AppCategory> &AppTracker::bundleCategories()
{
    // Built once; a function-local static is initialised thread-safely.
    static const QHash<QString, AppCategory> table = [] {
        QHash<QString, AppCategory> hash;
        hash.reserve(qsizetype(std::size(kBundleRows)));
        for (const auto &[bundleId, category] : kBundleRows)
            hash.insert(QString::fromLatin1(bundleId), category);
        return hash;
    }();
    return table;
}

AppCategory AppTracker::categorize(const QString &name, const std::optional<QString> &bundleId)
{
    if (bundleId) {
        const auto &table = bundleCategories();
        const auto it = table.constFind(*bundleId);
        if (it != table.constEnd())
            return *it;
    }

    const QString lower = name.toLower();
    if (lower == QLatin1StringView("tamlo"))
        return AppCategory::tamlo;
    if (const auto category = firstMatch(lower, aiNameRule()))
        return *category;
    if (lower.contains(QLatin1StringView("ai")) && containsAny(lower, {"assistant", "chat"}))
        return AppCategory::ai;
    return firstMatch(lower, keywordRules()).value_or(AppCategory::other);
}

bool AppTracker::isContentConsumptionApp(const QString &bundleId, const QString &name)
{
    const QString id = bundleId.toLower();
    const QString app = name.toLower();
    return containsAny(app, {"youtube", "udemy", "coursera", "khan academy", "ted"}) ||
           containsAny(id, {"youtube", "udemy", "coursera"}) || containsAny(app, {"preview", "pdf"}) ||
           containsAny(app, {"kindle", "adobe reader", "acrobat"}) || containsAny(id, {"kindle", "adobe.acrobat"}) ||
           containsAny(app, {"vlc", "quicktime", "iina"}) || containsAny(id, {"vlc", "iina"}) ||
           containsAny(app, {"podcast", "overcast", "pocket casts"}) || containsAny(id, {"overcast", "pocketcasts"}) ||
           containsAny(app, {"keynote", "powerpoint", "presentation"}) || containsAny(id, {"keynote", "powerpoint"});
}

} // namespace tamlo
