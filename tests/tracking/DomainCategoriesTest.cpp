/*
 * Checks the free functions used for web usage. normalizeDomain reduces URL-like text to a bare
 * lower-case host. categorizeDomain normalises its input, then decides from the exact table, from
 * the base table across the name and its listed parents, and from first-label hints, falling back
 * to other. isWebDomain tells domain names apart from application names and reverse-DNS
 * identifiers, and categorizeUsageKey sends each key to the domain rules or to the
 * application-name rules.
 */
#include "tracking/DomainCategories.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace tamlo;

namespace {

// Shorthand that turns UTF-8 literals from the case tables into QString.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Tallies rows per category; QMap makes the comparison with the expected counts independent of
// hash order.
QMap<AppCategory, int> countByCategory(const QHash<QString, AppCategory> &table)
{
    QMap<AppCategory, int> counts;
    for (const AppCategory category : table)
        ++counts[category];
    return counts;
}

} // namespace

TEST(DomainNormalisation, StripsEverythingButTheHost)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  HTTPS://WWW.GitHub.com:443/foo/bar?q=1  ", "github.com"},
        {"\n\texample.com\n", "example.com"},
        {"example.com:8080", "example.com"},
        {"mail.google.com/mail/u/0", "mail.google.com"},
        {"https://", ""},
        {"www.www.example.com", "www.example.com"},
        {"wwwexample.com", "wwwexample.com"},
        {"a://b://c/d", "b"},
        {"localhost:3000/path", "localhost"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(normalizeDomain(q(input)), q(expected)) << input;
}

TEST(DomainCategorize, LookupsWalksAndHints)
{
    // A subdomain several labels deep still takes its listed ancestor's category, and a listed
    // parent outranks any hint. "devdocs.example.org" gets other, so a hint must be a whole label,
    // not a substring. A single label such as "docs" gets no hint.
    const std::pair<const char *, AppCategory> cases[] = {
        // Normalised before any lookup.
        {"  HTTPS://WWW.GitHub.com:443/foo  ", AppCategory::coding},
        {"https://", AppCategory::other},
        // A subdomain inherits its nearest listed parent ...
        {"gist.github.com", AppCategory::coding},
        {"a.b.gist.github.com", AppCategory::coding},
        {"maps.google.com", AppCategory::admin},
        {"en.m.wikipedia.org", AppCategory::research},
        // ... unless the exact table lists it or a nearer parent.
        {"docs.google.com", AppCategory::writing},
        {"foo.docs.google.com", AppCategory::writing},
        {"teams.microsoft.com", AppCategory::communication},
        {"microsoft.com", AppCategory::admin},
        {"s3.console.aws.amazon.com", AppCategory::coding},
        {"amazon.com", AppCategory::other},
        // Hints only for names nothing lists.
        {"docs.example.org", AppCategory::research},
        {"wiki.example.org", AppCategory::research},
        {"help.example.org", AppCategory::research},
        {"api.example.org", AppCategory::coding},
        {"developer.example.org", AppCategory::coding},
        {"dev.example.org", AppCategory::coding},
        {"mail.example.org", AppCategory::communication},
        {"webmail.example.org", AppCategory::communication},
        {"docs.github.com", AppCategory::coding},
        {"dev.apple.com", AppCategory::admin},
        {"docs.python.org", AppCategory::coding},
        {"devdocs.example.org", AppCategory::other},
        // Unlisted names and names without labels.
        {"example.com", AppCategory::other},
        {"localhost", AppCategory::other},
        {"docs", AppCategory::other},
        {"...", AppCategory::other},
        {"", AppCategory::other},
    };
    for (const auto &[domain, expected] : cases)
        EXPECT_EQ(categorizeDomain(q(domain)), expected) << domain;
}

