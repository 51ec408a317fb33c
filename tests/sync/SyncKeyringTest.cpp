// The quit of a signed-in person with the session store on the desktop's keyring
// (QtKeychainSecretStore on the private gnome-keyring of PrivateKeyring.h) and the
// backend double: what the quit's last upload left is what the next start finds.
#include "SyncFixture.h"

#include "PrivateKeyring.h"
#include "ProgramDesktop.h"

#include "platform/linux/QtKeychainSecretStore.h"
#include "store/SessionCrypto.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

class QuitOnTheKeyringTest : public SyncFixture
{
protected:
    // Before the fixture is made: it may connect to a session bus.
    static void SetUpTestSuite() { PrivateKeyring::start(); }

    void SetUp() override
    {
        if (const std::optional<QString> problem = PrivateKeyring::start())
            return desktopMissing(*problem);
        ASSERT_TRUE(PrivateKeyring::unlock());
        keyring.remove(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount);
        // The store seals with the keyring's key; the sign-in stays with the fixture.
        store = std::make_unique<SessionPersistenceManager>(
            SessionPersistenceManager::Services{keyring, clock, env.defaults(), notifications},
            Locations::current().productFolderPath());
        sync.store = store.get();
    }

    QtKeychainSecretStore keyring;
};

} // namespace

// Mended fault: at the quit the last session's upload was answered (201) and the store
// marked it synced, but by the time that mark was written the program no longer
// waited for the keyring ("The program ended before the keyring answered"): the mark
// was lost, and the next start caught the session up and sent it again. The key the
// quit had for its last save serves its last writes. The only case of this suite: the
// quit stops every keyring wait of the process for good.
TEST_F(QuitOnTheKeyringTest, TheQuitStoresTheSyncMarkOfItsLastUpload)
{
    launchSignedIn();
    LogCapture logs;

    // The quit, in the program's order: no next save, the last session saved and
    // uploaded, then no keyring call is waited for any more.
    store->prepareForTermination();
    const FocusSession last = makeSession(clock.now().addSecs(-1900));
    store->saveAndSyncSession(last, false);
    ASSERT_TRUE(store->flush(std::chrono::seconds(5)).allSaved());
    const SecretStore::ReadResult key = keyring.read(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount);
    ASSERT_EQ(key.status, SecretStore::Status::Ok);
    ASSERT_TRUE(spinUntil([&] { return !store->hasUploadsInFlight(); }));
    ASSERT_EQ(sessionRows().size(), 1);
    const QDateTime uploaded = clock.now();
    QtKeychainSecretStore::abandonWaits();
    ASSERT_TRUE(store->stopWithin(std::chrono::seconds(2)));
    EXPECT_TRUE(logs.contains("Cloud sync successful, marking session as synced"));
    EXPECT_FALSE(logs.contains("The keyring did not give the session key")) << logs.printed().join(u'\n').toStdString();

    // The next start (its keyring holds the same key): the session has its sync date,
    // so nothing is caught up.
    MemorySecretStore nextKeyring;
    nextKeyring.write(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount, key.secret);
    SessionPersistenceManager next({nextKeyring, clock, env.defaults(), notifications},
                                   Locations::current().productFolderPath());
    next.setActiveUser(janeId);
    const std::vector<FocusSession> sessions = next.loadSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, last.id);
    EXPECT_EQ(sessions[0].lastSyncedAt, uploaded);
}
