/*
 * Tests verifying a downloaded archive against an Ed25519 signature, classifying where the program
 * runs, and installing an archive into a self-updating installation. Every archive is built with
 * makeTarGz from tamloTree entries and written to a temporary file before verifyArchive or an
 * install reads it. Installs always go through UpdateInstallation::locate on the installation's
 * program. Each refused install is checked to leave the running version, the "current" link and
 * the version folders as they were.
 */
#include "updates/UpdateInstallation.h"
#include "updates/UpdateSignature.h"

#include "TestCrypto.h"
#include "UpdateFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The path is returned so that a call can be used inline. A file that cannot be opened is recorded
// only as a gtest failure, and the test goes on.
QString writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
}

// --- Signatures ----------------------------------------------------------------------

TEST(UpdateSignatureTest, AcceptsOnlyTheWholeArchiveSignedWithTheKey)
{
    // There are two independent key pairs, so a signature from the wrong key can be tested.
    const Ed25519TestKey key;
    const Ed25519TestKey otherKey;
    const QByteArray archive = makeTarGz(tamloTree(QStringLiteral("1.1")));
    const QByteArray signature = key.sign(archive);
    QByteArray tampered = archive;
    // Flipping the lowest bit of the middle byte changes the content while keeping its length.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x01);
    QByteArray badSignature = signature;
    // Flipping the top bit of the first byte gives a signature of the right length that does not
    // match.
    badSignature[0] = char(badSignature[0] ^ 0x80);

    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray file;
        qint64 length;
        QByteArray publicKey;
        QByteArray signature;
        const char *failure; // empty: accepted
    };
    // The length is the announced size, passed separately from the file. "truncated" and "longer
    // than announced" differ from it and fail as incomplete. "empty" announces 0, so it passes the
    // length check and then fails on the signature.
    const Case cases[] = {
        {"signed", archive, archive.size(), key.publicKey(), signature, ""},
        {"tampered", tampered, archive.size(), key.publicKey(), signature, "signature is not valid"},
        {"another key", archive, archive.size(), otherKey.publicKey(), signature, "signature is not valid"},
        {"another signature", archive, archive.size(), key.publicKey(), badSignature, "signature is not valid"},
        {"another key's signature", archive, archive.size(), key.publicKey(), otherKey.sign(archive),
         "signature is not valid"},
        {"truncated", archive.chopped(100), archive.size(), key.publicKey(), signature, "incomplete"},
        {"longer than announced", archive + "x", archive.size(), key.publicKey(), signature, "incomplete"},
        {"empty", {}, 0, key.publicKey(), signature, "signature is not valid"},
        {"short key", archive, archive.size(), key.publicKey().chopped(1), signature, "signature is not valid"},
        {"short signature", archive, archive.size(), key.publicKey(), signature.chopped(1), "signature is not valid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so no content carries over from one case to the
        // next.
        const QString path = writeFile(dir.filePath(QStringLiteral("archive")), c.file);
        // nullopt means the archive is accepted; otherwise the result is the message that says why
        // it is not.
        const auto failure = verifyArchive(path, c.length, c.publicKey, c.signature);
        if (*c.failure == '\0')
            EXPECT_EQ(failure, std::nullopt);
        else
            EXPECT_TRUE(failure && failure->contains(QString::fromUtf8(c.failure)))
                << failure.value_or(QString()).toStdString();
    }
    // A file that does not exist must yield a failure message rather than acceptance.
    EXPECT_FALSE(verifyArchive(dir.filePath(QStringLiteral("missing")), 10, key.publicKey(), signature) ==
                 std::nullopt);
}

TEST(UpdateSignatureTest, TheBuiltInKeyIsAnEd25519PublicKey)
{
    // An Ed25519 public key is always 32 bytes.
    EXPECT_EQ(builtInUpdatePublicKey().size(), 32);
}

// --- Where the program is installed ---------------------------------------------------

