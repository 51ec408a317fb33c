// The real program where the world is not kind to its files: a data folder on a
// file system that fills up, a keyring locked before the program starts, and a FIFO
// where the sessions file should be. Sessions are neither lost nor reported saved
// when they were not, and quitting is neither held nor blamed on the wrong cause.
#include "IntegrationFixture.h"

#include "engine/FocusSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class NothingLostTest : public IntegrationTest
{
protected:
    // An earlier run with the keyring open: the key, and a first session.
    void saveAFirstSession()
    {
        RunningProgram earlier(environment());
        ASSERT_TRUE(earlier.started());
        ASSERT_TRUE(earlier.waitFor(kLaunched)) << earlier.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        work(70000);
        ASSERT_EQ(earlier.stop(SIGTERM), 0) << earlier.output().toStdString();
        ASSERT_TRUE(earlier.output().contains("✅ [Persistence] Saved 1 sessions locally"))
            << earlier.output().toStdString();
    }
};

// A small tmpfs for the life of the object, as the program's data folder.
class SmallFileSystem
{
public:
    SmallFileSystem() = default;
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    ~SmallFileSystem()
    {
        if (!m_path.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }

    // Nothing, or why it cannot be mounted here.
    std::optional<QString> mount(const QString &path)
    {
        QDir().mkpath(path);
        if (::mount("tamlo-test", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=512k,mode=0700") != 0)
            return QStringLiteral("a tmpfs cannot be mounted here (%1); it needs CAP_SYS_ADMIN")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_path = path;
        return std::nullopt;
    }

    // Takes every free byte, as a full disk does.
    void fill()
    {
        QFile filler(m_path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }
    void empty() { QFile::remove(m_path + QStringLiteral("/filler")); }

private:
    QString m_path;
};

// Locks or opens the private keyring (tests/support/keyring_lock.py).
bool setKeyring(const QString &action, const QString &busAddress)
{
    QProcess helper;
    helper.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("TAMLO_SOURCE_DIR") + QStringLiteral("/tests/support/keyring_lock.py"), action,
                  busAddress});
    return helper.waitForFinished(30000) && helper.exitCode() == 0;
}

} // namespace

// A data folder whose file system fills up: the save at SIGTERM fails and says so,
// nothing claims "Saved", no empty file takes the history's place, and the session
// comes back from its checkpoint at the next start.
TEST_F(NothingLostTest, AFullDataFolderNeitherEmptiesTheHistoryNorClaimsSaved)
{
    SmallFileSystem dataFolder;
    if (const std::optional<QString> problem = dataFolder.mount(productFolder()))
        return desktopMissing(*problem);
    openWindow("alpha");
    const QString checkpoint = productFolder() + "/Users/local/session_checkpoint.json";
    {
        RunningProgram tamlo(environment());
        ASSERT_TRUE(tamlo.started());
        ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        work(70000); // past a minute of work: the session has its checkpoint
        ASSERT_TRUE(QFileInfo::exists(checkpoint)) << tamlo.output().toStdString();
        const qint64 checkpointSize = QFileInfo(checkpoint).size();
        ASSERT_GT(checkpointSize, 0);

        dataFolder.fill();
        EXPECT_EQ(tamlo.stop(SIGTERM, 20000), 0) << tamlo.output().toStdString();
        const QString output = tamlo.output();
        EXPECT_TRUE(output.contains("❌ [Persistence] Failed to save sessions: No space left on device"))
            << output.toStdString();
        EXPECT_TRUE(output.contains("❌ [TamloApp] Sessions could not be saved")) << output.toStdString();
        EXPECT_TRUE(output.contains("1 stays in its checkpoint for the next start")) << output.toStdString();
        EXPECT_FALSE(output.contains("✅ [Persistence] Saved")) << output.toStdString();
        EXPECT_FALSE(output.contains("Session ended and saved")) << output.toStdString();
        // Nothing short in the place of a good file.
        EXPECT_TRUE(!QFileInfo::exists(sessionFile()) || QFileInfo(sessionFile()).size() > 0);
        EXPECT_EQ(QFileInfo(checkpoint).size(), checkpointSize);
    }

    // Room again: the next start recovers the session and keeps it.
    dataFolder.empty();
    RunningProgram next(environment());
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitFor("✅ [Persistence] Recovered session")) << next.output().toStdString();
    EXPECT_EQ(next.stop(SIGTERM), 0) << next.output().toStdString();
    const auto sessions = readSessions(sessionFile());
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().primaryApp, "Alpha Notes");
    EXPECT_FALSE(QFileInfo::exists(checkpoint));
}

