/*
 * Installs a downloaded update archive into a versioned layout: a root that holds a "versions"
 * folder with one folder per version and a "current" link to one of them. locate works out from
 * the running program's path whether that layout is present and writable. install then unpacks the
 * archive into a staging folder beside the versions and checks the version found inside. It moves
 * the tree into place, switches the link and removes older versions. libarchive is loaded with
 * dlopen only when unpack first runs.
 */
#include "updates/UpdateInstallation.h"

#include "platform/BundleInfo.h"
#include "updates/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamlo {

namespace {

const QString kCurrentLink = QStringLiteral("current");
const QString kVersionsFolder = QStringLiteral("versions");

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A path inside the archive that stays inside the folder it is unpacked into.
bool isContainedPath(const QString &path)
{
    // Examples: "bin/tamlo" and "./bin" pass, while "", "/etc" and "a/../b" fail, since a ".."
    // part is refused wherever it stands.
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    const auto parts = QStringView(path).split(u'/');
    for (QStringView part : parts) {
        if (part == u"..")
            return false;
    }
    return true;
}

// libarchive, with the libraries it brings (libxml2, the compressors), is loaded when
// an update is unpacked rather than with the program: most runs never unpack one.
struct Libarchive
{
    decltype(&::archive_read_new) read_new = nullptr;
    decltype(&::archive_read_free) read_free = nullptr;
    decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip = nullptr;
    decltype(&::archive_read_support_format_tar) read_support_format_tar = nullptr;
    decltype(&::archive_read_open_filename) read_open_filename = nullptr;
    decltype(&::archive_read_next_header) read_next_header = nullptr;
    decltype(&::archive_read_data_block) read_data_block = nullptr;
    decltype(&::archive_write_disk_new) write_disk_new = nullptr;
    decltype(&::archive_write_disk_set_options) write_disk_set_options = nullptr;
    decltype(&::archive_write_header) write_header = nullptr;
    decltype(&::archive_write_data_block) write_data_block = nullptr;
    decltype(&::archive_write_finish_entry) write_finish_entry = nullptr;
    decltype(&::archive_write_close) write_close = nullptr;
    decltype(&::archive_write_free) write_free = nullptr;
    decltype(&::archive_error_string) error_string = nullptr;
    decltype(&::archive_entry_pathname) entry_pathname = nullptr;
    decltype(&::archive_entry_set_pathname) entry_set_pathname = nullptr;
    decltype(&::archive_entry_filetype) entry_filetype = nullptr;
    decltype(&::archive_entry_hardlink) entry_hardlink = nullptr;
    decltype(&::archive_entry_symlink) entry_symlink = nullptr;
    decltype(&::archive_entry_size) entry_size = nullptr;
    decltype(&::archive_entry_perm) entry_perm = nullptr;
    decltype(&::archive_entry_set_perm) entry_set_perm = nullptr;

