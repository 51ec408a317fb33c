/*
 * Deletes two secret-store items left by older builds, and uses a user default so that the
 * deletion is attempted again until one run fully succeeds.
 */
#include "store/SecureCredentialManager.h"

#include "platform/Log.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace tamlo {

const QString SecureCredentialManager::kDeprecatedAccount = QStringLiteral("TamloApp");
const QString SecureCredentialManager::kRemovedKey = QStringLiteral("com.tamlo.deprecated.credentials.removed");

QString SecureCredentialManager::serviceName(DeprecatedCredential credential)
{
    switch (credential) {
    case DeprecatedCredential::supabaseURL:
        return QStringLiteral("com.tamlo.supabase.url");
    case DeprecatedCredential::supabaseAnonKey:
        return QStringLiteral("com.tamlo.supabase.anonKey");
    }
    return {};
}

bool SecureCredentialManager::deleteKeychainItem(SecretStore &secrets, DeprecatedCredential credential)
{
    const SecretStore::WriteResult result = secrets.remove(serviceName(credential), kDeprecatedAccount);
    // NotFound counts as done, so a rerun after a partial success, or on a machine that never had
    // the items, still reports success.
    return result.status == SecretStore::Status::Ok || result.status == SecretStore::Status::NotFound;
}

bool SecureCredentialManager::removeDeprecatedCredentials(SecretStore &secrets)
{
    TAMLO_DEBUG(QStringLiteral("[SecureCredentialManager] Removing deprecated credentials from the keychain"));
    // Both removals are attempted even when the first fails; the result needs both.
    const bool url = deleteKeychainItem(secrets, DeprecatedCredential::supabaseURL);
    if (url)
        TAMLO_DEBUG(QStringLiteral("[SecureCredentialManager] Removed deprecated Supabase URL"));
    const bool key = deleteKeychainItem(secrets, DeprecatedCredential::supabaseAnonKey);
    if (key)
        TAMLO_DEBUG(QStringLiteral("[SecureCredentialManager] Removed deprecated Supabase anon key"));
    return url && key;
}

std::future<void> SecureCredentialManager::removeDeprecatedCredentialsOnce(SecretStore &secrets, UserDefaults &defaults)
{
    // Here the returned future is default-constructed, so a caller must check valid() before
    // waiting on it.
    if (defaults.boolValue(kRemovedKey))
        return {};
    // The keyring may prompt or not answer at all: nothing at start-up waits for it.
    return std::async(std::launch::async, [&secrets, &defaults] {
        // The flag is set only on full success, so a locked or refusing store leaves the removal
        // to the next call.
        if (removeDeprecatedCredentials(secrets))
            defaults.setBool(kRemovedKey, true);
    });
}

} // namespace tamlo
