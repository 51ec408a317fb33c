/*
 * Enforces owner-only permissions on the store's files and folders. examine reads a mode with
 * lstat, isProtected compares its permission bits with a limit, and tighten masks away the excess
 * with chmod. protectFile and fileProtection apply these to one path. protectDirectory walks a
 * tree with QDirIterator: it tightens each folder it passes, counts each regular file and protects
 * it if needed, and skips links and special files. No state is kept between calls.
 */
#include "store/EncryptionService.h"

#include "platform/Log.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

namespace tamlo {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// The outcome of one lstat call. When ok is false, error holds the system's text and mode stays 0.
struct Examined
{
    bool ok = false;
    mode_t mode = 0;
    QString error;
};

// lstat: a symbolic link is reported as itself, never as what it points to.
Examined examine(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {false, 0, qt_error_string(errno)};
    return {true, st.st_mode, {}};
}

bool isProtected(mode_t mode, mode_t limit)
{
    // The mask 07777 also covers the setuid, setgid and sticky bits, so any of those counts as
    // beyond the limit. For example, 0644 against 0600 leaves 0044, which is not protected; 0400
    // leaves 0, which is protected.
    return (mode & 07777 & ~limit) == 0;
}

// Removes every permission beyond limit; never adds one.
bool tighten(const QString &path, mode_t mode, mode_t limit, QString *error)
{
    if (isProtected(mode, limit))
        return true;
    // Only the allowed bits are kept. For example, 0644 becomes 0600 and 04700 against 0600 also
    // becomes 0600.
    if (::chmod(QFile::encodeName(path).constData(), mode & limit) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace

bool EncryptionService::protectFile(const QString &path) const
{
    const Examined file = examine(path);
    QString error = file.error;
    // A link, a folder or a device is refused. Otherwise the reason is examine's error or
    // tighten's.
    if (file.ok && !S_ISREG(file.mode))
        error = QStringLiteral("Not a regular file");
    else if (file.ok && tighten(path, file.mode, kFileMode, &error))
        return true;
    TAMLO_DEBUG(QStringLiteral("[EncryptionService] ❌ Failed to protect file: ") + error);
    return false;
}

std::optional<FileProtectionClass> EncryptionService::fileProtection(const QString &path) const
{
    const Examined file = examine(path);
    if (!file.ok) {
        TAMLO_DEBUG(QStringLiteral("[EncryptionService] ⚠️  Could not read file protection: ") + file.error);
        return std::nullopt;
    }
    // Folders are judged against 0700 and every other type against 0600.
    const mode_t limit = S_ISDIR(file.mode) ? kFolderMode : kFileMode;
    return isProtected(file.mode, limit) ? FileProtectionClass::complete : FileProtectionClass::none;
}

ProtectionResult EncryptionService::protectDirectory(const QString &path) const
{
    ProtectionResult result;
    const Examined root = examine(path);
    // A folder that does not exist is a success with zero counts. If lstat fails but the path
    // exists, the code falls through to the failure below.
    if (!root.ok && !QFileInfo::exists(path))
        return result;
    // The root must be a real folder (a link to one is refused) and readable, or nothing is
    // enumerated.
    if (!root.ok || !S_ISDIR(root.mode) || !QFileInfo(path).isReadable()) {
        result.success = false;
        result.errors << QStringLiteral("Failed to enumerate directory");
        return result;
    }
    QString ignored;
    // A root that cannot be tightened is only logged; it does not count as an error in the result.
    if (!tighten(path, root.mode, kFolderMode, &ignored))
        TAMLO_DEBUG(QStringLiteral("[EncryptionService] ⚠️  Could not tighten folder: ") + ignored);

    // Without QDir::Hidden hidden entries are skipped, and so is everything below a
    // hidden folder; symbolic links to folders are not followed.
    QDirIterator it(path, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString name = it.fileName();
        // Each entry is examined again with lstat, so links fall through to the S_ISREG check and
        // are skipped.
        const Examined item = examine(entry);
        if (!item.ok) {
            result.errors << QStringLiteral("Error processing: ") + name + QStringLiteral(" - ") + item.error;
            continue;
        }
        if (S_ISDIR(item.mode)) {
            QString error;
            if (!tighten(entry, item.mode, kFolderMode, &error))
                TAMLO_DEBUG(QStringLiteral("[EncryptionService] ⚠️  Could not tighten folder: ") + error);
            continue;
        }
        if (!S_ISREG(item.mode))
            continue;
        ++result.processedCount;
        // A file that is already owner-only is counted as protected without calling chmod.
        if (fileProtection(entry) == FileProtectionClass::complete) {
            ++result.protectedCount;
            continue;
        }
        if (protectFile(entry))
            ++result.protectedCount;
        else
            result.errors << QStringLiteral("Failed to encrypt: ") + name;
    }
    // For example, one file protected and one that failed still gives success true, with that one
    // error listed.
    result.success = result.protectedCount > 0 || result.errors.isEmpty();
    return result;
}

} // namespace tamlo
