/*
 * Tests that Locations makes the product folder under the data path with owner-only permissions
 * and restores them when loosened. When a file blocks the path, it reports failure rather than
 * using another folder.
 */
#include "platform/Locations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tamlo;

namespace {
mode_t modeOf(const QString &path)
{
    // Zeroed first, so a failed stat yields mode 0 and the test fails instead of reading junk. The
    // 0777 mask keeps only the permission bits.
    struct stat st
    {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(Locations, ProductFolderIsCreatedAndKeptOwnerOnly)
{
    QTemporaryDir dir;
    const Locations locations(dir.path() + QStringLiteral("/data"), dir.path() + QStringLiteral("/config"),
                              dir.path() + QStringLiteral("/Downloads"));
    const auto folder = locations.ensureProductFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, dir.path() + QStringLiteral("/data/Tamlo"));
    EXPECT_EQ(modeOf(*folder), 0700u);

    ::chmod(QFile::encodeName(*folder).constData(), 0755);
    ASSERT_TRUE(locations.ensureProductFolder());
    EXPECT_EQ(modeOf(*folder), 0700u);

    EXPECT_EQ(locations.settingsFile(), dir.path() + QStringLiteral("/config/Tamlo/Tamlo.conf"));
}

TEST(Locations, AFileInTheWayIsAnErrorNotAFallback)
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/data/Tamlo"));
    QDir().mkpath(dir.path() + QStringLiteral("/data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Locations locations(dir.path() + QStringLiteral("/data"), dir.path(), dir.path());
    EXPECT_FALSE(locations.ensureProductFolder());
}
