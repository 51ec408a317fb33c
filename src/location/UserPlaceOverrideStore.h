#pragma once

#include "location/UserPlaceOverrideStoreInterface.h"

#include <QHash>
#include <QReadWriteLock>
#include <QString>

namespace tamlo {

// The person's place overrides, read once from "location_overrides.json" in the product
// folder when the store is made. The program never writes the file. A file that does not
// decode as a whole (one bad entry is enough) gives no overrides. Look-ups may come from
// any thread.
class UserPlaceOverrideStore final : public UserPlaceOverrideStoreInterface
{
public:
    static constexpr const char *kFileName = "location_overrides.json";

    UserPlaceOverrideStore();

    std::optional<UserPlaceOverride> override(const QString &clusterKey) const override;
    // In no defined order.
    QList<UserPlaceOverride> allOverrides() const;

    // The file's path; empty when there is no product folder.
    QString overridesPath() const { return m_path; }

    // The overrides of a file's content, keyed by member name. Throws json::DecodeError.
    static QHash<QString, UserPlaceOverride> decodeFile(const QByteArray &data);

private:
    QString m_path;
    mutable QReadWriteLock m_lock;
    QHash<QString, UserPlaceOverride> m_overrides;
};

} // namespace tamlo
