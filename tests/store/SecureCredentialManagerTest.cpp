#include "store/SecureCredentialManager.h"

#include "MemorySecretStore.h"

#include <gtest/gtest.h>

using namespace tamlo;
using Credential = SecureCredentialManager::DeprecatedCredential;

TEST(SecureCredentialManager, DeletingRemovesOrFindsNothingAndFailsOnlyWhenTheStoreFails)
{
    test::MemorySecretStore secrets;
    secrets.write(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp"), "https://old");
    EXPECT_TRUE(SecureCredentialManager::deleteKeychainItem(secrets, Credential::supabaseURL));
    EXPECT_FALSE(secrets.contains(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp")));
    EXPECT_TRUE(SecureCredentialManager::deleteKeychainItem(secrets, Credential::supabaseURL));

    secrets.failWith(SecretStore::Status::Locked);
    EXPECT_FALSE(SecureCredentialManager::deleteKeychainItem(secrets, Credential::supabaseAnonKey));
}

TEST(SecureCredentialManager, RemovesBothDeprecatedItemsAndNothingElse)
{
    test::MemorySecretStore secrets;
    secrets.write(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp"), "u");
    secrets.write(QStringLiteral("com.tamlo.supabase.anonKey"), QStringLiteral("TamloApp"), "k");
    secrets.write(QStringLiteral("com.tamlo.session.encryption"), QStringLiteral("session-key"), "key");
    // A locked keyring: not done, asked again at the next launch.
    secrets.failWith(SecretStore::Status::Locked);
    EXPECT_FALSE(SecureCredentialManager::removeDeprecatedCredentials(secrets));
    secrets.failWith(std::nullopt);

    EXPECT_TRUE(SecureCredentialManager::removeDeprecatedCredentials(secrets));
    EXPECT_FALSE(secrets.contains(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp")));
    EXPECT_FALSE(secrets.contains(QStringLiteral("com.tamlo.supabase.anonKey"), QStringLiteral("TamloApp")));
    EXPECT_TRUE(secrets.contains(QStringLiteral("com.tamlo.session.encryption"), QStringLiteral("session-key")));

    test::MemorySecretStore fresh; // a fresh installation has nothing to remove: done too
    EXPECT_TRUE(SecureCredentialManager::removeDeprecatedCredentials(fresh));
}
