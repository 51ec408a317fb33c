// Revealing an exported file: through a file manager's stand-in on a private session
// bus, and the folder opened where no file manager answers.
#include "platform/linux/FreedesktopFileRevealer.h"

#include "AsyncWait.h"
#include "FakeUrlOpener.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Plays the file manager on the private bus: the class info names the interface under which
// ShowItems is exported, and each call is recorded for the test to inspect.
class FileManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per ShowItems call, holding that call's list of URIs.
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    // ExportAllSlots exports this slot under its own name, so the name and argument types must
    // match the interface method the revealer calls.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown << uris;
        startupIds << startupId;
    }
};

class FileRevealerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        // --print-address=1 writes the bus address to standard output, which is read as the first
        // line below.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(10000));
        QDeadlineTimer deadline(15000);
        // Waits up to 15 seconds, in 200 ms steps, for a whole line; if none comes, the empty
        // address fails the test.
        while (!daemon.canReadLine() && !deadline.hasExpired())
            daemon.waitForReadyRead(200);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not announce its address";
    }

    void TearDown() override
    {
        // Named connections are dropped before the daemon dies, so the next test's connectToBus
        // with the same names does not get back a connection to this dead bus.
        QDBusConnection::disconnectFromBus("standin");
        QDBusConnection::disconnectFromBus("program");
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    QProcess daemon;
    QString address;
    FakeUrlOpener folders;
};

TEST_F(FileRevealerTest, TheFileManagerSelectsTheFile)
{
    FileManagerStandIn fileManager;
    QDBusConnection standIn = QDBusConnection::connectToBus(address, "standin");
    ASSERT_TRUE(standIn.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(standIn.registerService("org.freedesktop.FileManager1"));

    FreedesktopFileRevealer revealer(QDBusConnection::connectToBus(address, "program"), folders);
    // The space becomes %20 and # becomes %23 in the URI, as checked below.
    revealer.revealFile("/home/ada/Downloads/tamlo data #1.json");

    ASSERT_TRUE(spinUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown.front(), QStringList{"file:///home/ada/Downloads/tamlo%20data%20%231.json"});
    EXPECT_EQ(fileManager.startupIds.front(), "");
    EXPECT_TRUE(folders.opened.isEmpty());
}

TEST_F(FileRevealerTest, WithoutAFileManagerTheFolderOpens)
{
    // No service owns the file manager's name on this bus, so the revealer must fall back to
    // opening the containing folder.
    FreedesktopFileRevealer revealer(QDBusConnection::connectToBus(address, "program"), folders);
    revealer.revealFile("/home/ada/Downloads/tamlo-data-export-1.json");

    ASSERT_TRUE(spinUntil([&] { return !folders.opened.isEmpty(); }));
    EXPECT_EQ(folders.opened, QList<QUrl>{QUrl::fromLocalFile("/home/ada/Downloads")});
}

TEST_F(FileRevealerTest, WithoutASessionBusTheFolderOpensAtOnce)
{
    // A connection with an empty name is not connected: the folder is opened within revealFile
    // itself, with no spinning before the check.
    FreedesktopFileRevealer revealer(QDBusConnection(QString()), folders);
    revealer.revealFile("/tmp/export.json");
    EXPECT_EQ(folders.opened, QList<QUrl>{QUrl::fromLocalFile("/tmp")});
}

} // namespace

#include "FileRevealerTest.moc"
