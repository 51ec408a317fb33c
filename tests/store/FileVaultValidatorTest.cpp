/*
 * Tests the disk encryption probe against a fake kernel tree, and the validator's messages.
 * FakeKernel builds, in a temporary directory, the parts of sys and proc that the probe is pointed
 * at. It makes one folder per block device, with optional dm/uuid and dm/name files, and a slaves
 * folder of links to the devices below it. Links from dev/block/major:minor and class/block/name
 * lead to that folder. probe() hands both roots to DiskEncryptionProbe, so each test adds devices
 * and mount lines first and then asks by device number or by path.
 */
#include "store/FileVaultValidator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/sysmacros.h>

using namespace tamlo;
using Kind = FileVaultStatus::Kind;

namespace {

// A fake /sys and /proc: block devices with their dm uuid, name and slaves.
class FakeKernel
{
public:
    // class/block is created up front; addDevice then links each device into it by name.
    FakeKernel() { QDir().mkpath(sys() + QStringLiteral("/class/block")); }

    QString sys() const { return m_dir.filePath(QStringLiteral("sys")); }
    QString proc() const { return m_dir.filePath(QStringLiteral("proc")); }

    // A block device "name" with number major:minor, optionally a dm mapping.
    void addDevice(const QString &name, int major, int minor, const QString &dmUuid = {}, const QString &dmName = {},
                   const QStringList &slaves = {})
    {
        const QString folder = sys() + QStringLiteral("/devices/virtual/block/") + name;
        QDir().mkpath(folder);
        // A dm folder is written only for a mapping, and either value alone is enough to create
        // one. Each file ends in a newline, as sysfs attribute files do.
        if (!dmUuid.isEmpty() || !dmName.isEmpty()) {
            QDir().mkpath(folder + QStringLiteral("/dm"));
            write(folder + QStringLiteral("/dm/uuid"), dmUuid + u'\n');
            write(folder + QStringLiteral("/dm/name"), dmName + u'\n');
        }
        QDir().mkpath(folder + QStringLiteral("/slaves"));
        // Each slave link names the lower device's folder by path, so the lower device may be
        // added before or after; a symlink may dangle until its target exists.
        for (const QString &slave : slaves)
            QFile::link(sys() + QStringLiteral("/devices/virtual/block/") + slave,
                        folder + QStringLiteral("/slaves/") + slave);
        QDir().mkpath(sys() + QStringLiteral("/dev/block"));
        // This link gives the device a path by number, for example dev/block/253:0 for dm-0 in the
        // test below.
        QFile::link(folder, sys() + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor));
        QFile::link(folder, sys() + QStringLiteral("/class/block/") + name);
    }

    void setMountinfo(const QString &text)
    {
        QDir().mkpath(proc() + QStringLiteral("/self"));
        write(proc() + QStringLiteral("/self/mountinfo"), text);
    }

