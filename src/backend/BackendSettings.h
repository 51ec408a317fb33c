#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tamlo {

// The hosted backend's address and public key, as the main bundle's Info.json gives
// them ("SUPABASE_URL", "SUPABASE_ANON_KEY"). Read afresh at every call; no state.
class BackendSettings
{
public:
    BackendSettings() = delete;

    // The settings' text; absent when missing or not a string.
    static std::optional<QString> address();
    static std::optional<QString> anonKey();

    // The address when it parses strictly and names a host: one a client can talk to.
    static std::optional<QUrl> hostAddress();

    // Whether the build names a backend: an address a client can talk to and a key
    // (a build setting left empty is not written into the bundle at all). Without
    // one there is no account to sign in to, and the program runs in local mode: the
    // person's own sessions, kept on this computer, are shown without a sign-in, and
    // nothing talks to a backend.
    static bool isConfigured();
};

} // namespace tamlo
