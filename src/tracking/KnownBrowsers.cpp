/*
 * Holds the fixed set of browser bundle identifiers, built once on first call;
 * knownBrowserBundleIds hands out a reference to that single set, which no call alters, for
 * exact-case lookups.
 */
#include "tracking/KnownBrowsers.h"

namespace tamlo {

const QSet<QString> &knownBrowserBundleIds()
{
    static const QSet<QString> ids = {
        QStringLiteral("com.apple.Safari"),           QStringLiteral("com.google.Chrome"),
        QStringLiteral("com.google.Chrome.canary"),   QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("com.microsoft.edgemac"),      QStringLiteral("com.brave.Browser"),
        QStringLiteral("com.operasoftware.Opera"),    QStringLiteral("com.vivaldi.Vivaldi"),
        QStringLiteral("company.thebrowser.Browser"), QStringLiteral("com.sigmaos.sigmaos"),
        QStringLiteral("org.chromium.Chromium"),
    };
    return ids;
}

} // namespace tamlo