TEST(DomainCategorize, TablesHaveTheirShape)
{
    const auto &exact = exactDomainCategories();
    const auto &base = baseDomainCategories();
    // Exact holds 29 rows and base holds 138; adding or removing a row must update these counts
    // and the per-category maps below.
    EXPECT_EQ(exact.size(), 29);
    EXPECT_EQ(base.size(), 138);

    // The exact table has no other and no contentCreation rows, while base may map a domain to
    // other.
    const QMap<AppCategory, int> exactCounts = {
        {AppCategory::communication, 9}, {AppCategory::admin, 6},   {AppCategory::ai, 4},      {AppCategory::coding, 4},
        {AppCategory::research, 3},      {AppCategory::leisure, 2}, {AppCategory::writing, 1},
    };
    const QMap<AppCategory, int> baseCounts = {
        {AppCategory::coding, 35},  {AppCategory::communication, 17},
        {AppCategory::leisure, 17}, {AppCategory::admin, 16},
        {AppCategory::ai, 13},      {AppCategory::research, 12},
        {AppCategory::writing, 11}, {AppCategory::contentCreation, 11},
        {AppCategory::other, 6},
    };
    EXPECT_EQ(countByCategory(exact), exactCounts);
    EXPECT_EQ(countByCategory(base), baseCounts);

    // Counts base keys made of three labels, which must come to exactly eight.
    int threeLabelBaseKeys = 0;
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        const QString &key = it.key();
        // No key sits in both tables, so exactly one table decides each listed name.
        EXPECT_FALSE(exact.contains(key)) << key.toStdString();
        // Lookups happen after normalisation, so a key holding upper case, www or a port could
        // never match; each key must already be in normal form.
        EXPECT_EQ(normalizeDomain(key), key) << key.toStdString();
        const auto labels = key.split(QLatin1Char('.')).size();
        EXPECT_TRUE(labels == 2 || labels == 3) << key.toStdString();
        threeLabelBaseKeys += labels == 3 ? 1 : 0;
    }
    EXPECT_EQ(threeLabelBaseKeys, 8);
    for (auto it = exact.cbegin(); it != exact.cend(); ++it) {
        EXPECT_EQ(normalizeDomain(it.key()), it.key()) << it.key().toStdString();
        const auto labels = it.key().split(QLatin1Char('.')).size();
        // Exact keys have three to five labels, so every exact row names a subdomain.
        EXPECT_TRUE(labels >= 3 && labels <= 5) << it.key().toStdString();
    }
}

// A base row under a listed parent with another category would never be reached,
// because parents are tried before the name itself.
TEST(DomainCategorize, EveryTableRowIsReachable)
{
    for (const auto *table : {&exactDomainCategories(), &baseDomainCategories()}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            EXPECT_EQ(categorizeDomain(it.key()), it.value()) << it.key().toStdString();
            EXPECT_EQ(categorizeDomain(QStringLiteral("https://www.") + it.key() + QStringLiteral("/path")), it.value())
                << it.key().toStdString();
            // Every listed key must also count as a web domain, or categorizeUsageKey would send
            // it to the application-name rules.
            EXPECT_TRUE(isWebDomain(it.key())) << it.key().toStdString();
        }
    }
}

TEST(DomainIsWebDomain, TellsDomainsFromNamesAndBundleIds)
{
    // A first label of app, dev or co, in any case, is rejected, as are reverse-DNS identifiers,
    // spaces and empty text. Two-label "com.x" and bare dots are accepted.
    const std::pair<const char *, bool> cases[] = {
        {"github.com", true},
        {"docs.example.com", true},
        {"example.co.uk", true},
        {"mail.google.com", true},
        {"com.x", true},
        {"...", true},
        {".", true},
        {"com.apple.Safari", false},
        {"app.example.com", false},
        {"dev.example.com", false},
        {"DEV.example.com", false},
        {"io.github.app", false},
        {"co.example.com", false},
        {"Xcode", false},
        {"Visual Studio Code", false},
        {"my site.com", false},
        {"", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(isWebDomain(q(text)), expected) << text;
}

TEST(DomainUsageKey, DomainsByDomainRulesNamesByApplicationRules)
{
    // Both keys count as web domains, so the exact and base tables decide them.
    EXPECT_EQ(categorizeUsageKey(QStringLiteral("docs.google.com")), AppCategory::writing);
    EXPECT_EQ(categorizeUsageKey(QStringLiteral("github.com")), AppCategory::coding);
    // A bundle identifier is no web domain: the application name rules see "com.spotify.client".
    EXPECT_EQ(categorizeUsageKey(QStringLiteral("com.spotify.client")), AppCategory::leisure);
    // A key is a name, never looked up as a bundle identifier: the bundle table's
    // coding tool "com.todesktop.230313mzl4w4u92" has no keyword of any category.
    EXPECT_EQ(categorizeUsageKey(QStringLiteral("com.todesktop.230313mzl4w4u92")), AppCategory::other);
    // Plain names without dots go to the application-name rules, including the own-name match for
    // tamlo.
    EXPECT_EQ(categorizeUsageKey(QStringLiteral("Mail")), AppCategory::communication);
    EXPECT_EQ(categorizeUsageKey(QStringLiteral("Tamlo")), AppCategory::tamlo);
}
