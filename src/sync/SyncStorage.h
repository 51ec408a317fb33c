#pragma once

#include "sync/SyncOperation.h"

#include <QList>
#include <QString>

namespace tamlo {

class UserDefaults;

// The sync manager's two files in the product folder, both owner-only (0600):
//  - ".sync_queue": the upload queue as a compact JSON array;
//  - ".device_id":  this installation's device identifier, as UTF-8 text.
// Older builds kept both in the user defaults ("sync_queue", "device_identifier");
// they move into the files once and leave the defaults. Main thread only; nothing
// here reports a failure to its caller.
class SyncStorage
{
public:
    static const QString kQueueFileName;     // ".sync_queue"
    static const QString kDeviceIdFileName;  // ".device_id"
    static const QString kLegacyQueueKey;    // "sync_queue"
    static const QString kLegacyDeviceIdKey; // "device_identifier"

    // folder: the product folder, made owner-only (0700) on first use.
    SyncStorage(QString folder, UserDefaults &defaults);

    // The folder, created when missing (a failure shows in the reads and writes).
    QString storageDirectory() const;

    // The stored queue; else the legacy queue, moved into the file; else empty. A
    // legacy value that does not decode stays where it is.
    QList<SyncOperation> loadSyncQueue() const;
    // Writes the whole queue; a queue that cannot be encoded writes nothing.
    void saveSyncQueue(const QList<SyncOperation> &queue) const;

    // The stored identifier exactly as stored; else the legacy one, moved into the
    // file; else a new random UUID (upper case), stored.
    QString loadOrCreateDeviceId() const;
    void saveDeviceId(const QString &deviceId) const;

    QString queueFilePath() const;
    QString deviceIdFilePath() const;

private:
    QString m_folder;
    UserDefaults &m_defaults;
};

} // namespace tamlo
