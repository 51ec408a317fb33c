#pragma once

#include "location/UserPlaceOverrideStoreInterface.h"

#include <QHash>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

class QFileSystemWatcher;

namespace tamlo {

class Locations;

// The person's place overrides, read from "location_overrides.json" in the product
// folder when the store is made and again whenever the file changes (it is watched, so
// readers never touch the disk). The program never writes the file. A file that does
// not decode as a whole (one bad entry is enough) gives no overrides. Look-ups may come
// from any thread; the store is made and watches on the main thread.
class UserPlaceOverrideStore final : public QObject, public UserPlaceOverrideStoreInterface
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "location_overrides.json";

    // The overrides of the file in the product folder of locations.
    explicit UserPlaceOverrideStore(const Locations &locations, QObject *parent = nullptr);
    // The overrides of the file at path (a file in a folder that exists).
    explicit UserPlaceOverrideStore(const QString &path, QObject *parent = nullptr);
    ~UserPlaceOverrideStore() override;

    std::optional<UserPlaceOverride> override(const QString &clusterKey) const override;
    // In no defined order.
    QList<UserPlaceOverride> allOverrides() const;
    qsizetype overrideCount() const;

    // The file's path; empty when there is no product folder.
    QString overridesPath() const { return m_path; }

    // The overrides of a file's content, keyed by member name. Throws json::DecodeError.
    static QHash<QString, UserPlaceOverride> decodeFile(const QByteArray &data);

signals:
    // The file was read again and its overrides differ from before.
    void overridesChanged();

private:
    void load(const QString &path);
    void reload();
    void watch();

    QString m_path;
    QFileSystemWatcher *m_watcher = nullptr;
    mutable QReadWriteLock m_lock;
    QHash<QString, UserPlaceOverride> m_overrides;
};

} // namespace tamlo
