// One program per person: a second start hands its addresses to the first over a
// local socket of its user; what arrives is checked before it is used.
#include "app/SingleInstance.h"

#include "AsyncWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Each test gets a fresh temporary folder for the socket path, removed with the fixture.
class SingleInstanceTest : public ::testing::Test
{
protected:
    QString name() const { return dir.path() + "/tamlo.instance"; }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SingleInstanceTest, TheSecondStartHandsItsAddressesToTheFirst)
{
    SingleInstance first(name());
    // claim returns false only when its addresses went to a running listener; true means this
    // process goes on, listening or not.
    ASSERT_TRUE(first.claim({}));
    EXPECT_TRUE(first.isListening());
    // Each messageReceived is recorded; argument 0 holds the QList<QUrl> that arrived.
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // The second start runs in another process; here its send blocks, so the first
    // answers from the event loop meanwhile only after it returns.
    SingleInstance second(name());
    const QList<QUrl> urls{QUrl("tamlo://auth-callback?code=abc&state=x"), QUrl("tamlo://auth-callback?error=denied")};
    // The second start finds the first listening, so it sends both addresses and does not listen
    // itself.
    EXPECT_FALSE(second.claim(urls));
    EXPECT_FALSE(second.isListening());

    // spinUntil runs the event loop until the first instance has read and emitted the message.
    ASSERT_TRUE(spinUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received[0][0].value<QList<QUrl>>(), urls);

    // A plain second start (a reopen) arrives with no addresses.
    SingleInstance third(name());
    EXPECT_FALSE(third.claim({}));
    ASSERT_TRUE(spinUntil([&] { return received.count() == 2; }));
    // An empty claim still sends a message, which arrives as an empty list.
    EXPECT_TRUE(received[1][0].value<QList<QUrl>>().isEmpty());
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedProgramIsTakenOver)
{
    // A socket file nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-filled so sun_path stays NUL-terminated after the path bytes are copied, as long as the
    // path is shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = name().toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // bind makes the socket file; closing without listen leaves a file that refuses connections.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);

    SingleInstance instance(name());
    // With a 500 ms limit the claim must get past the dead file and listen on the same name.
    EXPECT_TRUE(instance.claim({}, std::chrono::milliseconds(500)));
    EXPECT_TRUE(instance.isListening());
}

TEST_F(SingleInstanceTest, AMessageTooLargeIsDroppedAndTheListenerGoesOn)
{
    SingleInstance first(name());
    ASSERT_TRUE(first.claim({}));
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // A raw client, not a SingleInstance, sends more than kMaxMessageBytes.
    QLocalSocket flood;
    flood.connectToServer(name());
    ASSERT_TRUE(flood.waitForConnected(3000));
    flood.write(QByteArray(SingleInstance::kMaxMessageBytes + 1024, 'a'));
    // Keeps flushing until the listener drops the connection; no message is emitted for it.
    ASSERT_TRUE(spinUntil([&] {
        flood.waitForBytesWritten(10);
        return flood.state() == QLocalSocket::UnconnectedState;
    }));

    SingleInstance second(name());
    // The listener still serves the next start: the count reaches 1 only with this message.
    EXPECT_FALSE(second.claim({QUrl("tamlo://auth-callback")}));
    ASSERT_TRUE(spinUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received[0][0].value<QList<QUrl>>(), QList<QUrl>{QUrl("tamlo://auth-callback")});
}

