#pragma once

#include <QByteArray>
#include <QString>

namespace tamlo {

// Writes bytes to path as a whole or not at all: into a new file beside it, every
// write, the sync to disk and the close checked, then renamed over the old one, so a
// crash or a full disk leaves the old file as it was, never a short one. The new file
// has the given permission bits from the start. On failure error holds the reason
// (the system's words, such as "No space left on device"), the new file is removed
// and the old one stays.
bool replaceFileContents(const QString &path, const QByteArray &bytes, unsigned permissions, QString *error);

// The same, owner-only (0600), so no other user can read what was written.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error);

// Reads a whole regular file. Anything else in its place (a FIFO, a device, a
// folder) is refused without waiting on it. On failure error holds the reason.
bool readRegularFile(const QString &path, QByteArray *bytes, QString *error);

} // namespace tamlo