// A keyring locked before the program starts (a desktop that logs in by itself): the
// session is sealed for later, nothing in the clear, the quit says so, and once the
// keyring is open the next start puts it in the history.
TEST_F(NothingLostTest, AKeyringLockedBeforeStartKeepsTheSessionUntilItOpens)
{
    openWindow("alpha");
    ASSERT_NO_FATAL_FAILURE(saveAFirstSession());
    const QByteArray sealedBefore = [&] {
        QFile file(sessionFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(setKeyring("lock", busAddress));

    const QString pending = productFolder() + "/Users/local/sessions.pending";
    {
        RunningProgram tamlo(environment());
        ASSERT_TRUE(tamlo.started());
        ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        work(70000);
        EXPECT_EQ(tamlo.stop(SIGTERM, 20000), 0) << tamlo.output().toStdString();
        const QString output = tamlo.output();
        EXPECT_TRUE(output.contains("⚠️ [TamloApp] Sessions kept sealed for later")) << output.toStdString();
        EXPECT_TRUE(output.contains("1 sealed until the session key can be had")) << output.toStdString();
        EXPECT_FALSE(output.contains("stays in its checkpoint")) << output.toStdString();
        EXPECT_FALSE(output.contains("✅ [Persistence] Saved")) << output.toStdString();
    }
    QFile file(sessionFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sealedBefore);
    QFile sealed(pending);
    ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
    const QByteArray waiting = sealed.readAll();
    EXPECT_FALSE(waiting.contains("Alpha Notes"));
    EXPECT_FALSE(waiting.contains("startTime"));

    // The person opens the keyring; the next start puts the session in the history.
    ASSERT_TRUE(setKeyring("unlock", busAddress));
    RunningProgram next(environment());
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitFor("kept sealed while the keyring was away joined the history"))
        << next.output().toStdString();
    EXPECT_EQ(next.stop(SIGTERM), 0) << next.output().toStdString();
    const auto sessions = readSessions(sessionFile());
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(pending));
}

// A run that is killed while the keyring is locked, on a home that has its key: its
// checkpoint, sealed for later, cannot be opened at the next start, which the keyring
// finds locked too. That run's own checkpoint and the end of its session neither
// replace the killed run's nor take it away; once the keyring is open both runs join
// the history.
TEST_F(NothingLostTest, ARunKilledWhileTheKeyringIsLockedIsNotLostToTheNextRun)
{
    openWindow("alpha");
    ASSERT_NO_FATAL_FAILURE(saveAFirstSession());
    ASSERT_TRUE(setKeyring("lock", busAddress));
    const QString userFolder = productFolder() + "/Users/local";
    const QString pendingCheckpoint = userFolder + "/session_checkpoint.pending";
    {
        RunningProgram killed(environment());
        ASSERT_TRUE(killed.started());
        ASSERT_TRUE(killed.waitFor(kLaunched)) << killed.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        work(70000);
        ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(pendingCheckpoint); }, 60000))
            << killed.output().toStdString();
        killed.stop(SIGKILL);
    }
    const auto keptAside = [&] {
        return QDir(userFolder).entryList({"session_checkpoint.pending.earlier-*"}, QDir::Files);
    };
    {
        RunningProgram next(environment());
        ASSERT_TRUE(next.started());
        ASSERT_TRUE(next.waitFor(kLaunched)) << next.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        work(70000);
        // Its own checkpoint, beside the killed run's.
        ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(pendingCheckpoint) && !keptAside().isEmpty(); }, 60000))
            << next.output().toStdString();
        EXPECT_EQ(next.stop(SIGTERM, 20000), 0) << next.output().toStdString();
        EXPECT_TRUE(next.output().contains("1 sealed until the session key can be had")) << next.output().toStdString();
    }
    EXPECT_EQ(keptAside().size(), 1);

    // The person opens the keyring; the next start puts both runs in the history.
    ASSERT_TRUE(setKeyring("unlock", busAddress));
    RunningProgram opened(environment());
    ASSERT_TRUE(opened.started());
    ASSERT_TRUE(opened.waitFor("✅ [Persistence] Recovered session")) << opened.output().toStdString();
    ASSERT_TRUE(opened.waitFor(kLaunched)) << opened.output().toStdString();
    EXPECT_EQ(opened.stop(SIGTERM), 0) << opened.output().toStdString();
    const auto sessions = readSessions(sessionFile());
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->size(), 3u);
    EXPECT_TRUE(keptAside().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pendingCheckpoint));
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/sessions.pending"));
}

