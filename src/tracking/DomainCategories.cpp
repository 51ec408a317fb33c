#include "tracking/DomainCategories.h"

#include "tracking/AppTracker.h"
#include "tracking/CategoryTables.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace tamlo {

namespace {

using Row = std::pair<const char *, AppCategory>;

using namespace category_tables;

// Full host names that need a category of their own, mostly services of large
// providers whose main domain means something else (google.com is a search portal,
// docs.google.com is writing).
constexpr Row kExactRows[] = {
    {"mail.google.com", kCommunication},
    {"meet.google.com", kCommunication},
    {"chat.google.com", kCommunication},
    {"messages.google.com", kCommunication},
    {"outlook.live.com", kCommunication},
    {"outlook.office.com", kCommunication},
    {"outlook.office365.com", kCommunication},
    {"teams.microsoft.com", kCommunication},
    {"teams.live.com", kCommunication},

    {"calendar.google.com", kAdmin},
    {"drive.google.com", kAdmin},
    {"sheets.google.com", kAdmin},
    {"slides.google.com", kAdmin},
    {"issuetracker.google.com", kAdmin},
    {"sites.google.com", kAdmin},

    {"gemini.google.com", kAi},
    {"aistudio.google.com", kAi},
    {"notebooklm.google.com", kAi},
    {"copilot.microsoft.com", kAi},

    {"colab.research.google.com", kCoding},
    {"console.cloud.google.com", kCoding},
    {"console.aws.amazon.com", kCoding},
    {"portal.azure.com", kCoding},

    {"scholar.google.com", kResearch},
    {"en.wikipedia.org", kResearch},
    {"pubmed.ncbi.nlm.nih.gov", kResearch},

    {"music.youtube.com", kLeisure},
    {"store.steampowered.com", kLeisure},

    {"docs.google.com", kWriting},
};

// Registrable domains (and a few three-label hosts whose parent is not listed, so
// that the parent walk cannot shadow them).
constexpr Row kBaseRows[] = {
    // Code hosting, questions and answers, package registries.
    {"github.com", kCoding},
    {"gitlab.com", kCoding},
    {"bitbucket.org", kCoding},
    {"stackoverflow.com", kCoding},
    {"stackexchange.com", kCoding},
    {"npmjs.com", kCoding},
    {"pypi.org", kCoding},
    {"crates.io", kCoding},
    {"rubygems.org", kCoding},
    {"docker.com", kCoding},
    {"pkg.go.dev", kCoding},
    // Developer documentation.
    {"developer.mozilla.org", kCoding},
    {"developer.android.com", kCoding},
    {"docs.python.org", kCoding},
    {"doc.rust-lang.org", kCoding},
    {"docs.djangoproject.com", kCoding},
    {"devdocs.io", kCoding},
    // Hosting, deployment, backend and cloud providers.
    {"vercel.com", kCoding},
    {"netlify.com", kCoding},
    {"heroku.com", kCoding},
    {"render.com", kCoding},
    {"fly.io", kCoding},
    {"supabase.com", kCoding},
    {"aws.amazon.com", kCoding},
    {"cloudflare.com", kCoding},
    {"digitalocean.com", kCoding},
    // Online editors, sandboxes and coding practice.
    {"codepen.io", kCoding},
    {"codesandbox.io", kCoding},
    {"replit.com", kCoding},
    {"jsfiddle.net", kCoding},
    {"stackblitz.com", kCoding},
    {"leetcode.com", kCoding},
    {"hackerrank.com", kCoding},
    {"codewars.com", kCoding},
    {"exercism.org", kCoding},

    {"slack.com", kCommunication},
    {"discord.com", kCommunication},
    {"zoom.us", kCommunication},
    {"whereby.com", kCommunication},
    {"twitter.com", kCommunication},
    {"x.com", kCommunication},
    {"facebook.com", kCommunication},
    {"instagram.com", kCommunication},
    {"linkedin.com", kCommunication},
    {"reddit.com", kCommunication},
    {"whatsapp.com", kCommunication},
    {"telegram.org", kCommunication},
    {"messenger.com", kCommunication},
    {"proton.me", kCommunication},
    {"fastmail.com", kCommunication},
    {"mastodon.social", kCommunication},
    {"bsky.app", kCommunication},

    {"youtube.com", kLeisure},
    {"netflix.com", kLeisure},
    {"hulu.com", kLeisure},
    {"disneyplus.com", kLeisure},
    {"primevideo.com", kLeisure},
    {"spotify.com", kLeisure},
    {"soundcloud.com", kLeisure},
    {"twitch.tv", kLeisure},
    {"tiktok.com", kLeisure},
    {"steampowered.com", kLeisure},
    {"epicgames.com", kLeisure},
    {"ign.com", kLeisure},
    {"polygon.com", kLeisure},
    {"9gag.com", kLeisure},
    {"imgur.com", kLeisure},
    {"pinterest.com", kLeisure},
    {"tmz.com", kLeisure},

    {"google.com", kAdmin},
    {"todoist.com", kAdmin},
    {"asana.com", kAdmin},
    {"trello.com", kAdmin},
    {"monday.com", kAdmin},
    {"clickup.com", kAdmin},
    {"basecamp.com", kAdmin},
    {"linear.app", kAdmin},
    {"airtable.com", kAdmin},
    {"1password.com", kAdmin},
    {"bitwarden.com", kAdmin},
    {"lastpass.com", kAdmin},
    {"dropbox.com", kAdmin},
    {"box.com", kAdmin},
    {"apple.com", kAdmin},
    {"microsoft.com", kAdmin},

    {"chatgpt.com", kAi},
    {"openai.com", kAi},
    {"claude.ai", kAi},
    {"anthropic.com", kAi},
    {"perplexity.ai", kAi},
    {"poe.com", kAi},
    {"huggingface.co", kAi},
    {"replicate.com", kAi},
    {"together.ai", kAi},
    {"groq.com", kAi},
    {"mistral.ai", kAi},
    {"deepmind.com", kAi},
    {"midjourney.com", kAi},

    {"arxiv.org", kResearch},
    {"biorxiv.org", kResearch},
    {"wikipedia.org", kResearch},
    {"semanticscholar.org", kResearch},
    {"jstor.org", kResearch},
    {"nature.com", kResearch},
    {"springer.com", kResearch},
    {"researchgate.net", kResearch},
    {"wolframalpha.com", kResearch},
    {"coursera.org", kResearch},
    {"edx.org", kResearch},
    {"news.ycombinator.com", kResearch},

    {"notion.so", kWriting},
    {"evernote.com", kWriting},
    {"medium.com", kWriting},
    {"substack.com", kWriting},
    {"wordpress.com", kWriting},
    {"ghost.org", kWriting},
    {"overleaf.com", kWriting},
    {"grammarly.com", kWriting},
    {"hemingwayapp.com", kWriting},
    {"typefully.com", kWriting},
    {"coda.io", kWriting},

    {"figma.com", kCreation},
    {"canva.com", kCreation},
    {"framer.com", kCreation},
    {"dribbble.com", kCreation},
    {"behance.net", kCreation},
    {"unsplash.com", kCreation},
    {"pexels.com", kCreation},
    {"coolors.co", kCreation},
    {"photopea.com", kCreation},
    {"miro.com", kCreation},
    {"lottiefiles.com", kCreation},

    // Shops and marketplaces. amazon.com stays unlisted (it falls to other anyway)
    // so that the cloud rows beneath it are not shadowed by the parent walk.
    {"ebay.com", kOther},
    {"etsy.com", kOther},
    {"aliexpress.com", kOther},
    {"walmart.com", kOther},
    {"temu.com", kOther},
    {"craigslist.org", kOther},
};

// The array size is a template parameter, so the table reserves exactly one slot per row. A
// repeated host would keep its last row.
template <std::size_t N> QHash<QString, AppCategory> buildTable(const Row (&rows)[N])
{
    QHash<QString, AppCategory> table;
    table.reserve(qsizetype(N));
    for (const auto &[domain, category] : rows)
        table.insert(QString::fromLatin1(domain), category);
    return table;
}

} // namespace

