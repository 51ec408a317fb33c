#include "platform/PrivateFile.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamlo;

namespace {

constexpr qint64 kLimit = 1 << 20;

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A full disk mid-write (small and large writes alike): the write says so, the good
// file stays as it was, and nothing half-written is left beside it.
TEST(PrivateFile, AFullDiskNeverReplacesAGoodFileWithAShortOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sessions.json"));
    const QByteArray good(1000, 'g');
    QString error;
    ASSERT_TRUE(writePrivateFile(path, good, &error)) << error.toStdString();

    for (const qsizetype size : {qsizetype(3000), qsizetype(300000)}) {
        SCOPED_TRACE(size);
        bool written = true;
        {
            const test::FileSizeLimit full(2048);
            written = writePrivateFile(path, QByteArray(size, 'n'), &error);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(contentsOf(path), good);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sessions.json")});
    }
}

TEST(PrivateFile, WritesWholeAndOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QString error;
    ASSERT_TRUE(writePrivateFile(path, "first", &error));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_TRUE(writePrivateFile(path, "second", &error));
    EXPECT_EQ(contentsOf(path), "second");
    struct stat status
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    ASSERT_TRUE(replaceFileContents(path, "third", 0644, &error));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);

    // A folder that does not exist: said, nothing made.
    EXPECT_FALSE(writePrivateFile(dir.filePath(QStringLiteral("missing/file")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Reading never waits on something that is not a file: a FIFO in a file's place
// would hold the reader until someone writes to it.
TEST(PrivateFile, ReadsOnlyRegularFiles)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray bytes;
    QString error;
    EXPECT_EQ(readRegularFile(fifo, kLimit, &bytes, &error), FileRead::notRegular);
    EXPECT_EQ(error, QStringLiteral("not a regular file"));
    EXPECT_EQ(readRegularFile(dir.path(), kLimit, &bytes, &error), FileRead::notRegular);
    EXPECT_EQ(readRegularFile(dir.filePath(QStringLiteral("missing")), kLimit, &bytes, &error), FileRead::missing);

    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writePrivateFile(file, QByteArray(200000, 'z'), &error));
    ASSERT_EQ(readRegularFile(file, kLimit, &bytes, &error), FileRead::ok);
    EXPECT_EQ(bytes, QByteArray(200000, 'z'));
}

// A link is never followed: reading one is refused, whatever it points to.
TEST(PrivateFile, ReadsNoLink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    QString error;
    ASSERT_TRUE(replaceFileContents(target, "not ours", 0644, &error));
    const QString link = dir.filePath(QStringLiteral("sessions.pending"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    QByteArray bytes;
    EXPECT_EQ(readRegularFile(link, kLimit, &bytes, &error), FileRead::link);
    EXPECT_EQ(error, QStringLiteral("a link, which is not followed"));
    EXPECT_TRUE(bytes.isEmpty());
}

// A file larger than the reader allows is refused before anything is allocated for
// it (a sparse file of a gigabyte takes no room on disk and would take a gigabyte of
// memory); one of exactly the limit is read whole.
TEST(PrivateFile, ReadsNoMoreThanItsLimit)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sessions.json"));
    QString error;
    ASSERT_TRUE(writePrivateFile(file, QByteArray(1000, 'a'), &error));
    QByteArray bytes;
    ASSERT_EQ(readRegularFile(file, 1000, &bytes, &error), FileRead::ok);
    EXPECT_EQ(bytes.size(), 1000);
    bytes.clear();
    EXPECT_EQ(readRegularFile(file, 999, &bytes, &error), FileRead::tooLarge);
    EXPECT_EQ(error, QStringLiteral("1000 bytes, more than the 999 bytes it may hold"));
    EXPECT_TRUE(bytes.isEmpty());

    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), off_t(1) << 30), 0);
    EXPECT_EQ(readRegularFile(file, kLimit, &bytes, &error), FileRead::tooLarge);
    EXPECT_EQ(error, QStringLiteral("1 GB, more than the 1 MB it may hold"));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_LT(bytes.capacity(), kLimit);
}
