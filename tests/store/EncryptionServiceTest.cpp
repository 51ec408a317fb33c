/*
 * Checks how EncryptionService reads and tightens POSIX permission bits. fileProtection maps a
 * file's mode to a protection class, protectFile clears bits, and protectDirectory walks a folder
 * and counts the files it handled. Each case builds its own files in a temporary directory with
 * makeFile. makeFile writes one byte and then sets the exact mode with chmod, which the process
 * umask does not affect. modeOf reads the mode back through lstat, so a link reports its own mode
 * rather than its target's.
 */
#include "store/EncryptionService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tamlo;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st
    {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a regular file at 0644 compares equal to 0644u.
    return st.st_mode & 07777;
}

QString makeFile(const QString &path, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

} // namespace

TEST(EncryptionService, ProtectionClassFollowsTheMode)
{
    QTemporaryDir dir;
    const EncryptionService service;
    struct Case
    {
        mode_t mode;
        FileProtectionClass expected;
    };
    // Only the owner may hold bits for the class to be complete: 0600, 0400 and 0200 are complete,
    // 0640 and 0604 give group or others a bit and are none, and 0700 is none as well, so the
    // owner's execute bit also takes the class away.
    for (const Case &c : {Case{0600, FileProtectionClass::complete}, Case{0400, FileProtectionClass::complete},
                          Case{0200, FileProtectionClass::complete}, Case{0640, FileProtectionClass::none},
                          Case{0604, FileProtectionClass::none}, Case{0700, FileProtectionClass::none}}) {
        // Naming each file after its mode in octal (0644 becomes "644") keeps every case in its
        // own file within one folder.
        const QString path = makeFile(dir.filePath(QString::number(c.mode, 8)), c.mode);
        EXPECT_EQ(service.fileProtection(path), c.expected) << std::oct << c.mode;
    }
    // A path that does not exist yields no class at all, which is distinct from none.
    EXPECT_EQ(service.fileProtection(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

TEST(EncryptionService, ProtectFileOnlyRemovesPermissions)
{
    QTemporaryDir dir;
    const EncryptionService service;
    struct Case
    {
        mode_t before;
        mode_t after;
    };
    // protectFile only removes bits: 0644, 0755 and 0666 all end at 0600, with owner execute
    // dropped from 0755, while 0400 stays 0400 because owner write is never added.
    for (const Case &c : {Case{0644, 0600}, Case{0755, 0600}, Case{0666, 0600}, Case{0400, 0400}, Case{0600, 0600}}) {
        const QString path = makeFile(dir.filePath(QString::number(c.before, 8)), c.before);
        EXPECT_TRUE(service.protectFile(path));
        EXPECT_EQ(modeOf(path), c.after) << std::oct << c.before;
    }
    EXPECT_FALSE(service.protectFile(dir.filePath(QStringLiteral("missing"))));
}

TEST(EncryptionService, MissingFolderIsASuccessWithNothingDone)
{
    // A root that does not exist counts as success with zero files processed or protected and no
    // errors.
    const ProtectionResult result = EncryptionService().protectDirectory(QStringLiteral("/nonexistent/tamlo"));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.processedCount, 0);
    EXPECT_EQ(result.protectedCount, 0);
    EXPECT_TRUE(result.errors.isEmpty());
}

TEST(EncryptionService, FolderPassProtectsRegularFilesAndCountsProtectedOnes)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Tamlo"));
    const QString open = makeFile(root + QStringLiteral("/Users/A/sessions.json"), 0644);
    const QString already = makeFile(root + QStringLiteral("/other.json"), 0400);
    ::chmod(QFile::encodeName(root + QStringLiteral("/Users")).constData(), 0755);

    const ProtectionResult result = EncryptionService().protectDirectory(root);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.processedCount, 2);
    // Both files count as protected, including other.json, which was already 0400 and needed no
    // change, so protectedCount counts files that end protected, not files altered.
    EXPECT_EQ(result.protectedCount, 2);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(modeOf(open), 0600u);
    EXPECT_EQ(modeOf(already), 0400u);
    // The folder between root and the file is tightened too: Users goes from 0755 to 0700, keeping
    // the owner's execute bit so it can still be entered.
    EXPECT_EQ(modeOf(root + QStringLiteral("/Users")), 0700u);
}

TEST(EncryptionService, HiddenFilesSubfoldersAndLinksAreLeftAlone)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Tamlo"));
    QDir().mkpath(root + QStringLiteral("/empty/nested"));
    const QString hidden = makeFile(root + QStringLiteral("/.sync_queue"), 0644);
    const QString insideHidden = makeFile(root + QStringLiteral("/.cache/data"), 0644);
    const QString outside = makeFile(dir.filePath(QStringLiteral("outside.txt")), 0644);
    QFile::link(outside, root + QStringLiteral("/link.txt"));

    const ProtectionResult result = EncryptionService().protectDirectory(root);
    EXPECT_TRUE(result.success);
    // The hidden file, the file inside the hidden folder, the link and the empty subfolders are
    // not counted, and the link's target outside the root keeps 0644.
    EXPECT_EQ(result.processedCount, 0);
    EXPECT_EQ(result.protectedCount, 0);
    EXPECT_EQ(modeOf(hidden), 0644u);
    EXPECT_EQ(modeOf(insideHidden), 0644u);
    EXPECT_EQ(modeOf(outside), 0644u);
}

TEST(EncryptionService, AFileInPlaceOfTheFolderCannotBeEnumerated)
{
    QTemporaryDir dir;
    const QString notAFolder = makeFile(dir.filePath(QStringLiteral("Tamlo")), 0644);
    // A regular file given as the root cannot be listed, so the pass fails with exactly one error
    // message.
    const ProtectionResult result = EncryptionService().protectDirectory(notAFolder);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("Failed to enumerate directory")});
}
