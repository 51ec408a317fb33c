#pragma once

#include <QString>

#include <optional>

namespace tamlo {

class BundleInfo;

// Where the key of the nearby-place search comes from, tried in this order:
//  1. the bundle's Info.json value "GOOGLE_PLACES_API_KEY" (trimmed);
//  2. the line "GOOGLE_PLACES_API_KEY = …" of the bundle resource "Secrets.xcconfig";
//  3. the environment variable GOOGLE_PLACES_API_KEY, taken as it is.
// Placeholders ("<…", "…PASTE…", the unexpanded "$(GOOGLE_PLACES_API_KEY)") are
// passed over. Nothing is cached; each call looks again. The key is never logged.
class GooglePlacesConfig
{
public:
    // The lookup over the running program's bundle and environment.
    static std::optional<QString> apiKey();
    // The lookup over a given bundle and environment value (absent: not set).
    static std::optional<QString> apiKey(const BundleInfo &bundle, const std::optional<QString> &environmentValue);
};

} // namespace tamlo
