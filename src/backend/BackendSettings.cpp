/*
 * Reads the backend address and key from the main bundle on each call and judges whether together
 * they name a backend a client can reach.
 */
#include "backend/BackendSettings.h"

#include "platform/BundleInfo.h"

namespace tamlo {

std::optional<QString> BackendSettings::address()
{
    return BundleInfo::main().string(QStringLiteral("SUPABASE_URL"));
}

std::optional<QString> BackendSettings::anonKey()
{
    return BundleInfo::main().string(QStringLiteral("SUPABASE_ANON_KEY"));
}

std::optional<QUrl> BackendSettings::hostAddress()
{
    const std::optional<QString> text = address();
    if (!text)
        return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    // A text that parses strictly but has no host, such as a bare path, counts as no address, so
    // isConfigured is false for it.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool BackendSettings::isConfigured()
{
    return hostAddress().has_value() && anonKey().has_value();
}

} // namespace tamlo
