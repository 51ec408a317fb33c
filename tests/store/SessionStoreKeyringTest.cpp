// The store on the desktop's keyring as the program uses it (QtKeychainSecretStore),
// a private gnome-keyring that the tests lock and open as a person does
// (PrivateKeyring.h): what ends while the keyring keeps the key is kept, and joins the
// history once the keyring gives it.
#include "StoreTestSupport.h"

#include "PrivateBus.h"
#include "PrivateKeyring.h"
#include "ProgramDesktop.h"

#include "platform/linux/QtKeychainSecretStore.h"

#include <QDir>

#include <sys/stat.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

using SaveResult = SessionPersistenceManager::SaveResult;

class StoreKeyringTest : public StoreTest
{
protected:
    // Before the fixture is made: it may connect to a session bus.
    static void SetUpTestSuite() { PrivateKeyring::start(); }

    void SetUp() override
    {
        if (const std::optional<QString> problem = PrivateKeyring::start())
            return desktopMissing(*problem);
    }

    // An open keyring without the session key, as on a desktop where the program
    // never ran.
    static void freshKeyring(SecretStore &keyring)
    {
        ASSERT_TRUE(PrivateKeyring::unlock());
        keyring.remove(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount);
    }

    // A start of the program on the keyring.
    std::unique_ptr<SessionPersistenceManager> storeOn(SecretStore &keyring)
    {
        auto made = std::make_unique<SessionPersistenceManager>(
            SessionPersistenceManager::Services{keyring, clock, env.defaults(), notifications}, productFolder());
        made->setSyncService(&sync);
        return made;
    }

    // A session ends: what became of it, once the worker has run.
    std::optional<SaveResult> endSession(const FocusSession &session)
    {
        std::optional<SaveResult> outcome;
        store->saveAndSyncSession(session, false, [&](SaveResult result, const QString &) { outcome = result; });
        store->flush();
        return outcome;
    }

    // The entries of a folder whose names match.
    static QStringList entries(const QString &folder, const QString &pattern)
    {
        return QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
};

} // namespace

// Mended fault: a copy or a restore of the data folder widens the mode of the interim
// key file (the very first start had the keyring locked). The next start set the file
// aside and made a new pair, and at the unlock the run sealed to the old pair was set
// aside unread, although its key lay beside it. The widened pair, from a regular file
// of this user whose halves belong together, still opens what was sealed to it, and
// nothing new is sealed to it: every run joins, and then no interim key is left. A
// pair whose halves do not belong together stays set aside, and so does what only it
// could open; the lines say how many joined and how many were set aside.
TEST_F(StoreKeyringTest, AnInterimKeyWhoseOnlyFaultIsItsModeOpensWhatWasSealedToIt)
{
    const QString owner = SessionPersistenceManager::kLocalOwner;
    struct Case
    {
        const char *name;
        mode_t mode;
        bool halvesApart;   // its public half was changed as well
        const char *said;   // by the start that finds it
        const char *joined; // at the unlock
        bool runAJoins;
    };
    const Case cases[] = {
        {"readable by everyone, as a copy leaves it", 0644, false,
         ".pending_key.interim is not owner-only; kept as .pending_key.interim.superseded-",
         "2 sessions kept sealed while the keyring was away joined the history of local...", true},
        {"readable by the group", 0640, false,
         ".pending_key.interim is not owner-only; kept as .pending_key.interim.superseded-",
         "2 sessions kept sealed while the keyring was away joined the history of local...", true},
        {"owner-only, with halves that do not belong together", 0600, true,
         ".pending_key.interim holds halves that do not belong together; kept as .pending_key.interim.damaged-",
         "1 session kept sealed while the keyring was away joined the history of local...; 1 box that could not be "
         "opened set aside",
         false},
    };
    QtKeychainSecretStore keyring(std::chrono::seconds(10));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        const QString interimKey = productFolder() + QStringLiteral("/.pending_key.interim");
        ASSERT_NO_FATAL_FAILURE(freshKeyring(keyring));

        // The very first start, the keyring locked: run A is sealed to the interim pair.
        ASSERT_TRUE(PrivateKeyring::lock());
        store = storeOn(keyring);
        const FocusSession runA = makeSession(clock.now().addSecs(-7200), 1500);
        EXPECT_EQ(endSession(runA), SaveResult::keptSealed);
        store.reset();
        QByteArray found = readFile(interimKey);
        ASSERT_EQ(found.size(), 2 * SealedBox::kKeyLength);
        if (c.halvesApart) {
            found[0] = char(found.at(0) ^ 0x01);
            writeFile(interimKey, found);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(interimKey).constData(), c.mode), 0);

        // The next start, the keyring still locked: run B is sealed to a new pair.
        clock.advance(3600);
        logs.clear();
        store = storeOn(keyring);
        const FocusSession runB = makeSession(clock.now().addSecs(-1800), 1500);
        EXPECT_EQ(endSession(runB), SaveResult::keptSealed);
        EXPECT_TRUE(logs.contains(QString::fromUtf8(c.said))) << logs.printed().join(u'\n').toStdString();
        const QByteArray made = readFile(interimKey);
        ASSERT_EQ(made.size(), 2 * SealedBox::kKeyLength);
        EXPECT_NE(made, found);
        EXPECT_EQ(QFileInfo(interimKey).permissions() &
                      ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  QFileDevice::Permissions());
        store.reset();

        // The keyring is opened at the next start.
        ASSERT_TRUE(PrivateKeyring::unlock());
        logs.clear();
        store = storeOn(keyring);
        const std::vector<QUuid> joined = c.runAJoins ? std::vector<QUuid>{runA.id, runB.id} : std::vector{runB.id};
        EXPECT_EQ(idsOf(store->loadSessions()), joined);
        EXPECT_TRUE(logs.printed().contains(QStringLiteral("✅ [Persistence] ") + QString::fromUtf8(c.joined)))
            << logs.printed().join(u'\n').toStdString();
        EXPECT_TRUE(logs.contains("The interim key is gone"));
        const QStringList waiting = entries(store->ownerFolderPath(owner), QStringLiteral("sessions.pending*"));
        const QStringList interim = entries(productFolder(), QStringLiteral("*interim*"));
        if (c.runAJoins) {
            EXPECT_TRUE(waiting.isEmpty()) << waiting.join(u' ').toStdString();
            EXPECT_TRUE(interim.isEmpty()) << interim.join(u' ').toStdString();
        } else {
            EXPECT_TRUE(logs.contains("sessions.pending holds 1 box that could not be opened; kept as "
                                      "sessions.pending.damaged-"));
            ASSERT_EQ(waiting.size(), 1);
            EXPECT_TRUE(waiting[0].startsWith(QStringLiteral("sessions.pending.damaged-")));
            ASSERT_EQ(interim.size(), 1);
            EXPECT_TRUE(interim[0].startsWith(QStringLiteral(".pending_key.interim.damaged-")));
        }
        store.reset();
    }
}