const QHash<QString, AppCategory> &exactDomainCategories()
{
    // Built on first call and kept for the life of the program.
    static const QHash<QString, AppCategory> table = buildTable(kExactRows);
    return table;
}

const QHash<QString, AppCategory> &baseDomainCategories()
{
    static const QHash<QString, AppCategory> table = buildTable(kBaseRows);
    return table;
}

const QStringList &bundleIdPrefixes()
{
    // First labels that mark a reverse-DNS bundle identifier rather than a host. For example,
    // "com.apple.Safari" begins with "com", so it is not taken for a domain.
    static const QStringList prefixes = {
        QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("net"), QStringLiteral("io"),
        QStringLiteral("app"), QStringLiteral("dev"), QStringLiteral("co"),
    };
    return prefixes;
}

QString normalizeDomain(const QString &text)
{
    QString name = text.toLower().trimmed();
    // The scheme must go before the path is cut. Cutting at the first slash first would leave
    // "https:", and the colon cut would then give "https".
    if (const auto scheme = name.indexOf(QLatin1StringView("://")); scheme >= 0)
        name = name.mid(scheme + 3);
    if (const auto slash = name.indexOf(QLatin1Char('/')); slash >= 0)
        name.truncate(slash);
    // The port is cut after the path, so "localhost:8080/x" gives "localhost".
    if (const auto colon = name.indexOf(QLatin1Char(':')); colon >= 0)
        name.truncate(colon);
    if (name.startsWith(QLatin1StringView("www.")))
        name.remove(0, 4);
    return name;
}