TEST(UpdateInstallationTest, OnlyASelfUpdatingInstallationInstalls)
{
    const TestInstallation installed(QStringLiteral("1.0"));
    // The located installation is the one whose program lies in versions/1.0 under a root that has
    // a "current" link.
    const UpdateInstallation self = UpdateInstallation::locate(installed.program());
    EXPECT_EQ(self.kind(), UpdateInstallation::Kind::selfUpdating);
    EXPECT_TRUE(self.canInstall());
    EXPECT_TRUE(self.unavailableReason().isEmpty());
    // The program to launch goes through "current", under the root with its path resolved, so a
    // restart picks up whichever version is current.
    EXPECT_EQ(self.launchProgram(), QDir(installed.root()).canonicalPath() + QStringLiteral("/current/bin/tamlo"));

    QTemporaryDir build;
    QDir().mkpath(build.filePath(QStringLiteral("bin")));
    // The CMakeCache.txt file next to bin is what makes this folder count as a build tree in this
    // test.
    writeFile(build.filePath(QStringLiteral("CMakeCache.txt")), "# build tree\n");
    writeFile(build.filePath(QStringLiteral("bin/tamlo")), "#!/bin/sh\n");
    const UpdateInstallation buildTree = UpdateInstallation::locate(build.filePath(QStringLiteral("bin/tamlo")));
    EXPECT_EQ(buildTree.kind(), UpdateInstallation::Kind::buildTree);
    EXPECT_FALSE(buildTree.canInstall());
    EXPECT_EQ(buildTree.unavailableReason(),
              QStringLiteral("Tamlo runs from a build folder: updates come with the source."));
    EXPECT_EQ(buildTree.launchProgram(), QDir(build.path()).canonicalPath() + QStringLiteral("/bin/tamlo"));

    // An unpacked archive without the "current" link, and a system folder.
    QTemporaryDir plain;
    QDir().mkpath(plain.filePath(QStringLiteral("versions/1.0/bin")));
    writeFile(plain.filePath(QStringLiteral("versions/1.0/bin/tamlo")), "#!/bin/sh\n");
    // Three programs are checked: one in a version folder with no "current" beside it, one in a
    // system folder, and an empty path. All three count as elsewhere and get no downloads folder.
    for (const QString &program :
         {plain.filePath(QStringLiteral("versions/1.0/bin/tamlo")), QStringLiteral("/usr/bin/tamlo"), QString()}) {
        const UpdateInstallation elsewhere = UpdateInstallation::locate(program);
        EXPECT_EQ(elsewhere.kind(), UpdateInstallation::Kind::elsewhere) << program.toStdString();
        EXPECT_TRUE(elsewhere.unavailableReason().contains(QLatin1String("updates come with the source")));
        EXPECT_TRUE(elsewhere.downloadsFolder().isEmpty());
    }
}

