#pragma once

#include <QString>

#include <optional>

namespace tamlo {

class SecretStore;

// The removal of the secret-store items in which older builds kept the backend's
// address and public key (now read through backend/BackendSettings). No state.
class SecureCredentialManager
{
public:
    // The deprecated items, generic secrets under the account "TamloApp".
    enum class DeprecatedCredential {
        supabaseURL,     // service "com.tamlo.supabase.url"
        supabaseAnonKey, // service "com.tamlo.supabase.anonKey"
    };

    // True when the item was removed or did not exist; false for any other answer.
    static bool deleteKeychainItem(SecretStore &secrets, DeprecatedCredential credential);
    // Removes both items; each step only goes to the debug log. True when both are
    // gone (removed now or before), so the removal need not run again. Blocks on the
    // secret store: run it off the main thread.
    static bool removeDeprecatedCredentials(SecretStore &secrets);
    // The user default that records a completed removal.
    static const QString kRemovedKey; // "com.tamlo.deprecated.credentials.removed"

    static QString serviceName(DeprecatedCredential credential);
    static const QString kDeprecatedAccount; // "TamloApp"
};

} // namespace tamlo