std::optional<AppCategory> subdomainCategoryHint(const QString &normalizedName)
{
    const auto startsWithAny = [&](std::initializer_list<const char *> prefixes) {
        for (const char *prefix : prefixes) {
            if (normalizedName.startsWith(QLatin1StringView(prefix)))
                return true;
        }
        return false;
    };
    // The first matching prefix group wins. The hint is used only when no table row matched, so
    // "docs.python.org" stays coding through its base row.
    if (startsWithAny({"docs.", "wiki.", "help."}))
        return AppCategory::research;
    if (startsWithAny({"api.", "developer.", "dev."}))
        return AppCategory::coding;
    if (startsWithAny({"mail.", "webmail."}))
        return AppCategory::communication;
    return std::nullopt;
}

AppCategory categorizeDomain(const QString &domain)
{
    const QString name = normalizeDomain(domain);
    const auto &exact = exactDomainCategories();
    const auto &base = baseDomainCategories();

    // The exact table outranks parents: "mail.google.com" is communication, although "google.com"
    // is admin.
    if (const auto category = lookUp(exact, name))
        return *category;

    // The nearest listed parent decides, from the longest parent to the two-label one.
    QStringList labels = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Example "gist.github.com": the labels drop to "github.com", which is in the base table, so
    // it is coding. A two-label name skips the loop.
    while (labels.size() >= 3) {
        labels.removeFirst();
        const QString parent = labels.join(QLatin1Char('.'));
        // Exact rows also cover their subdomains here: "x.docs.google.com" reaches the parent
        // "docs.google.com" and is writing.
        if (const auto category = lookUp(exact, parent))
            return *category;
        if (const auto category = lookUp(base, parent))
            return *category;
    }

    // The whole name is looked up in the base table only after the parent walk. That is why a
    // three-label base row such as "aws.amazon.com" needs its parent left unlisted. For a
    // two-label name such as "github.com", this is the first table lookup.
    if (const auto category = lookUp(base, name))
        return *category;
    // Example: "docs.example.org" matches no table row and gives research through its "docs."
    // prefix; a host with no listed row or prefix is other.
    return subdomainCategoryHint(name).value_or(AppCategory::other);
}

bool isWebDomain(const QString &text)
{
    // Text without a dot, or with a space, is a name: "Visual Studio Code" is not a domain.
    if (!text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(' ')))
        return false;
    const QStringList labels = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Three or more labels count as a domain unless the first is a bundle prefix;
    // "docs.python.org" is a domain. Any two-label text without a space, such as "Foo.bar", also
    // counts as one.
    if (labels.size() >= 3)
        return !bundleIdPrefixes().contains(labels.first().toLower());
    return true;
}

// Keys that are not domains go to the name rules with no bundle identifier, so only the name, the
// name keywords and the fallback to other apply.
AppCategory categorizeUsageKey(const QString &key)
{
    // A key is a name: it carries no bundle identifier to look up.
    return isWebDomain(key) ? categorizeDomain(key) : AppTracker::categorize(key);
}

AppCategory categoryOrInFront(AppCategory byName, std::optional<AppCategory> categoryInFront)
{
    // A category found by name wins. Only other gives way to the category in front. Example: other
    // with coding in front gives coding; leisure stays leisure; other with nothing in front stays
    // other.
    return byName == AppCategory::other ? categoryInFront.value_or(byName) : byName;
}

} // namespace tamlo