TEST(UpdateInstallationTest, AReadOnlyInstallationDoesNotInstall)
{
    // Permission bits do not stop root from writing, so the read-only root would still be writable
    // and the check would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    const TestInstallation installed(QStringLiteral("1.0"));
    // This removes write permission from the root only. The version folders stay as they were.
    QFile::setPermissions(installed.root(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(UpdateInstallation::locate(installed.program()).kind(), UpdateInstallation::Kind::elsewhere);
    // Write permission is restored so that QTemporaryDir can delete the folder.
    QFile::setPermissions(installed.root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// --- Installing -------------------------------------------------------------------------

class UpdateInstallTest : public ::testing::Test
{
protected:
    // Each call writes the archive over the same file in a separate downloads folder. It then
    // installs through the located installation with the announced version and "1.0" as the third
    // argument, which matches the installed version.
    std::optional<QString> install(const QByteArray &archive, const QString &version = QStringLiteral("1.1"))
    {
        const QString path = writeFile(downloads.filePath(QStringLiteral("update.tar.gz")), archive);
        return UpdateInstallation::locate(installed.program()).install(path, version, QStringLiteral("1.0"));
    }

    // The running installation as it was.
    void expectUntouched()
    {
        // After a refusal, the installation must still point to 1.0, hold only 1.0 with its
        // original program, and have no .current-next entry at its root.
        EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.0"));
        EXPECT_EQ(installed.versions(), QStringList{QStringLiteral("1.0")});
        EXPECT_EQ(installed.programText(QStringLiteral("1.0")), QStringLiteral("#!/bin/sh\necho Tamlo 1.0\n"));
        EXPECT_FALSE(QFileInfo::exists(installed.root() + QStringLiteral("/.current-next")));
    }

    // Every test starts from a fresh installation of 1.0 in its own temporary folder.
    TestInstallation installed{QStringLiteral("1.0")};
    QTemporaryDir downloads;
};

TEST_F(UpdateInstallTest, UnpacksBesideTheRunningVersionAndSwitchesCurrent)
{
    // The archive is tried with a top folder and without one. The second pass installs 1.1 again
    // while 1.1 is already current, and the versions must still be exactly 1.0 and 1.1.
    for (const QString &top : {QStringLiteral("Tamlo-1.1.0-Linux"), QString()}) {
        SCOPED_TRACE(top.toStdString());
        ASSERT_EQ(install(makeTarGz(tamloTree(QStringLiteral("1.1"), top))), std::nullopt);
        EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.1"));
        EXPECT_EQ(installed.programText(QStringLiteral("1.1")), QStringLiteral("#!/bin/sh\necho Tamlo 1.1\n"));
        EXPECT_TRUE(QFileInfo(installed.root() + QStringLiteral("/versions/1.1/bin/tamlo")).isExecutable());
        // The running version stays until the next update; no staging is left.
        EXPECT_EQ(installed.versions(), (QStringList{QStringLiteral("1.0"), QStringLiteral("1.1")}));
    }
    // A later update removes what neither runs nor is current.
    ASSERT_EQ(install(makeTarGz(tamloTree(QStringLiteral("1.2"))), QStringLiteral("1.2")), std::nullopt);
    // After the switch to 1.2, folder 1.1 was current but not running, so it is removed. Folder
    // 1.0 stays because the program still runs from it.
    EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.2"));
    EXPECT_EQ(installed.versions(), (QStringList{QStringLiteral("1.0"), QStringLiteral("1.2")}));
}

TEST_F(UpdateInstallTest, RefusesArchivesThatAreNotTheNewerTamlo)
{
    using Type = ArchiveEntry::Type;
    // removeLast drops Info.json, the last entry of tamloTree.
    QList<ArchiveEntry> withoutInfo = tamloTree(QStringLiteral("1.1"));
    withoutInfo.removeLast();
    QList<ArchiveEntry> notExecutable = tamloTree(QStringLiteral("1.1"));
    // Index 2 is Tamlo-Linux/bin/tamlo, the program, which is made non-executable here.
    notExecutable[2].mode = 0644;
    // The tree is taken by value, so each case gets its own copy with the one extra entry.
    const auto plus = [](QList<ArchiveEntry> tree, ArchiveEntry extra) {
        tree.append(std::move(extra));
        return tree;
    };
    const QByteArray valid = makeTarGz(tamloTree(QStringLiteral("1.1")));
    struct Case
    {
        const char *name;
        QByteArray archive;
        QString version;
        const char *failure;
    };
    // "version" is the announced version, which is compared with the running 1.0 and with the
    // version inside Info.json. Entries given as {path, "x"} are regular 0644 files by the
    // ArchiveEntry defaults.
    const Case cases[] = {
        // Signed, but a replayed old release under a newer number.
        {"older version inside", makeTarGz(tamloTree(QStringLiteral("1.1"), {}, QStringLiteral("0.9"))),
         QStringLiteral("1.1"), "holds version 0.9"},
        {"another version inside", makeTarGz(tamloTree(QStringLiteral("1.2"), {}, QStringLiteral("1.2"))),
         QStringLiteral("1.1"), "holds version 1.2"},
        {"not newer", makeTarGz(tamloTree(QStringLiteral("1.0"))), QStringLiteral("1.0"), "not newer"},
        {"downgrade", makeTarGz(tamloTree(QStringLiteral("0.9"))), QStringLiteral("0.9"), "not newer"},
        {"no Info.json", makeTarGz(withoutInfo), QStringLiteral("1.1"), "does not hold a Tamlo installation"},
        {"program not executable", makeTarGz(notExecutable), QStringLiteral("1.1"),
         "does not hold a Tamlo installation"},
        {"escaping path", makeTarGz(plus(tamloTree(QStringLiteral("1.1")), {QStringLiteral("../../evil"), "x"})),
         QStringLiteral("1.1"), "outside its folder"},
        {"absolute path", makeTarGz(plus(tamloTree(QStringLiteral("1.1")), {QStringLiteral("/tmp/evil"), "x"})),
         QStringLiteral("1.1"), "outside its folder"},
        {"escaping link",
         makeTarGz(plus(tamloTree(QStringLiteral("1.1")),
                        {QStringLiteral("Tamlo-Linux/lib"), {}, 0777, Type::symlink, QStringLiteral("../../..")})),
         QStringLiteral("1.1"), "link outside"},
        {"hard link",
         makeTarGz(plus(
             tamloTree(QStringLiteral("1.1")),
             {QStringLiteral("Tamlo-Linux/x"), {}, 0644, Type::hardlink, QStringLiteral("Tamlo-Linux/bin/tamlo")})),
         QStringLiteral("1.1"), "hard link"},
        {"device",
         makeTarGz(
             plus(tamloTree(QStringLiteral("1.1")), {QStringLiteral("Tamlo-Linux/fifo"), {}, 0644, Type::fifo, {}})),
         QStringLiteral("1.1"), "neither a file nor a folder"},
        {"corrupt", valid.left(valid.size() / 2), QStringLiteral("1.1"), "could not be unpacked"},
        {"not an archive", "plain text", QStringLiteral("1.1"), "could not be unpacked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = install(c.archive, c.version);
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->contains(QString::fromUtf8(c.failure))) << failure->toStdString();
        // Every refusal, whatever its reason, must leave the running installation untouched.
        expectUntouched();
    }
    // The absolute-path entry must be refused before anything is written outside the installation.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil")));
}

// A link among the versions is removed as a link: what it points to stays, whether
// it stands for an old version or for the folder of the version being installed.
TEST_F(UpdateInstallTest, CleaningUpNeverFollowsALink)
{
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("precious")), "keep me");
    const QString versions = installed.root() + QStringLiteral("/versions");
    // Links named 0.9 and 1.1 both point to a folder holding a file. 1.1 is also the version about
    // to be installed.
    for (const QString &name : {QStringLiteral("0.9"), QStringLiteral("1.1")})
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                            QFile::encodeName(versions + u'/' + name).constData()),
                  0);

    ASSERT_EQ(install(makeTarGz(tamloTree(QStringLiteral("1.1")))), std::nullopt);
    EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.1"));
    // The link at versions/1.1 has been replaced by a real folder for the installed version.
    EXPECT_FALSE(QFileInfo(versions + QStringLiteral("/1.1")).isSymLink());
    EXPECT_FALSE(QFileInfo(versions + QStringLiteral("/0.9")).isSymLink()) << "the old link is gone";
    // The folder the links pointed to must still hold its file after both links are gone.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("precious")});
}

