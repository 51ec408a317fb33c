/*
 * Keeps the upload queue and the device identifier in two files under one folder, falling back to
 * older user-defaults values and moving them into the files on first read. Read failures and
 * decode failures return nothing here, so each loader moves on to its next source. Writes go
 * through writePrivateFile, and errors are printed rather than returned.
 */
#include "sync/SyncStorage.h"

#include "platform/Json.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/UserDefaults.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QStringDecoder>

namespace tamlo {

namespace {

// A file that cannot be opened, including one that does not exist yet, or a read error gives
// nullopt, so the caller falls back.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Catching here lets a corrupt file fall through to the legacy value instead of throwing out of
// loadSyncQueue.
std::optional<QList<SyncOperation>> decodeQueue(const QByteArray &bytes)
{
    try {
        return SyncOperation::decodeQueue(bytes);
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(QStringLiteral("[Sync] Sync queue does not decode: ") + error.message());
        return std::nullopt;
    }
}

} // namespace

const QString SyncStorage::kQueueFileName = QStringLiteral(".sync_queue");
const QString SyncStorage::kDeviceIdFileName = QStringLiteral(".device_id");
const QString SyncStorage::kLegacyQueueKey = QStringLiteral("sync_queue");
const QString SyncStorage::kLegacyDeviceIdKey = QStringLiteral("device_identifier");

SyncStorage::SyncStorage(QString folder, UserDefaults &defaults)
    : m_folder(std::move(folder))
    , m_defaults(defaults)
{}

QString SyncStorage::storageDirectory() const
{
    makePrivateDirectory(m_folder);
    return m_folder;
}

QString SyncStorage::queueFilePath() const
{
    return m_folder + u'/' + kQueueFileName;
}

QString SyncStorage::deviceIdFilePath() const
{
    return m_folder + u'/' + kDeviceIdFileName;
}

QList<SyncOperation> SyncStorage::loadSyncQueue() const
{
    // Called only for its side effect of creating the folder; the path is rebuilt below.
    storageDirectory();
    if (const auto bytes = readFile(queueFilePath())) {
        if (auto queue = decodeQueue(*bytes))
            return *queue;
    }
    // Reached both when the file is missing and when it does not decode.
    const std::optional<QByteArray> legacy = m_defaults.data(kLegacyQueueKey);
    if (!legacy)
        return {};
    // A legacy value that does not decode returns empty and is never removed.
    const auto queue = decodeQueue(*legacy);
    if (!queue)
        return {};
    TAMLO_DEBUG(QStringLiteral("[Sync] Migrating sync queue to secure file storage"));
    saveSyncQueue(*queue);
    m_defaults.removeObject(kLegacyQueueKey);
    return *queue;
}

void SyncStorage::saveSyncQueue(const QList<SyncOperation> &queue) const
{
    QByteArray bytes;
    try {
        // If encoding throws, the earlier file content stays on disk unchanged.
        bytes = SyncOperation::encodeQueue(queue);
    } catch (const RowEncodingError &) {
        return;
    }
    QString error;
    if (!writePrivateFile(storageDirectory() + u'/' + kQueueFileName, bytes, &error))
        log::print(QStringLiteral("❌ [Sync] Failed to save sync queue: ") + error);
}

QString SyncStorage::loadOrCreateDeviceId() const
{
    storageDirectory();
    if (const auto bytes = readFile(deviceIdFilePath())) {
        // With ConvertInitialBom a leading byte order mark is kept in the text, so the identifier
        // comes back as stored. Bytes that are not valid UTF-8 set the error and fall back to the
        // legacy value; an empty file decodes cleanly to an empty identifier.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(*bytes);
        if (!decoder.hasError())
            return text;
    }
    if (const std::optional<QString> legacy = m_defaults.string(kLegacyDeviceIdKey)) {
        saveDeviceId(*legacy);
        m_defaults.removeObject(kLegacyDeviceIdKey);
        TAMLO_DEBUG(QStringLiteral("[Sync] Migrated device ID to secure file storage"));
        return *legacy;
    }
    // A new identifier is written at once, so later launches read the same value from the file.
    QString created = uuidString(newUuid());
    saveDeviceId(created);
    return created;
}

void SyncStorage::saveDeviceId(const QString &deviceId) const
{
    QString error;
    if (!writePrivateFile(storageDirectory() + u'/' + kDeviceIdFileName, deviceId.toUtf8(), &error))
        log::print(QStringLiteral("❌ [Sync] Failed to save device ID: ") + error);
}

} // namespace tamlo
