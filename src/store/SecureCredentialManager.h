#pragma once

#include <QString>

#include <future>
#include <optional>

namespace tamlo {

class SecretStore;
class UserDefaults;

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
    // Once per installation and off the calling thread: unless defaults records a
    // completed removal, runs removeDeprecatedCredentials on a thread of its own and
    // records it there once both items are gone (a locked keyring leaves it for the
    // next launch). The returned future ends with that thread (it is empty when
    // nothing runs); its destructor waits, so it must go before secrets and defaults.
    static std::future<void> removeDeprecatedCredentialsOnce(SecretStore &secrets, UserDefaults &defaults);
    // The user default that records a completed removal.
    static const QString kRemovedKey; // "com.tamlo.deprecated.credentials.removed"

    static QString serviceName(DeprecatedCredential credential);
    static const QString kDeprecatedAccount; // "TamloApp"
};

} // namespace tamlo
