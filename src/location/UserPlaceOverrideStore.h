#pragma once

#include "location/UserPlaceOverrideStoreInterface.h"

#include <QHash>
#include <QString>

namespace tamlo {

class Locations;

// The person's place overrides, read once from "location_overrides.json" in the
// product folder when the store is made: a change of the file shows in a store made
// after it (the place pipeline's, at the next start). The program never writes the
// file. A file that does not decode as a whole (one bad entry is enough) gives no
// overrides. The overrides never change after construction, so look-ups may come from
// any thread.
class UserPlaceOverrideStore final : public UserPlaceOverrideStoreInterface
{
public:
    static constexpr const char *kFileName = "location_overrides.json";

    // The overrides of the file in the product folder of locations.
    explicit UserPlaceOverrideStore(const Locations &locations);
    // The overrides of the file at path.
    explicit UserPlaceOverrideStore(const QString &path);

    std::optional<UserPlaceOverride> override(const QString &clusterKey) const override;
    // In no defined order.
    QList<UserPlaceOverride> allOverrides() const;

    // The file's path; empty when there is no product folder.
    QString overridesPath() const { return m_path; }

    // The overrides of a file's content, keyed by member name. Throws json::DecodeError.
    static QHash<QString, UserPlaceOverride> decodeFile(const QByteArray &data);

private:
    void load(const QString &path);

    QString m_path;
    QHash<QString, UserPlaceOverride> m_overrides;
};

} // namespace tamlo
