/*
 * Decides from /sys and /proc whether a path lies on a dm-crypt device. The path is stat'ed for
 * its device number, which leads to a sysfs block folder. For anonymous devices (major 0), the
 * folder is found through the mount source in /proc/self/mountinfo. That folder's dm/uuid is then
 * checked, recursing through slaves/ for stacked mappings. The probe only reports enabled, unknown
 * or error. FileVaultValidator applies the probe to the data path and to "/" and turns the outcome
 * into short messages. The sysfs and proc roots are constructor arguments, so another tree can be
 * read in place of the real ones.
 */
#include "store/FileVaultValidator.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tamlo {

namespace {

// Caps the recursion through slaves/ so that a cyclic or very deep chain ends.
constexpr int kMaxLayers = 8;

// Reads at most 4096 bytes and trims them. A missing or unreadable file gives an empty string,
// which never matches a real name or a "CRYPT-" prefix.
QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

QString deviceNumber(dev_t device)
{
    // For example, major 253 and minor 0 give "253:0". This is the form used by /sys/dev/block
    // names and by mountinfo's third field.
    return QStringLiteral("%1:%2").arg(major(device)).arg(minor(device));
}

// mountinfo escapes blanks and backslashes in paths as octal (\040).
QString unescapeMountField(const QString &field)
{
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The three octal digits must all be present after the backslash. For example, "\040"
        // becomes code 32, a blank. A backslash not followed by valid octal is copied as it is.
        if (field.at(i) == u'\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return out;
}

} // namespace

DiskEncryptionProbe::DiskEncryptionProbe(QString sysRoot, QString procRoot)
    : m_sysRoot(std::move(sysRoot))
    , m_procRoot(std::move(procRoot))
{}

FileVaultStatus DiskEncryptionProbe::statusOfPath(const QString &path) const
{
    // Walks up to the nearest existing ancestor. For example, a data folder not yet created is
    // judged by the disk of its parent; the walk stops at "/".
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/"))
        existing = QFileInfo(existing).absolutePath();
    struct stat st
    {};
    // stat follows links, so the device is that of the file system holding the target.
    if (::stat(QFile::encodeName(existing).constData(), &st) != 0)
        return FileVaultStatus::error(qt_error_string(errno));
    return statusOfDevice(st.st_dev);
}

FileVaultStatus DiskEncryptionProbe::statusOfDevice(dev_t device) const
{
    // Block devices appear under /sys/dev/block; file systems such as btrfs report an
    // anonymous device (major 0) instead, whose mount names the block device.
    QString blockFolder;
    // A real block device maps directly to /sys/dev/block/<major:minor>.
    if (major(device) != 0)
        blockFolder = m_sysRoot + QStringLiteral("/dev/block/") + deviceNumber(device);
    else
        blockFolder = blockFolderOfMountSource(device);
    // A device with no block folder is unknown, never disabled.
    if (!blockFolder.isEmpty() && isCryptDevice(blockFolder, 0))
        return FileVaultStatus::enabled();
    return FileVaultStatus::unknown();
}

QString DiskEncryptionProbe::blockFolderOfMountSource(dev_t device) const
{
    QFile mountinfo(m_procRoot + QStringLiteral("/self/mountinfo"));
    if (!mountinfo.open(QIODevice::ReadOnly))
        return {};
    const QString wanted = deviceNumber(device);
    // "36 35 0:33 / /home rw,relatime shared:1 - btrfs /dev/mapper/root rw": the
    // source follows the file-system type after the " - " separator.
    const QStringList lines = QString::fromUtf8(mountinfo.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        // The third field is the device number of the mount. Lines for other devices are skipped.
        if (fields.size() < 3 || fields.at(2) != wanted)
            continue;
        // The search starts at field 6 because optional fields of varying count follow the first
        // six. After the separator come the file-system type and then the source.
        const qsizetype separator = fields.indexOf(QStringLiteral("-"), 6);
        if (separator < 0 || separator + 2 >= fields.size())
            continue;
        const QString source = unescapeMountField(fields.at(separator + 2));
        const QString mapperPrefix = QStringLiteral("/dev/mapper/");
        // A /dev/mapper name is matched against each block device's dm/name. If none matches, the
        // result is empty.
        if (source.startsWith(mapperPrefix)) {
            // Device-mapper names are listed in each dm device's dm/name.
            const QString name = source.mid(mapperPrefix.size());
            const QDir classBlock(m_sysRoot + QStringLiteral("/class/block"));
            for (const QString &entry : classBlock.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
                QString folder = classBlock.filePath(entry);
                if (readSmallFile(folder + QStringLiteral("/dm/name")) == name)
                    return folder;
            }
            return {};
        }
        const QString devPrefix = QStringLiteral("/dev/");
        // A plain name such as "/dev/sda2" maps to class/block/sda2. A source with further
        // slashes, or one outside /dev, yields nothing.
        if (source.startsWith(devPrefix) && !source.mid(devPrefix.size()).contains(u'/'))
            return m_sysRoot + QStringLiteral("/class/block/") + source.mid(devPrefix.size());
        // The first line with the wanted device decides; later lines are not consulted.
        return {};
    }
    return {};
}

bool DiskEncryptionProbe::isCryptDevice(const QString &blockFolder, int depth) const
{
    // Depth starts at 0, so at most nine levels are examined before giving up.
    if (depth > kMaxLayers)
        return false;
    // dm-crypt mappings carry a "CRYPT-" uuid (LUKS and plain alike).
    if (readSmallFile(blockFolder + QStringLiteral("/dm/uuid")).startsWith(QStringLiteral("CRYPT-")))
        return true;
    // A mapping on top of others (LVM on LUKS) lists what it sits on in slaves/.
    const QDir slaves(blockFolder + QStringLiteral("/slaves"));
    // Each entry names an underlying device. Any one of them being dm-crypt is enough.
    for (const QString &entry : slaves.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (isCryptDevice(slaves.filePath(entry), depth + 1))
            return true;
    }
    return false;
}

FileVaultValidator::FileVaultValidator(QString dataPath, DiskEncryptionProbe probe)
    : m_dataPath(std::move(dataPath))
    , m_probe(std::move(probe))
{}

FileVaultStatus FileVaultValidator::fileVaultStatus() const
{
    // An error is logged here but returned unchanged.
    FileVaultStatus status = m_probe.statusOfPath(m_dataPath);
    if (status.kind == FileVaultStatus::Kind::error)
        TAMLO_DEBUG(QStringLiteral("[FileVaultValidator] ❌ Failed to check FileVault status: ") + status.message);
    return status;
}

bool FileVaultValidator::isBootVolumeEncrypted() const
{
    // The root is checked first. If it is not enabled, the data path's status decides, so root
    // unknown with data enabled still gives true.
    const FileVaultStatus root = m_probe.statusOfPath(QStringLiteral("/"));
    if (root.kind == FileVaultStatus::Kind::enabled)
        return true;
    if (root.kind == FileVaultStatus::Kind::error)
        TAMLO_DEBUG(QStringLiteral("[FileVaultValidator] ⚠️  Could not check volume encryption: ") + root.message);
    return fileVaultStatus().kind == FileVaultStatus::Kind::enabled;
}

QStringList FileVaultValidator::validationMessages(const FileVaultStatus &status, bool bootVolumeEncrypted)
{
    QStringList messages;
    // Each kind adds at most one message, and an unencrypted boot volume adds another. Only
    // enabled with an encrypted boot volume gives an empty list.
    switch (status.kind) {
    case FileVaultStatus::Kind::enabled:
        break;
    case FileVaultStatus::Kind::disabled:
        messages << QStringLiteral("FileVault is disabled. Enable it by encrypting the disk that holds your home "
                                   "folder (LUKS)");
        break;
    case FileVaultStatus::Kind::unknown:
        messages << QStringLiteral("Could not determine FileVault status");
        break;
    case FileVaultStatus::Kind::error:
        messages << QStringLiteral("Error checking FileVault: ") + status.message;
        break;
    }
    if (!bootVolumeEncrypted)
        messages << QStringLiteral("Boot volume is not encrypted");
    return messages;
}

} // namespace tamlo