// The very first start of a fresh home with the keyring locked (a desktop that logs in
// by itself and opens the keyring later): no key pair for sessions that wait exists
// yet. The run is kept all the same, sealed with an interim key the person alone can
// read, across a quit and a start that still finds the keyring locked; once the
// keyring is open it joins the history under the keyring's key and nothing of the
// interim key is left.
TEST_F(NothingLostTest, AKeyringLockedAtTheVeryFirstStartLosesNothing)
{
    openWindow("alpha");
    ASSERT_TRUE(setKeyring("lock", busAddress));
    const QString interimKey = productFolder() + "/.pending_key.interim";
    const QString pending = productFolder() + "/Users/local/sessions.pending";
    const QString pendingCheckpoint = productFolder() + "/Users/local/session_checkpoint.pending";
    {
        RunningProgram tamlo(environment());
        ASSERT_TRUE(tamlo.started());
        ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
        ASSERT_TRUE(activate("alpha"));
        work(70000); // past a minute of work: the session has its checkpoint
        // A keyring that prompts makes the first ask wait for its answer.
        ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(pendingCheckpoint); }, 60000))
            << tamlo.output().toStdString();
        EXPECT_EQ(tamlo.stop(SIGTERM, 20000), 0) << tamlo.output().toStdString();
        const QString output = tamlo.output();
        EXPECT_TRUE(output.contains("an interim key kept in")) << output.toStdString();
        EXPECT_TRUE(output.contains("1 sealed until the session key can be had")) << output.toStdString();
        EXPECT_FALSE(output.contains("lost when the program ends")) << output.toStdString();
        EXPECT_FALSE(output.contains("Failed to save checkpoint")) << output.toStdString();
    }
    for (const QString &path : {pending, interimKey}) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() &
                      ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  QFileDevice::Permissions())
            << path.toStdString();
    }
    QFile sealed(pending);
    ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
    const QByteArray waiting = sealed.readAll();
    EXPECT_FALSE(waiting.contains("Alpha Notes"));
    EXPECT_FALSE(waiting.contains("startTime"));

    // A start that still finds the keyring locked keeps what waits.
    {
        RunningProgram again(environment());
        ASSERT_TRUE(again.started());
        ASSERT_TRUE(again.waitFor(kLaunched)) << again.output().toStdString();
        EXPECT_EQ(again.stop(SIGTERM, 20000), 0) << again.output().toStdString();
        EXPECT_FALSE(again.output().contains("lost when the program ends")) << again.output().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(pending));
    EXPECT_TRUE(QFileInfo::exists(interimKey));

    // The person opens the keyring; the next start puts the run in the history.
    ASSERT_TRUE(setKeyring("unlock", busAddress));
    RunningProgram next(environment());
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitFor("kept sealed while the keyring was away joined the history"))
        << next.output().toStdString();
    ASSERT_TRUE(next.waitFor("The interim key is gone")) << next.output().toStdString();
    EXPECT_EQ(next.stop(SIGTERM), 0) << next.output().toStdString();
    const auto sessions = readSessions(sessionFile());
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().primaryApp, "Alpha Notes");
    EXPECT_GE(sessions->front().activeDuration, 60);
    EXPECT_FALSE(QFileInfo::exists(pending));
    EXPECT_FALSE(QFileInfo::exists(pendingCheckpoint));
    EXPECT_FALSE(QFileInfo::exists(interimKey));
}

// A FIFO where the sessions file should be would hold the store's worker for ever,
// and the quit with it: it is set aside, said, and SIGTERM is honoured at once.
TEST_F(NothingLostTest, AFifoInPlaceOfTheSessionsFileHoldsNeitherTheStartNorTheQuit)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sessionFile()).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(sessionFile()).constData(), 0600), 0);
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();
    EXPECT_EQ(tamlo.stop(SIGTERM, 20000), 0) << tamlo.output().toStdString();
    const QString output = tamlo.output();
    EXPECT_TRUE(output.contains("sessions.json is not a regular file")) << output.toStdString();
    EXPECT_TRUE(output.contains("✅ [TamloApp] Sessions saved before system event")) << output.toStdString();
    EXPECT_FALSE(output.contains("keyring")) << output.toStdString();
    EXPECT_FALSE(QFileInfo(sessionFile()).exists() && !QFileInfo(sessionFile()).isFile());
}
