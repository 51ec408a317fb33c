/*
 * Tests the removal of two deprecated keyring items through a SecretStore. deleteKeychainItem
 * removes one item and treats an item already gone as success. removeDeprecatedCredentials removes
 * both and reports whether the store allowed it. removeDeprecatedCredentialsOnce runs that removal
 * on a std::future and records kRemovedKey in UserDefaults only after a success; from then on it
 * returns an invalid future and touches nothing. MemorySecretStore can be made to fail with a
 * given status, and SilentSecretStore holds its answer until release().
 */
#include "store/SecureCredentialManager.h"

#include "MemorySecretStore.h"
#include "SilentSecretStore.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <future>

using namespace tamlo;
using Credential = SecureCredentialManager::DeprecatedCredential;

TEST(SecureCredentialManager, DeletingRemovesOrFindsNothingAndFailsOnlyWhenTheStoreFails)
{
    test::MemorySecretStore secrets;
    secrets.write(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp"), "https://old");
    EXPECT_TRUE(SecureCredentialManager::deleteKeychainItem(secrets, Credential::supabaseURL));
    EXPECT_FALSE(secrets.contains(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp")));
    // Deleting again finds nothing and still succeeds.
    EXPECT_TRUE(SecureCredentialManager::deleteKeychainItem(secrets, Credential::supabaseURL));

    secrets.failWith(SecretStore::Status::Locked);
    // A locked store makes the delete fail even though this item was never written.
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
    // Locked: the call returns false, so the caller knows the removal is not done.
    EXPECT_FALSE(SecureCredentialManager::removeDeprecatedCredentials(secrets));
    secrets.failWith(std::nullopt);

    EXPECT_TRUE(SecureCredentialManager::removeDeprecatedCredentials(secrets));
    EXPECT_FALSE(secrets.contains(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp")));
    EXPECT_FALSE(secrets.contains(QStringLiteral("com.tamlo.supabase.anonKey"), QStringLiteral("TamloApp")));
    // The session key under another service stays; only the two deprecated items go.
    EXPECT_TRUE(secrets.contains(QStringLiteral("com.tamlo.session.encryption"), QStringLiteral("session-key")));

    test::MemorySecretStore fresh; // a fresh installation has nothing to remove: done too
    EXPECT_TRUE(SecureCredentialManager::removeDeprecatedCredentials(fresh));
}

TEST(SecureCredentialManager, TheRemovalRunsOffTheCallingThreadUntilItOnceSucceeds)
{
    test::MemorySecretStore secrets;
    UserDefaults defaults(makeMemoryDefaultsStorage());

    // A locked keyring: tried, not recorded, so the next launch tries again.
    secrets.failWith(SecretStore::Status::Locked);
    std::future<void> locked = SecureCredentialManager::removeDeprecatedCredentialsOnce(secrets, defaults);
    ASSERT_TRUE(locked.valid());
    locked.wait();
    // Both removals were attempted while locked, so removeCount rises by two per attempt and the
    // first failure does not stop the second.
    EXPECT_EQ(secrets.removeCount(), 2);
    EXPECT_FALSE(defaults.boolValue(SecureCredentialManager::kRemovedKey));

    secrets.failWith(std::nullopt);
    secrets.write(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp"), "u");
    SecureCredentialManager::removeDeprecatedCredentialsOnce(secrets, defaults).wait();
    // The retry asks for both again, four in all, and only now is the flag recorded.
    EXPECT_EQ(secrets.removeCount(), 4);
    EXPECT_FALSE(secrets.contains(QStringLiteral("com.tamlo.supabase.url"), QStringLiteral("TamloApp")));
    EXPECT_TRUE(defaults.boolValue(SecureCredentialManager::kRemovedKey));

    // Every later launch: the keyring is not asked at all.
    for (int launch = 0; launch < 3; ++launch)
        EXPECT_FALSE(SecureCredentialManager::removeDeprecatedCredentialsOnce(secrets, defaults).valid());
    EXPECT_EQ(secrets.removeCount(), 4);
}

TEST(SecureCredentialManager, AKeyringThatDoesNotAnswerHoldsOnlyTheRemovalsOwnThread)
{
    test::SilentSecretStore secrets(SecretStore::Status::NotFound);
    UserDefaults defaults(makeMemoryDefaultsStorage());
    std::future<void> removal = SecureCredentialManager::removeDeprecatedCredentialsOnce(secrets, defaults);
    // The 50 ms wait times out while the store is silent: the call has already returned to this
    // thread, and only the removal's own thread waits.
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(defaults.boolValue(SecureCredentialManager::kRemovedKey));
    secrets.release();
    removal.wait();
    // Once released, the store answers NotFound, which counts as success, so the flag is recorded.
    EXPECT_TRUE(defaults.boolValue(SecureCredentialManager::kRemovedKey));
}
