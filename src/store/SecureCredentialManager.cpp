#include "store/SecureCredentialManager.h"

#include "platform/BundleInfo.h"
#include "platform/Log.h"
#include "platform/SecretStore.h"

namespace tamlo {

const QString SecureCredentialManager::kDeprecatedAccount = QStringLiteral("TamloApp");

std::optional<QString> SecureCredentialManager::supabaseURL()
{
    return BundleInfo::main().string(QStringLiteral("SUPABASE_URL"));
}

std::optional<QString> SecureCredentialManager::supabaseAnonKey()
{
    return BundleInfo::main().string(QStringLiteral("SUPABASE_ANON_KEY"));
}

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
    return result.status == SecretStore::Status::Ok || result.status == SecretStore::Status::NotFound;
}

void SecureCredentialManager::removeDeprecatedCredentials(SecretStore &secrets)
{
    TAMLO_DEBUG(QStringLiteral("[SecureCredentialManager] Removing deprecated credentials from the keychain"));
    if (deleteKeychainItem(secrets, DeprecatedCredential::supabaseURL))
        TAMLO_DEBUG(QStringLiteral("[SecureCredentialManager] Removed deprecated Supabase URL"));
    if (deleteKeychainItem(secrets, DeprecatedCredential::supabaseAnonKey))
        TAMLO_DEBUG(QStringLiteral("[SecureCredentialManager] Removed deprecated Supabase anon key"));
}

} // namespace tamlo
