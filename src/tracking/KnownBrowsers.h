#pragma once

#include <QSet>
#include <QString>

namespace tamlo {

// The browsers, by bundle identifier, whose reported site stands in for the browser
// itself while one of them is in front. Matching is exact and case-sensitive.
const QSet<QString> &knownBrowserBundleIds();

} // namespace tamlo