    // The library, loaded on first use and kept; null when it cannot be loaded.
    static const Libarchive *get()
    {
        // A function-local static is initialised once, even across threads. A failed load is
        // therefore not retried during the run, and get returns null from then on.
        static const std::unique_ptr<const Libarchive> loaded = load();
        return loaded.get();
    }

private:
    static std::unique_ptr<const Libarchive> load()
    {
        // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's symbols
        // out of later lookups made for other libraries.
        void *library = dlopen(TAMLO_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        auto a = std::make_unique<Libarchive>();
        const bool complete =
            bind(library, a->read_new, "archive_read_new") && bind(library, a->read_free, "archive_read_free") &&
            bind(library, a->read_support_filter_gzip, "archive_read_support_filter_gzip") &&
            bind(library, a->read_support_format_tar, "archive_read_support_format_tar") &&
            bind(library, a->read_open_filename, "archive_read_open_filename") &&
            bind(library, a->read_next_header, "archive_read_next_header") &&
            bind(library, a->read_data_block, "archive_read_data_block") &&
            bind(library, a->write_disk_new, "archive_write_disk_new") &&
            bind(library, a->write_disk_set_options, "archive_write_disk_set_options") &&
            bind(library, a->write_header, "archive_write_header") &&
            bind(library, a->write_data_block, "archive_write_data_block") &&
            bind(library, a->write_finish_entry, "archive_write_finish_entry") &&
            bind(library, a->write_close, "archive_write_close") &&
            bind(library, a->write_free, "archive_write_free") &&
            bind(library, a->error_string, "archive_error_string") &&
            bind(library, a->entry_pathname, "archive_entry_pathname") &&
            bind(library, a->entry_set_pathname, "archive_entry_set_pathname") &&
            bind(library, a->entry_filetype, "archive_entry_filetype") &&
            bind(library, a->entry_hardlink, "archive_entry_hardlink") &&
            bind(library, a->entry_symlink, "archive_entry_symlink") &&
            bind(library, a->entry_size, "archive_entry_size") && bind(library, a->entry_perm, "archive_entry_perm") &&
            bind(library, a->entry_set_perm, "archive_entry_set_perm");
        // All or nothing: one missing symbol makes the whole library count as unavailable.
        return complete ? std::move(a) : nullptr;
    }

    template <typename Function> static bool bind(void *library, Function &function, const char *name)
    {
        // dlsym returns null for a name the library lacks; the cast only gives the pointer its
        // declared signature.
        function = reinterpret_cast<Function>(dlsym(library, name));
        return function != nullptr;
    }
};

using ArchiveReader = std::unique_ptr<archive, decltype(&::archive_read_free)>;
using ArchiveWriter = std::unique_ptr<archive, decltype(&::archive_write_free)>;

QString archiveError(const Libarchive &lib, archive *a)
{
    const char *text = lib.error_string(a);
    // libarchive may have no message set, in which case a fixed text is used.
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// Unpacks a gzip-compressed tar archive into folder. Only plain files, folders and
// links that stay inside are accepted; anything else refuses the whole archive.
std::optional<QString> unpack(const QString &archivePath, const QString &folder)
{
    const Libarchive *lib = Libarchive::get();
    if (!lib)
        return QStringLiteral("The update could not be unpacked: libarchive is not installed.");
    ArchiveReader reader(lib->read_new(), lib->read_free);
    ArchiveWriter writer(lib->write_disk_new(), lib->write_free);
    if (!reader || !writer)
        return QStringLiteral("The update could not be unpacked.");
    // Only gzip-compressed tar is understood, so any other format fails when opened or at the
    // first header.
    lib->read_support_filter_gzip(reader.get());
    lib->read_support_format_tar(reader.get());
    // Beyond the checks below, libarchive refuses to write through a link, refuses ".." in paths
    // and never replaces a file already on disk. Times and the masked modes are restored.
    lib->write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_NO_OVERWRITE);
    const QByteArray file = QFile::encodeName(archivePath);
    // 64 KiB is the block size in which libarchive reads the file.
    if (lib->read_open_filename(reader.get(), file.constData(), 64 * 1024) != ARCHIVE_OK)
        return QStringLiteral("The update could not be unpacked: ") + archiveError(*lib, reader.get());

    const auto fail = [](const QString &why) {
        return std::optional<QString>(QStringLiteral("The update could not be unpacked: ") + why);
    };
    archive_entry *entry = nullptr;
    for (;;) {
        const int next = lib->read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next != ARCHIVE_OK)
            return fail(archiveError(*lib, reader.get()));
        // Paths are read as UTF-8 and checked as given, before they are placed under folder.
        const QString path = QString::fromUtf8(lib->entry_pathname(entry));
        const mode_t type = lib->entry_filetype(entry);
        if (!isContainedPath(path))
            return fail(QStringLiteral("it holds a path outside its folder."));
        // A hard link refuses the archive whatever it points to. Below, the mode loses the setuid,
        // setgid and others-write bits: 06777 becomes 0775, and 0755 stays 0755.
        if (lib->entry_hardlink(entry))
            return fail(QStringLiteral("it holds a hard link."));
        // The modes come from the archive, but no setuid or setgid program and nothing
        // that every user may change comes out of an update.
        lib->entry_set_perm(entry, lib->entry_perm(entry) & ~mode_t(S_ISUID | S_ISGID | S_IWOTH));
        if (type == AE_IFLNK) {
            const char *target = lib->entry_symlink(entry);
            // A link target must itself be relative and free of "..", by the same check as entry
            // paths, and a link with no target is refused.
            if (!target || !isContainedPath(QString::fromUtf8(target)))
                return fail(QStringLiteral("it holds a link outside its folder."));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return fail(QStringLiteral("it holds an entry that is neither a file nor a folder."));
        }
        // Each entry's path is rewritten to lie under folder, so the writer puts it there rather
        // than in the working folder.
        lib->entry_set_pathname(entry, QFile::encodeName(folder + u'/' + path).constData());
        if (lib->write_header(writer.get(), entry) != ARCHIVE_OK)
            return fail(archiveError(*lib, writer.get()));
        // Only plain files with content carry data. Folders, links and empty files go straight to
        // finishing the entry.
        if (type == AE_IFREG && lib->entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int read = lib->read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF)
                    break;
                if (read != ARCHIVE_OK)
                    return fail(archiveError(*lib, reader.get()));
                // Each block is written at the offset the reader reports for it.
                if (lib->write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return fail(archiveError(*lib, writer.get()));
            }
        }
        if (lib->write_finish_entry(writer.get()) != ARCHIVE_OK)
            return fail(archiveError(*lib, writer.get()));
    }
    // Closing the writer can still report an error, which refuses the update like any other.
    if (lib->write_close(writer.get()) != ARCHIVE_OK)
        return fail(archiveError(*lib, writer.get()));
    return std::nullopt;
}

