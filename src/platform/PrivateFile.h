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

// How reading a file ended.
enum class FileRead {
    ok,
    missing,    // nothing by that name
    link,       // a symbolic link, which is never followed
    notRegular, // a folder, a FIFO, a device
    tooLarge,   // more bytes than the reader takes
    failed,     // the system refused or the read broke off
};

// Reads a whole regular file of at most maxBytes. A link in its place is refused,
// never followed (so nothing outside the folder is read or changed through it), and
// so is anything else that is not a regular file, without waiting on it; a larger
// file is refused before anything is allocated for it. On failure error holds the
// reason ("a link, which is not followed", "not a regular file", "200 MB, more than
// the 64 MB it may hold", the system's words).
FileRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error);

// A size for people: "1000 bytes", "64 MB", "190.7 MB", "1 GB".
QString byteSizeText(qint64 bytes);

} // namespace tamlo
