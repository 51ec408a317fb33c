#pragma once

#include <QByteArray>
#include <QString>

namespace tamlo {

// Writes bytes to path as a whole or not at all: through a temporary file in the
// same folder that is synced and renamed over the old one, owner-only (0600) from
// the start, so a crash or a full disk leaves the old file and no other user can
// read what was written. On failure error holds the reason and the old file stays.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace tamlo