    DiskEncryptionProbe probe() const { return DiskEncryptionProbe(sys(), proc()); }

private:
    static void write(const QString &path, const QString &text)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(DiskEncryptionProbe, DmCryptDirectlyOrBelowOtherMappingsIsEnabled)
{
    FakeKernel kernel;
    kernel.addDevice(QStringLiteral("sda2"), 8, 2);
    // dm-0 has a CRYPT- uuid and sits on sda2.
    kernel.addDevice(QStringLiteral("dm-0"), 253, 0, QStringLiteral("CRYPT-LUKS2-abc-luks"), QStringLiteral("luks-abc"),
                     {QStringLiteral("sda2")});
    kernel.addDevice(QStringLiteral("dm-1"), 253, 1, QStringLiteral("LVM-xyz"), QStringLiteral("vg-home"),
                     {QStringLiteral("dm-0")});
    kernel.addDevice(QStringLiteral("dm-2"), 253, 2, QStringLiteral("LVM-plain"), QStringLiteral("vg-plain"),
                     {QStringLiteral("sda2")});
    const DiskEncryptionProbe probe = kernel.probe();

    // dm-0 is enabled directly. dm-1 is an LVM mapping on dm-0, so the crypt mapping is found
    // through its slaves. dm-2 is LVM straight on sda2, and the bare partition sda2 is unknown,
    // not disabled. So is 8:99, which has no entry at all.
    EXPECT_EQ(probe.statusOfDevice(makedev(253, 0)).kind, Kind::enabled);
    EXPECT_EQ(probe.statusOfDevice(makedev(253, 1)).kind, Kind::enabled);
    EXPECT_EQ(probe.statusOfDevice(makedev(253, 2)).kind, Kind::unknown);
    EXPECT_EQ(probe.statusOfDevice(makedev(8, 2)).kind, Kind::unknown);
    EXPECT_EQ(probe.statusOfDevice(makedev(8, 99)).kind, Kind::unknown);
}

// btrfs and similar report an anonymous device; the mount names the block device.
TEST(DiskEncryptionProbe, AnonymousDeviceIsFollowedThroughItsMount)
{
    FakeKernel kernel;
    kernel.addDevice(QStringLiteral("nvme0n1p3"), 259, 3);
    kernel.addDevice(QStringLiteral("dm-0"), 253, 0, QStringLiteral("CRYPT-LUKS2-abc-root"),
                     QStringLiteral("luks-root"), {QStringLiteral("nvme0n1p3")});
    // In each mountinfo line the third field is the mount's major:minor and the source follows the
    // lone dash. 0:31 is mounted from /dev/mapper/luks-root, which is dm-0's name, so it resolves
    // to enabled. 0:32 comes from the plain partition and 0:33 from tmpfs, both unknown, and 0:34
    // has no line.
    kernel.setMountinfo(QStringLiteral("22 1 0:31 /root / rw,relatime shared:1 - btrfs /dev/mapper/luks-root rw,ssd\n"
                                       "23 22 0:32 /home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p3 rw\n"
                                       "24 22 0:33 / /tmp rw shared:3 - tmpfs tmpfs rw\n"));
    const DiskEncryptionProbe probe = kernel.probe();

    EXPECT_EQ(probe.statusOfDevice(makedev(0, 31)).kind, Kind::enabled);
    EXPECT_EQ(probe.statusOfDevice(makedev(0, 32)).kind, Kind::unknown);
    EXPECT_EQ(probe.statusOfDevice(makedev(0, 33)).kind, Kind::unknown);
    EXPECT_EQ(probe.statusOfDevice(makedev(0, 34)).kind, Kind::unknown);
}

TEST(DiskEncryptionProbe, RealPathsGiveAStatusAndMissingFoldersTheirParents)
{
    // A default probe reads the real system, whose disks are not known here, so only the absence
    // of an error is asserted, including for a path below folders that do not exist.
    const DiskEncryptionProbe probe;
    EXPECT_NE(probe.statusOfPath(QStringLiteral("/")).kind, Kind::error);
    EXPECT_NE(probe.statusOfPath(QDir::tempPath() + QStringLiteral("/no/such/Tamlo")).kind, Kind::error);
}

TEST(FileVaultValidator, MessagesByStatusThenBootVolume)
{
    struct Case
    {
        FileVaultStatus status;
        bool boot;
        QStringList expected;
    };
    const QString disabled =
        QStringLiteral("FileVault is disabled. Enable it by encrypting the disk that holds your home folder (LUKS)");
    // The status message comes first, then a second one when the boot volume is not encrypted.
    // Enabled with an encrypted boot volume gives an empty list, and the boot line appears even
    // when the status is enabled. The unknown and error rows pass boot as true, so they show only
    // their status line.
    const QList<Case> cases = {
        {FileVaultStatus::enabled(), true, {}},
        {{Kind::disabled, {}}, false, {disabled, QStringLiteral("Boot volume is not encrypted")}},
        {FileVaultStatus::unknown(), true, {QStringLiteral("Could not determine FileVault status")}},
        {FileVaultStatus::error(QStringLiteral("No such file")),
         true,
         {QStringLiteral("Error checking FileVault: No such file")}},
        {FileVaultStatus::enabled(), false, {QStringLiteral("Boot volume is not encrypted")}},
    };
    // The messages are compared as whole lists, so both order and count matter.
    for (const Case &c : cases)
        EXPECT_EQ(FileVaultValidator::validationMessages(c.status, c.boot), c.expected);
}
