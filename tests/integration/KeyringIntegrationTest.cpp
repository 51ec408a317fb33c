// The real program on desktops whose keyring cannot help: a session bus with no
// Secret Service at all, and one whose Secret Service takes every call and never
// answers (tests/support/silent_secret_service.py), as a keyring whose unlock prompt
// nobody sees. Sessions are neither lost nor reported saved when they were not, and
// quitting waits for the keyring only a few seconds and says so truly; nor do the
// tray and the extension server wait for it at start-up.
#include "IntegrationFixture.h"

#include "engine/FocusSession.h"
#include "store/SessionCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

using KeyringIntegrationTest = IntegrationTest;

// The permission bits of a file or folder; -1 when it does not exist.
int modeOf(const QString &path)
{
    struct stat status
    {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

} // namespace

TEST_F(KeyringIntegrationTest, WithoutAKeyringSessionsAreSealedWithAnOwnerOnlyKeyFile)
{
    PrivateBus sessionBus;
    if (const std::optional<QString> problem = sessionBus.start())
        return desktopMissing(*problem);
    busAddress = sessionBus.address();
    openWindow("alpha");
    const QString keyFile = productFolder() + "/" + SessionCrypto::kKeyFileName;
    const QString notice = "No keyring on this desktop: the session key is kept in " + keyFile;
    {
        RunningProgram tamlo(environment());
        ASSERT_TRUE(tamlo.started());
        ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        work(70000);
        EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
        const QString output = tamlo.output();
        EXPECT_TRUE(output.contains("✅ [Persistence] Saved 1 sessions locally")) << output.toStdString();
        EXPECT_EQ(output.count(notice), 1) << output.toStdString();
    }
    EXPECT_EQ(modeOf(keyFile), 0600);
    EXPECT_EQ(modeOf(productFolder()), 0700);
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray key = file.readAll();
    const auto sessions = readSealedSessions(sessionFile(), key);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().primaryApp, "Alpha Notes");

    // The next start opens them with the same key file and keeps them.
    RunningProgram next(environment());
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitFor(kLaunched)) << next.output().toStdString();
    EXPECT_EQ(next.stop(SIGTERM), 0);
    EXPECT_FALSE(next.output().contains(notice));
    const auto kept = readSealedSessions(sessionFile(), key);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
}

TEST_F(KeyringIntegrationTest, AKeyringThatNeverAnswersHoldsNeitherTheQuitNorAFalseSaved)
{
    PrivateBus sessionBus;
    if (const std::optional<QString> problem = sessionBus.start("silent_secret_service.py"))
        return desktopMissing(*problem);
    busAddress = sessionBus.address();
    openWindow("alpha");

    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
    ASSERT_TRUE(activate("alpha"));
    work(70000);
    ASSERT_TRUE(sessionBus.waitForLine("call ")) << "the program never asked the keyring";

    // Quitting waits a few seconds for the keyring, then ends and says so.
    EXPECT_EQ(tamlo.stop(SIGTERM, 15000), 0) << tamlo.output().toStdString();
    const QString output = tamlo.output();
    EXPECT_TRUE(output.contains("⚠️ [TamloApp] Sessions not saved in time") ||
                output.contains("❌ [TamloApp] Sessions could not be saved"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("✅ [Persistence] Saved")) << output.toStdString();
    EXPECT_FALSE(output.contains("Sessions saved before system event")) << output.toStdString();
    // It waited for the keyring alone: there is no backend to wait for, nor to blame.
    EXPECT_FALSE(output.contains("[TamloApp] The backend")) << output.toStdString();
    // A keyring call the quit stopped waiting for is put down to the quit.
    if (output.contains("⚠️ [TamloApp] Sessions not saved in time")) {
        EXPECT_TRUE(output.contains("The program ended before the keyring answered")) << output.toStdString();
    }
    // Nothing was written without a key: no new key, no file sealed with one.
    EXPECT_FALSE(QFileInfo::exists(sessionFile()));
    EXPECT_FALSE(QFileInfo::exists(productFolder() + "/" + SessionCrypto::kKeyFileName));
}

// The tray and the extension server come up while the keyring has not answered the
// start's first load: sessions from an earlier run, and a keyring that is silent.
TEST(KeyringDesktopTest, TheTrayAndTheExtensionServerDoNotWaitForASilentKeyring)
{
    if (!QFileInfo::exists(programPath()))
        return desktopMissing(QStringLiteral("the program is not built: ") + programPath());
    ProgramDesktop desktop;
    if (const std::optional<QString> problem = desktop.start({.tray = true, .accessibility = false}))
        return desktopMissing(*problem);
    PrivateBus sessionBus;
    if (const std::optional<QString> problem = sessionBus.start("silent_secret_service.py"))
        return desktopMissing(*problem);
    const QString sessions = desktop.home() + "/data/Tamlo/Users/local/sessions.json";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sessions).absolutePath()));
    QFile sealed(sessions);
    ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
    sealed.write(QByteArray(256, 'x'));
    sealed.close();

    QProcessEnvironment environment = desktop.programEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus.address());
    RunningProgram tamlo(environment);
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(sessionBus.waitForLine("call ")) << "the program never asked the keyring";
    EXPECT_TRUE(desktop.trayIcon().has_value()) << tamlo.output().toStdString();
    EXPECT_TRUE(extensionIsServed(15000)) << tamlo.output().toStdString();
    // All that while the keyring kept the key: the program has not given up on it yet.
    EXPECT_FALSE(tamlo.output().contains("The keyring did not give the session key")) << tamlo.output().toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM, 15000), 0) << tamlo.output().toStdString();
    EXPECT_EQ(QFileInfo(sessions).size(), 256); // left for the keyring's return
}
