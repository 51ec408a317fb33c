/*
 * Builds the inputs for the update tests: gzip-compressed tar archives in memory, the entry list
 * of an installed Tamlo tree, and a temporary self-updating installation on disk. tamloTree feeds
 * both makeTarGz, which turns it into a downloadable archive, and TestInstallation, which writes
 * the same files straight into versions/<version> and points a relative "current" link at that
 * folder. The TestInstallation queries then read back what an install left behind: the link
 * target, the version folders and the text of a version's program.
 */
#include "UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace tamlo::test {

QByteArray makeTarGz(const QList<ArchiveEntry> &entries)
{
    // The whole archive must fit in this fixed 16 MiB buffer. archive_write_open_memory stores the
    // number of bytes written in `used`, and the buffer is cut to that length before it is
    // returned.
    QByteArray buffer(16 * 1024 * 1024, '\0');
    size_t used = 0;
    archive *writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    // pax-restricted writes plain ustar headers and adds pax extended headers only for entries
    // that need them.
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, buffer.data(), size_t(buffer.size()), &used);
    for (const ArchiveEntry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.toUtf8().constData());
        archive_entry_set_perm(entry, mode_t(e.mode));
        switch (e.type) {
        case ArchiveEntry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.content.size());
            break;
        case ArchiveEntry::Type::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveEntry::Type::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.linkTarget.toUtf8().constData());
            break;
        // A hard link is written as a regular file with no size, so its header carries only the
        // link name and no data follows it.
        case ArchiveEntry::Type::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.linkTarget.toUtf8().constData());
            break;
        case ArchiveEntry::Type::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        // The header must come before the data. Its size equals the content size, so exactly that
        // many bytes are written for a file; folders, links and fifos get no data.
        archive_write_header(writer, entry);
        if (e.type == ArchiveEntry::Type::file && !e.content.isEmpty())
            archive_write_data(writer, e.content.constData(), size_t(e.content.size()));
        archive_entry_free(entry);
    }
    // Closing flushes the gzip stream and the tar trailer into the buffer, so `used` is final only
    // after this call.
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.truncate(qsizetype(used));
    return buffer;
}

// Entry order with a top folder is top, top/bin, top/bin/tamlo, top/share/tamlo/Info.json. Tests
// rely on this order: index 2 is the program and the last entry is Info.json. A non-empty
// bundleVersion makes Info.json disagree with the announced version.
QList<ArchiveEntry> tamloTree(const QString &version, const QString &top, const QString &bundleVersion)
{
    const QString prefix = top.isEmpty() ? QString() : top + u'/';
    const QByteArray info = "{\"CFBundleIdentifier\": \"com.quellhaven.tamlo\", \"CFBundleShortVersionString\": \"" +
                            (bundleVersion.isEmpty() ? version : bundleVersion).toUtf8() + "\"}\n";
    QList<ArchiveEntry> entries;
    if (!top.isEmpty())
        entries.append({top, {}, 0755, ArchiveEntry::Type::folder, {}});
    entries.append({prefix + QStringLiteral("bin"), {}, 0755, ArchiveEntry::Type::folder, {}});
    entries.append({prefix + QStringLiteral("bin/tamlo"),
                    "#!/bin/sh\necho Tamlo " + version.toUtf8() + "\n",
                    0755,
                    ArchiveEntry::Type::file,
                    {}});
    entries.append({prefix + QStringLiteral("share/tamlo/Info.json"), info, 0644, ArchiveEntry::Type::file, {}});
    return entries;
}

// Files are written directly, without unpacking an archive. Passing an empty top gives paths such
// as bin/tamlo, and folder entries are skipped because mkpath has already made those folders.
TestInstallation::TestInstallation(const QString &version)
{
    const QString folder = root() + QStringLiteral("/versions/") + version;
    QDir().mkpath(folder + QStringLiteral("/bin"));
    QDir().mkpath(folder + QStringLiteral("/share/tamlo"));
    for (const ArchiveEntry &entry : tamloTree(version, {})) {
        if (entry.type != ArchiveEntry::Type::file)
            continue;
        QFile file(folder + u'/' + entry.path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry.content);
        // These Qt flag values set owner and user to rwx or rw and group and other to r-x or r--,
        // so on disk the files get 0755 and 0644.
        file.setPermissions(entry.mode == 0755 ? QFileDevice::Permissions(0x7755) : QFileDevice::Permissions(0x6644));
    }
    // The link is relative ("versions/1.0"), so it is resolved from the root folder wherever that
    // folder lives.
    EXPECT_TRUE(QFile::link(QStringLiteral("versions/") + version, root() + QStringLiteral("/current")));
    // The program is stored with its path resolved, so it names the file inside the version folder
    // rather than a path through "current".
    m_program = QFileInfo(folder + QStringLiteral("/bin/tamlo")).canonicalFilePath();
}

QString TestInstallation::currentTarget() const
{
    // symLinkTarget returns an absolute path, and cutting root plus the slash leaves the relative
    // part. For example, a target of <root>/versions/1.1 gives "versions/1.1".
    return QFileInfo(root() + QStringLiteral("/current")).symLinkTarget().mid(root().size() + 1);
}

QStringList TestInstallation::versions() const
{
    // Hidden is included so that leftover dot-named folders also show up in the list. Sorting by
    // name makes comparisons with the expected lists stable.
    return QDir(root() + QStringLiteral("/versions"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QString TestInstallation::programText(const QString &version) const
{
    QFile file(root() + QStringLiteral("/versions/") + version + QStringLiteral("/bin/tamlo"));
    // A missing or unreadable program gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace tamlo::test