// Modes come from the archive, without setuid, setgid or write for everyone.
TEST_F(UpdateInstallTest, UnpackingDropsSetuidSetgidAndWorldWritable)
{
    QList<ArchiveEntry> tree = tamloTree(QStringLiteral("1.1"));
    for (ArchiveEntry &entry : tree) {
        // 06777 sets setuid, setgid and rwx for everyone on the program.
        if (entry.path.endsWith(QStringLiteral("bin/tamlo")))
            entry.mode = 06777;
    }
    // This is a regular 0644 file by default, given a world-writable 0666 mode here.
    tree.append({QStringLiteral("Tamlo-Linux/share/tamlo/open"), "x", 0666});
    // 02777 gives a folder setgid and write permission for everyone.
    tree.append({QStringLiteral("Tamlo-Linux/lib"), {}, 02777, ArchiveEntry::Type::folder});
    ASSERT_EQ(install(makeTarGz(tree)), std::nullopt);

    const QString root = installed.root() + QStringLiteral("/versions/1.1");
    const auto modeOf = [](const QString &path) {
        struct stat status
        {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        // Masking with 07777 keeps the special bits as well as rwx, so a leftover setuid or setgid
        // bit would show in the value.
        return int(status.st_mode & 07777);
    };
    // 06777 loses setuid, setgid and other-write, which leaves 0775. Likewise 0666 becomes 0664
    // and 02777 becomes 0775.
    EXPECT_EQ(modeOf(root + QStringLiteral("/bin/tamlo")), 0775);
    EXPECT_EQ(modeOf(root + QStringLiteral("/share/tamlo/open")), 0664);
    EXPECT_EQ(modeOf(root + QStringLiteral("/lib")), 0775);
}

} // namespace
