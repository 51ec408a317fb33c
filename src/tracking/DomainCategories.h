#pragma once

#include "tracking/AppCategory.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// Sorting of web sites, as the browser extension reports them, into activity
// categories. All functions are pure and callable from any thread.

// Lower case, trimmed, without scheme, path, port and one leading "www.".
QString normalizeDomain(const QString &text);

// The category of a site: the exact host table, then its parent domains from the
// longest to the two-label one (exact table, then base table), then the name
// itself in the base table, then a subdomain hint, else other. Never fails.
AppCategory categorizeDomain(const QString &domain);

// True when a usage key reads as a web domain rather than an application name or a
// bundle identifier ("com.apple.Safari" is not a web domain).
bool isWebDomain(const QString &text);

// A category from the leading label of a normalised name ("docs.", "dev.", "mail." …).
std::optional<AppCategory> subdomainCategoryHint(const QString &normalizedName);

// The category of a usage key (an application name or a site's domain) by its name:
// categorizeDomain for web domains, the application rules on the name alone (no
// bundle identifier) otherwise.
AppCategory categorizeUsageKey(const QString &key);

// A usage key's category as every view and the engine sort it: its category by name,
// or where that says other, the category its application had in front when that is
// known. An application's key is its desktop entry's name, which the rules may not
// know ("Files"), while the entry's own categories sorted it in front.
AppCategory categoryOrInFront(AppCategory byName, std::optional<AppCategory> categoryInFront);

// The built-in tables (keys lower case, without "www."), built once on first use.
const QHash<QString, AppCategory> &exactDomainCategories();
const QHash<QString, AppCategory> &baseDomainCategories();

// First labels that make a dotted name read as a bundle identifier.
const QStringList &bundleIdPrefixes();

} // namespace tamlo
