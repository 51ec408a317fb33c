#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tamlo {

// What the session store does with the entries of its data folder, which holds only
// what the store wrote: nothing there is followed when it is a link, nothing that goes
// is left readable, and what cannot be used is set aside rather than removed.
namespace DataFolder {

// A file set aside is renamed "<name>.damaged-<UTC time>"; this many of each are kept,
// the oldest go.
inline constexpr int kDamagedFilesKept = 3;
// The key files are a few bytes long.
inline constexpr qint64 kMaxKeyFileBytes = 4096;

// Whether anything has that name: a link too, also one that points nowhere.
bool entryExists(const QString &path);

// Renames the entry (a link as itself) "<name><infix><now in UTC>" (with "~2", "~3", …
// when that is taken) and narrows a regular file of it to its owner. The new path;
// nothing, said, when the entry stays as it is.
std::optional<QString> renameAside(const QString &path, const QDateTime &now, const QString &infix);

// Renames the entry "<name>.damaged-<now in UTC>" (renameAside), and says why ("could
// not be read", "is a link, which is not followed") and, unless told not to, that a
// new one is started.
void moveAside(const QString &path, const QDateTime &now, const QString &why = QStringLiteral("could not be read"),
               bool newOneStarted = true);

// Overwrites a secret file before it goes, so that its bytes are not left in the blocks
// the file system frees. False, with the system's reason, when it stays.
bool wipeAndRemove(const QString &path, QString *error);

// Makes the owner-only product folder; false, with why, when it cannot be had.
bool makeProductFolder(const QString &path, QString *error);

} // namespace DataFolder

} // namespace tamlo