// Removes path: a folder with everything in it, a link or a file by itself. A link
// is never followed, wherever it stands, so nothing outside the folder is touched.
bool removeTree(const QString &path)
{
    struct stat status
    {};
    const QByteArray native = QFile::encodeName(path);
    // lstat reports on a link itself, never on its target. A path that does not exist counts as
    // removed.
    if (::lstat(native.constData(), &status) != 0)
        return errno == ENOENT;
    // A file or a link is removed by unlink; only a real folder goes through QDir.
    if (!S_ISDIR(status.st_mode))
        return ::unlink(native.constData()) == 0;
    return QDir(path).removeRecursively();
}

// The installed tree in the unpacked folder: the folder itself, or the one folder
// it holds (archives made by CPack wrap the tree in "Tamlo-<version>-Linux").
QString installedTree(const QString &unpacked)
{
    const QDir dir(unpacked);
    // A "bin" folder at the top means the tree is not wrapped.
    if (dir.exists(QStringLiteral("bin")))
        return unpacked;
    // Hidden entries count too, so a wrapper folder beside any other entry leaves the unpacked
    // folder itself as the tree.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (entries.size() == 1 && QFileInfo(dir.filePath(entries.first())).isDir())
        return dir.filePath(entries.first());
    return unpacked;
}

} // namespace

UpdateInstallation UpdateInstallation::locate(const QString &programPath)
{
    UpdateInstallation installation;
    const QFileInfo program(programPath);
    // The canonical path resolves every link, so a start through "current/bin" is traced to the
    // real version folder. For a path that does not exist it is empty, and the path is kept as
    // given.
    installation.m_programPath = program.canonicalFilePath().isEmpty() ? programPath : program.canonicalFilePath();
    // The name comes from the path as given, before any link is resolved.
    installation.m_programName = program.fileName();

    const QFileInfo resolved(installation.m_programPath);
    // Example: /opt/tamlo/versions/1.4.2/bin/tamlo gives bin, the version folder
    // /opt/tamlo/versions/1.4.2, versions /opt/tamlo/versions and root /opt/tamlo.
    QDir bin = resolved.absoluteDir();
    QDir versionFolder = bin;
    // A program outside a folder named bin keeps the installation's default kind.
    if (bin.dirName() != QLatin1String("bin") || !versionFolder.cdUp())
        return installation;
    // A CMake cache beside bin marks a build folder, which is never updated in place.
    if (versionFolder.exists(QStringLiteral("CMakeCache.txt"))) {
        installation.m_kind = Kind::buildTree;
        return installation;
    }
    QDir versions = versionFolder;
    QDir root = versionFolder;
    // The root is two steps up from the version folder: one step to versions and one above it.
    if (!versions.cdUp() || versions.dirName() != kVersionsFolder || !root.cdUp() || !root.cdUp())
        return installation;
    const QFileInfo current(root.filePath(kCurrentLink));
    // current must be a link, and both the root and versions must be writable, since install
    // writes into versions and renames a new link in the root.
    if (!current.isSymLink() || !QFileInfo(root.path()).isWritable() || !QFileInfo(versions.path()).isWritable())
        return installation;
    installation.m_kind = Kind::selfUpdating;
    installation.m_root = root.path();
    installation.m_runningFolder = versionFolder.path();
    return installation;
}

QString UpdateInstallation::unavailableReason() const
{
    switch (m_kind) {
    case Kind::selfUpdating:
        return {};
    case Kind::buildTree:
        return QStringLiteral("Tamlo runs from a build folder: updates come with the source.");
    case Kind::elsewhere:
        break;
    }
    return QStringLiteral("Tamlo cannot update this installation itself: updates come with the source it was "
                          "installed from.");
}

