// One program per person without a runtime folder: a local attacker who listens at
// the old predictable socket name, or who opened the private folder first, neither
// gets the sign-in callback nor keeps the program from starting.
#include "IntegrationFixture.h"

#include <QDir>
#include <QLocalServer>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamlo::test;

namespace {

class SingleInstanceIntegrationTest : public IntegrationTest
{
protected:
    QProcessEnvironment withoutRuntimeFolder() const
    {
        QProcessEnvironment env = environment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", temporary());
        return env;
    }
    QString temporary() const { return home.path() + "/tmp"; }
    QString privateFolder() const { return temporary() + "/tamlo-" + QString::number(::getuid()); }
    static QString socketFile() { return QStringLiteral("com.quellhaven.tamlo.instance"); }
};

} // namespace

TEST_F(SingleInstanceIntegrationTest, TheCallbackGoesOnlyToTheUsersOwnProgram)
{
    ASSERT_TRUE(QDir().mkpath(temporary()));
    // Someone listens where earlier builds put the socket without a runtime folder.
    QLocalServer oldName;
    ASSERT_TRUE(oldName.listen(temporary() + "/com.quellhaven.tamlo.instance-" + QString::number(::getuid())));

    RunningProgram tamlo(withoutRuntimeFolder());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
    struct stat folder
    {};
    ASSERT_EQ(::stat(QFile::encodeName(privateFolder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    RunningProgram second(withoutRuntimeFolder(), {"tamlo://auth-callback?code=SECRETCODE&state=s"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(tamlo.isRunning());
    EXPECT_FALSE(oldName.hasPendingConnections());
    EXPECT_EQ(tamlo.stop(SIGTERM), 0);
}

TEST_F(SingleInstanceIntegrationTest, AFolderSomeoneElseOpenedIsNotUsed)
{
    // The private folder's name, made first and open to everybody, with a listener.
    ASSERT_TRUE(QDir().mkpath(privateFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(privateFolder()).constData(), 0777), 0);
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(privateFolder() + "/" + socketFile()));

    RunningProgram tamlo(withoutRuntimeFolder(), {"tamlo://auth-callback?code=SECRETCODE&state=s"});
    ASSERT_TRUE(tamlo.started());
    EXPECT_TRUE(tamlo.waitFor("⚠️ [SingleInstance] The folder " + privateFolder() + " is open to other users"))
        << tamlo.output().toStdString();
    ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
    EXPECT_FALSE(squatter.hasPendingConnections());
    EXPECT_EQ(tamlo.stop(SIGTERM), 0);
}