// Mended fault: while the program's unlock prompt was open, the person opened the
// keyring another way (the desktop's own unlock, another program) and left the prompt
// as it was; the program made no further keyring call for the rest of the run, and
// what ended meanwhile waited for the next start. Once the collection is open the key
// is had (by the ask that waits, or by the next one after the back-off) and what
// waits joins the history in the same run; the prompt stays for the person.
TEST_F(StoreKeyringTest, AKeyringOpenedAnotherWayWhileOurPromptIsOpenGivesTheKeyInTheSameRun)
{
    struct Case
    {
        const char *name;
        bool askWaits; // an ask still waits for the prompt when the keyring is opened
    };
    const Case cases[] = {
        {"opened after the ask stopped waiting", false},
        {"opened while an ask waits", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        QtKeychainSecretStore keyring(c.askWaits ? std::chrono::seconds(60) : std::chrono::seconds(1));
        ASSERT_NO_FATAL_FAILURE(freshKeyring(keyring));
        // A home in use: the key in the keyring, and a first session.
        store = storeOn(keyring);
        const FocusSession first = makeSession(clock.now().addDays(-1));
        store->appendSession(first);
        ASSERT_TRUE(store->flush());
        store.reset();

        // The next start finds the keyring locked, and its unlock prompt stays open.
        PrivateBus desktop;
        if (const std::optional<QString> problem =
                desktop.startOn(PrivateKeyring::address(), QStringLiteral("unanswered_prompter.py")))
            return desktopMissing(*problem);
        ASSERT_TRUE(PrivateKeyring::lock());
        store = storeOn(keyring);
        const FocusSession ended = makeSession(clock.now().addSecs(-1800), 1500);
        std::optional<SaveResult> outcome;
        store->saveAndSyncSession(ended, false, [&](SaveResult result, const QString &) { outcome = result; });
        ASSERT_TRUE(desktop.waitForLine(QStringLiteral("prompt")));
        if (!c.askWaits) {
            store->flush();
            EXPECT_EQ(outcome, SaveResult::keptSealed);
        }

        logs.clear();
        ASSERT_TRUE(PrivateKeyring::unlock());
        if (!c.askWaits)
            clock.advance(double(std::chrono::seconds(SessionCrypto::kFirstRetry).count()));
        EXPECT_TRUE(store->flush());
        if (c.askWaits) {
            EXPECT_EQ(outcome, SaveResult::saved);
        } else {
            EXPECT_TRUE(logs.contains("1 session kept sealed while the keyring was away joined the history"))
                << logs.printed().join(u'\n').toStdString();
        }
        EXPECT_EQ(idsOf(store->loadSessions()), (std::vector<QUuid>{first.id, ended.id}));
        const QStringList waiting = entries(store->ownerFolderPath(SessionPersistenceManager::kLocalOwner),
                                            QStringLiteral("sessions.pending*"));
        EXPECT_TRUE(waiting.isEmpty()) << waiting.join(u' ').toStdString();
        store.reset();
    }
}
