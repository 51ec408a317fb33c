/*
 * Handles the entries of the store's data folder at the level of POSIX calls, so that links are
 * seen as themselves and never followed. renameAside gives an entry a new name built from a UTC
 * time stamp and, only after the rename succeeds, narrows it to its owner. moveAside builds on
 * renameAside, logs the reason, and then prunes older damaged copies of the same file.
 * wipeAndRemove overwrites a small secret file with zeros before unlinking it. makeProductFolder
 * only adds a readable reason when makePrivateDirectory fails.
 */
#include "store/DataFolder.h"

#include "platform/Locations.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamlo::DataFolder {

bool entryExists(const QString &path)
{
    // lstat reports a link as itself, so a link that points nowhere still counts as existing.
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

std::optional<QString> renameAside(const QString &path, const QDateTime &now, const QString &infix)
{
    const QFileInfo info(path);
    // The time is in UTC with a fixed format, so a change of local time zone cannot produce names
    // that sort out of order.
    QString aside =
        info.path() + u'/' + info.fileName() + infix + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Collisions are resolved by keeping the part before the first '~' and appending a counter.
    // For example, if "a.damaged-T" is taken the next try is "a.damaged-T~2", and if that is taken
    // too it is "a.damaged-T~3" rather than "a.damaged-T~2~3".
    for (int n = 2; entryExists(aside); ++n)
        aside = aside.section(u'~', 0, 0) + u'~' + QString::number(n);
    // The name itself is renamed: a link stays a link, and nothing is copied.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        // When the rename fails, the original is left untouched and the caller gets no path.
        log::print(QStringLiteral("❌ [Persistence] Could not move ") + info.fileName() +
                   QStringLiteral(" aside; it is left as it is"));
        return std::nullopt;
    }
    // Only a regular file of ours is narrowed to its owner: through a link the change
    // would reach a file that is not ours, and opening a device may do anything.
    struct stat st
    {};
    // lstat checks the new name first so that a link is never opened. O_NOFOLLOW and O_NONBLOCK
    // keep the open from following a link or blocking on a FIFO, and fstat checks again that the
    // opened object is a regular file.
    if (::lstat(QFile::encodeName(aside).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        const int fd = ::open(QFile::encodeName(aside).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
                ::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    // The new path is returned even when the narrowing step was skipped or failed.
    return aside;
}

void moveAside(const QString &path, const QDateTime &now, const QString &why, bool newOneStarted)
{
    const QFileInfo info(path);
    const QString infix = QStringLiteral(".damaged-");
    // The prefix matches only this file's damaged copies, not those of other files in the folder.
    const QString prefix = info.fileName() + infix;
    const std::optional<QString> aside = renameAside(path, now, infix);
    if (!aside)
        return;
    log::print(QStringLiteral("⚠️ [Persistence] ") + info.fileName() + u' ' + why + QStringLiteral("; kept as ") +
               QFileInfo(*aside).fileName() + (newOneStarted ? QStringLiteral(" and a new one started") : QString()));
    // The oldest go beyond a few.
    QStringList kept =
        QDir(info.path()).entryList({prefix + u'*'}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    // The list is sorted by name, and the time-stamp format sorts in time order, so takeFirst
    // removes the oldest. For example, with four copies and a limit of 3, the first one is
    // removed.
    while (kept.size() > kDamagedFilesKept)
        QFile::remove(info.path() + u'/' + kept.takeFirst());
}

bool wipeAndRemove(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail on a link, so a link is only unlinked and its target is never
    // zeroed.
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st
        {};
        // Only regular files of 1 to kMaxKeyFileBytes bytes are overwritten. Empty or larger files
        // are unlinked without being zeroed.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxKeyFileBytes) {
            const QByteArray zeros(qsizetype(st.st_size), '\0');
            // fsync is only called after a complete write. The unlink below happens in either
            // case.
            if (::write(fd, zeros.constData(), size_t(zeros.size())) == ssize_t(zeros.size()))
                ::fsync(fd);
        }
        ::close(fd);
    }
    // unlink removes the name itself; when it fails, errno's text becomes the reason.
    if (::unlink(native.constData()) == 0)
        return true;
    *error = qt_error_string(errno);
    return false;
}

bool makeProductFolder(const QString &path, QString *error)
{
    if (makePrivateDirectory(path))
        return true;
    // Separates "something else already has that name" from every other failure to create the
    // folder.
    if (entryExists(path) && !QFileInfo(path).isDir())
        *error = QStringLiteral("the product folder ") + path + QStringLiteral(" is not a folder");
    else
        *error = QStringLiteral("cannot create the product folder ") + path;
    return false;
}

} // namespace tamlo::DataFolder