QString UpdateInstallation::launchProgram() const
{
    if (m_kind != Kind::selfUpdating)
        return m_programPath;
    // The path goes through the link rather than the running folder, so a restart after install
    // starts whichever version current points to at that moment.
    return m_root + u'/' + kCurrentLink + QStringLiteral("/bin/") + m_programName;
}

QString UpdateInstallation::downloadsFolder() const
{
    // Downloads sit beside versions under the root; other kinds of installation get no folder.
    return m_kind == Kind::selfUpdating ? m_root + QStringLiteral("/downloads") : QString();
}

std::optional<QString> UpdateInstallation::install(const QString &archivePath, const QString &version,
                                                   const QString &runningVersion) const
{
    if (m_kind != Kind::selfUpdating)
        return unavailableReason();
    // Checked first against the feed's version, so nothing is unpacked for a stale offer; the
    // bundle's own version is checked again below.
    if (!isNewerVersion(version, runningVersion))
        return QStringLiteral("The update is not newer than the running version.");
    const QString versions = m_root + u'/' + kVersionsFolder;

    // Unpacked beside the versions, so the final move is a rename on one file system;
    // removed again whatever happens below.
    QTemporaryDir staging(versions + QStringLiteral("/.staging-XXXXXX"));
    // The leading dot makes the staging folder a hidden entry of versions, which the cleanup at
    // the end lists but skips.
    if (!staging.isValid())
        return QStringLiteral("The update could not be unpacked: ") + staging.errorString();
    if (auto failed = unpack(archivePath, staging.path()))
        return failed;

    const QString tree = installedTree(staging.path());
    const QFileInfo program(tree + QStringLiteral("/bin/") + m_programName);
    const BundleInfo bundle(tree + QStringLiteral("/share/tamlo"));
    // The bundled version is compared below as a parsed version, not as text, and must again be
    // newer than the running one.
    const std::optional<QString> bundled = bundle.string(QStringLiteral("CFBundleShortVersionString"));
    // The program must be an executable file with the same name as the running one, under the
    // tree's bin.
    if (!program.isFile() || !program.isExecutable() || !bundled)
        return QStringLiteral("The update archive does not hold a Tamlo installation.");
    // The signature covers the archive, not the feed: the version inside is what counts.
    if (Version::parse(*bundled) != Version::parse(version) || !isNewerVersion(*bundled, runningVersion))
        return QStringLiteral("The update archive holds version %1, not the newer version %2.").arg(*bundled, version);

    const QString target = versions + u'/' + version;
    // If the target were the running folder, removing it below would delete the program that is
    // running. A target that does not exist has an empty canonical path and passes.
    if (QFileInfo(target).canonicalFilePath() == m_runningFolder)
        return QStringLiteral("The update would replace the running version.");
    // An existing folder of that version is cleared first, because rename cannot replace a folder
    // that has content.
    if (!removeTree(target))
        return QStringLiteral("The update could not be put in place: an earlier copy of it cannot be removed.");
    if (std::rename(QFile::encodeName(tree).constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("The update could not be put in place: ") + systemError(errno);

    // The switch itself: a new link renamed over the old one, which is atomic.
    const QByteArray link = QFile::encodeName(m_root + QStringLiteral("/.current-next"));
    // The link target is relative to the root, so the layout keeps working if the root is moved.
    const QByteArray linkTarget = QFile::encodeName(kVersionsFolder + u'/' + version);
    ::unlink(link.constData());
    // symlink fails if .current-next already exists, which is why it is unlinked just before. The
    // rename then replaces current in one step.
    if (::symlink(linkTarget.constData(), link.constData()) != 0 ||
        std::rename(link.constData(), QFile::encodeName(m_root + u'/' + kCurrentLink).constData()) != 0) {
        // errno is saved before unlink and removeTree can overwrite it.
        const int code = errno;
        ::unlink(link.constData());
        // current still points to the old version, so the new folder is removed and the install is
        // reported as failed.
        removeTree(target);
        return QStringLiteral("The update could not be put in place: ") + systemError(code);
    }

    // Older versions go; the running one stays until the next update.
    const QDir folder(versions);
    const QString runningName = QFileInfo(m_runningFolder).fileName();
    // Example: with 1.4.0, 1.4.1 running and 1.4.2 just installed, only 1.4.0 is removed. Hidden
    // lists the staging folder too, and it is skipped by path.
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A failure to remove an old version is ignored, since the update is already in place.
        if (name != version && name != runningName && folder.filePath(name) != staging.path())
            removeTree(folder.filePath(name));
    }
    return std::nullopt;
}

} // namespace tamlo