TEST(SingleInstanceMessages, OnlyAddressesWithASchemeCount)
{
    // Only arguments that read as addresses with a scheme are kept: "--verbose", "notes.txt" and
    // "tamlo:" are dropped, "x-y:z" is kept.
    EXPECT_EQ(
        SingleInstance::urlArguments({"tamlo://auth-callback?code=1", "--verbose", "notes.txt", "x-y:z", "tamlo:"}),
        (QList<QUrl>{QUrl("tamlo://auth-callback?code=1"), QUrl("x-y:z")}));

    // One address per line; empty lines and lines that give no address with a scheme are skipped.
    const QList<QUrl> parsed = SingleInstance::parseMessage("tamlo://a\nnot a url\n\n%%%\nhttps://example.com/x\n");
    EXPECT_EQ(parsed, (QList<QUrl>{QUrl("tamlo://a"), QUrl("https://example.com/x")}));

    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += "tamlo://auth-callback?n=" + QByteArray::number(i) + "\n";
    // 40 lines exceed kMaxUrls, and the result holds exactly kMaxUrls.
    EXPECT_EQ(SingleInstance::parseMessage(many).size(), SingleInstance::kMaxUrls);

    const QList<QUrl> round{QUrl("tamlo://auth-callback?code=a%2Bb&state=c d")};
    // makeMessage and parseMessage round-trip escaped characters and a space unchanged.
    EXPECT_EQ(SingleInstance::parseMessage(SingleInstance::makeMessage(round)), round);
}

TEST(SingleInstanceMessages, TheSocketLivesInAFolderOfTheUserAlone)
{
    // The environment change lasts for the process; both variables are unset before the test ends.
    qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(SingleInstance::socketName("com.quellhaven.tamlo"), "/run/user/1000/com.quellhaven.tamlo.instance");

    // Without a runtime folder: a private folder of the temporary folder, made at the claim.
    QTemporaryDir temporary;
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    const QString name = SingleInstance::socketName("com.quellhaven.tamlo");
    // Without XDG_RUNTIME_DIR the folder under TMPDIR carries the user id, so users do not share
    // it.
    EXPECT_EQ(name, temporary.path() + "/tamlo-" + QString::number(::getuid()) + "/com.quellhaven.tamlo.instance");
    SingleInstance instance(name);
    EXPECT_TRUE(instance.claim({}));
    EXPECT_TRUE(instance.isListening());
    struct stat folder
    {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(name).path()).constData(), &folder), 0);
    // The claim creates the folder readable and writable by its owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    qunsetenv("TMPDIR");
}

TEST_F(SingleInstanceTest, AFolderOthersCanChangeIsNotUsed)
{
    // Someone made the folder first, open to all, and listens in it.
    const QString folder = dir.path() + "/tamlo-shared";
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString name = folder + "/tamlo.instance";
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(name));

    SingleInstance instance(name);
    // claim returns true without listening, and nothing is sent to the listener already in the
    // folder.
    EXPECT_TRUE(instance.claim({QUrl("tamlo://auth-callback?code=secret")}, std::chrono::milliseconds(500)));
    EXPECT_FALSE(instance.isListening());
    // The predicate never holds, so this just runs the event loop for 200 ms to let a connection
    // arrive, if one was made.
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(squatter.hasPendingConnections());
}

TEST_F(SingleInstanceTest, AFolderOfAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const QString folder = dir.path() + "/tamlo-other";
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    // Needs root, as the skip above says; the folder is handed to another user id.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);

    SingleInstance instance(folder + "/tamlo.instance");
    // claim neither listens in nor sends to a folder owned by another user.
    EXPECT_TRUE(instance.claim({}, std::chrono::milliseconds(500)));
    EXPECT_FALSE(instance.isListening());
}

TEST_F(SingleInstanceTest, AListenerOfAnotherUserGetsNoAddress)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "listening as another user needs root";
    // A socket bound here and listened on as another user (peer credentials are taken
    // when listening).
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = name().toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    // The listen runs under another effective user id so the listener's peer credentials differ;
    // root is restored before the listen result is checked, so a failed check does not leave the
    // test without root.
    ASSERT_EQ(::seteuid(65534), 0);
    const int listened = ::listen(fd, 4);
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(listened, 0);

    SingleInstance instance(name());
    // claim sends nothing to the foreign listener and listens on the name itself.
    EXPECT_TRUE(instance.claim({QUrl("tamlo://auth-callback?code=secret")}, std::chrono::milliseconds(500)));
    EXPECT_TRUE(instance.isListening());

    // The foreign listener may have been connected to, but it got no byte.
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
    if (client >= 0) {
        char byte = 0;
        EXPECT_LE(::recv(client, &byte, 1, 0), 0);
        ::close(client);
    }
    ::close(fd);
}
