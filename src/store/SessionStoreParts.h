#pragma once

#include "engine/FocusSession.h"
#include "platform/Log.h"
#include "store/SessionDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <vector>

namespace tamlo {

// What the implementation files of SessionPersistenceManager share and nobody else
// uses: the session file as it is read and written, and the words of their lines.
namespace sessionstore {

enum class FileState { missing, ok, unavailable };

// How reading one of the data folder's files ended: a link, anything else that is not
// a regular file, and a file larger than its limit are set aside.
enum class DataRead { ok, missing, setAside, failed };

// What a write of the session file put in it.
struct Written
{
    size_t sessions = 0;     // readable sessions the file holds now
    size_t leftWindow = 0;   // sessions the 65-day window kept out of it
    size_t appendedKept = 0; // of the sessions handed to it, those the file holds
};

// A session file as read: its plaintext, the ranges of its records and what is known
// of each, and, when asked for, the decoded sessions.
struct Record
{
    QUuid id;            // null when the record cannot be read
    qint64 startMs = 0;  // for the window
    qint64 latestMs = 0; // the later of its start and its end
    QString problem;     // why it cannot be read
    bool readable() const { return !id.isNull(); }
};
struct Content
{
    FileState state = FileState::missing;
    bool wasPlain = false;
    bool unreadableSetAside = false; // the unreadable records are in the side file
    QByteArray document;             // the plaintext
    std::vector<SessionDocument::Range> ranges;
    std::vector<Record> records;
    std::vector<FocusSession> sessions; // decoded readable records, when asked for
    QByteArrayView bytesOf(size_t i) const
    {
        return QByteArrayView(document).sliced(ranges[i].offset, ranges[i].length);
    }
};

// Which file on disk a cached index belongs to; every write of ours replaces the file
// (a new inode), any other change shows in size or times.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity &) const = default;
};
std::optional<FileIdentity> identityOf(const QString &path);

// What is known of the records of the file last read or written.
struct CachedIndex
{
    QString path;
    FileIdentity identity;
    std::vector<Record> records;
};

inline QString ownerForLog(const QString &owner)
{
    return log::shortUserId(owner) + QStringLiteral("...");
}

inline QString countText(size_t count, const char *one, const char *many)
{
    return QString::number(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
}

inline qint64 latestMsOf(const FocusSession &session)
{
    return std::max(session.startTime.toMSecsSinceEpoch(), session.endTime.toMSecsSinceEpoch());
}

inline std::vector<QUuid> idsOf(const std::vector<FocusSession> &sessions)
{
    std::vector<QUuid> ids;
    ids.reserve(sessions.size());
    for (const FocusSession &session : sessions)
        ids.push_back(session.id);
    return ids;
}

inline bool containsId(const std::vector<FocusSession> &sessions, const QUuid &id)
{
    return std::any_of(sessions.begin(), sessions.end(), [&](const FocusSession &s) { return s.id == id; });
}

} // namespace sessionstore

} // namespace tamlo
