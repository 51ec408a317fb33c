#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tamlo {

// Whether a disk is encrypted, as the status check reports it.
struct FileVaultStatus
{
    enum class Kind { enabled, disabled, unknown, error };
    Kind kind = Kind::unknown;
    QString message; // for error

    static FileVaultStatus enabled() { return {Kind::enabled, {}}; }
    static FileVaultStatus unknown() { return {Kind::unknown, {}}; }
    static FileVaultStatus error(const QString &message) { return {Kind::error, message}; }
    bool operator==(const FileVaultStatus &) const = default;
};

// Finds out from /sys and /proc alone (no tool is run) whether a path lies on a
// dm-crypt device, directly or below device-mapper layers such as LVM: enabled.
// Anything else, including a plain disk, is unknown, because encryption can also
// happen where the kernel does not show it (hardware, fscrypt, a host's disk).
class DiskEncryptionProbe
{
public:
    explicit DiskEncryptionProbe(QString sysRoot = QStringLiteral("/sys"), QString procRoot = QStringLiteral("/proc"));

    // error when the path (or, when it does not exist yet, its nearest existing
    // parent) cannot be examined.
    FileVaultStatus statusOfPath(const QString &path) const;
    // The device a file system reports (st_dev).
    FileVaultStatus statusOfDevice(dev_t device) const;

private:
    QString blockFolderOfMountSource(dev_t device) const;
    bool isCryptDevice(const QString &blockFolder, int depth) const;

    QString m_sysRoot;
    QString m_procRoot;
};

// The disk-encryption status and its short texts, which the session store evaluates
// once when it is made. Nothing keeps or shows them.
class FileVaultValidator
{
public:
    // dataPath: the folder whose disk counts (the product folder).
    explicit FileVaultValidator(QString dataPath, DiskEncryptionProbe probe = DiskEncryptionProbe());

    FileVaultStatus fileVaultStatus() const;
    // The root file system; when the probe cannot tell, whether fileVaultStatus is enabled.
    bool isBootVolumeEncrypted() const;
    // Empty when all is well.
    static QStringList validationMessages(const FileVaultStatus &status, bool bootVolumeEncrypted);

private:
    QString m_dataPath;
    DiskEncryptionProbe m_probe;
};

} // namespace tamlo
