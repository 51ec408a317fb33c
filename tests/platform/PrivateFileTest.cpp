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
    EXPECT_FALSE(readRegularFile(fifo, &bytes, &error));
    EXPECT_EQ(error, QStringLiteral("not a regular file"));
    EXPECT_FALSE(readRegularFile(dir.path(), &bytes, &error));
    EXPECT_FALSE(readRegularFile(dir.filePath(QStringLiteral("missing")), &bytes, &error));

    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writePrivateFile(file, QByteArray(200000, 'z'), &error));
    ASSERT_TRUE(readRegularFile(file, &bytes, &error));
    EXPECT_EQ(bytes, QByteArray(200000, 'z'));
}
