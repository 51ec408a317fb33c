// Reading and writing the session file: record by record, the unreadable ones set
// aside on their own, what waits carried along, the 65-day window applied.
#include "store/SessionPersistenceManager.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/Uuid.h"
#include "store/SessionStoreParts.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <set>

#include <sys/stat.h>

namespace tamlo {

using namespace sessionstore;
using DataFolder::entryExists;

// Describes the entry itself, since lstat does not follow a final symlink, and returns nothing
// when the path cannot be examined. Times are folded into nanoseconds: an mtime of 2 s and 5 ns
// becomes 2000000005. The identity is compared against the cached index to tell whether the file
// changed since this manager last read or wrote it.
std::optional<FileIdentity> sessionstore::identityOf(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

SessionPersistenceManager::Content SessionPersistenceManager::readSessionFile(const QString &owner, bool decode)
{
    Content content;
    const QString path = sessionFilePath(owner);
    // Asked first, also while there is no file yet: the key may bring sessions that
    // waited for it into this very file.
    if (!entryExists(path) && !entryExists(pendingFilePath(owner)) && !entryExists(pendingCheckpointFilePath(owner)))
        return content;
    // The key is fetched before the file is examined, because both opening a sealed file and
    // sealing the set-aside records below need it.
    const std::optional<QByteArray> key = workerKey();
    struct stat st
    {};
    // A failed lstat here returns the default content, the same result as when there is no file at
    // all.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return content;
    // A folder is reported as unavailable and left where it is; it is not moved aside like the
    // other odd entries below.
    if (S_ISDIR(st.st_mode)) {
        log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + kFileName +
                   QStringLiteral(" is a folder"));
        setProblem(kFileName + QStringLiteral(" is a folder"));
        content.state = FileState::unavailable;
        return content;
    }
    // Symlinks get past this check because lstat describes the link itself; readDataFile then
    // deals with whatever the link points to.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A FIFO or a device would hold the worker (and so the quit) for ever.
        log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + kFileName +
                   QStringLiteral(" is not a regular file"));
        moveAside(path, QStringLiteral("is not a regular file"));
        return content;
    }

    QByteArray bytes;
    QString error;
    // The read is capped at kMaxSessionsFileBytes, and each outcome other than ok returns before
    // any parsing.
    switch (readDataFile(path, kMaxSessionsFileBytes, &bytes, &error)) {
    case DataRead::ok:
        break;
    case DataRead::missing:
    case DataRead::setAside: // a new file is started
        return content;
    case DataRead::failed:
        log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + error);
        setProblem(kFileName + QStringLiteral(": ") + error);
        content.state = FileState::unavailable;
        return content;
    }
    // The identity is taken right after reading, so the index cached below describes the bytes
    // that were actually parsed.
    const std::optional<FileIdentity> identity = identityOf(path);

    // An older build's plain JSON file, or the sealed form.
    try {
        // If the bytes parse as a JSON array, the file was never sealed; wasPlain makes loadStep
        // rewrite it in sealed form.
        content.ranges = SessionDocument::splitArray(bytes);
        content.wasPlain = true;
    } catch (const json::DecodeError &) {
        if (!key) {
            // Without the key nothing can be said about the file, so it must not be replaced.
            content.state = FileState::unavailable;
            return content;
        }
        try {
            // Decrypts the buffer in place, so after this bytes holds the plain array and is
            // parsed again below.
            SessionCrypto::openInPlace(bytes, *key);
        } catch (SessionStorageError) {
            // A file the key does not open is kept aside for a key that may.
            log::print(QStringLiteral("❌ [Persistence] The session key does not open the sessions of ") +
                       ownerForLog(owner));
            moveAside(path);
            return content;
        }
        try {
            content.ranges = SessionDocument::splitArray(bytes);
        } catch (const json::DecodeError &decodeError) {
            log::print(QStringLiteral("❌ [Persistence] Failed to load sessions: ") + decodeError.message());
            moveAside(path);
            return content;
        }
    }
    // The ranges are offsets and lengths (see how they are sliced in setAsideUnreadable), so
    // moving the buffer into the document keeps them valid.
    content.document = std::move(bytes);
    content.state = FileState::ok;

    // What is known of each record: from the last read or write of this very file, or
    // decoded now.
    if (!decode && identity && m_index && m_index->path == path && m_index->identity == *identity &&
        m_index->records.size() == content.ranges.size()) {
        content.records = m_index->records;
    } else {
        content.records.resize(content.ranges.size());
        if (decode)
            content.sessions.reserve(content.ranges.size());
        // Each record is decoded on its own, so one bad record marks only itself and the rest
        // still load.
        for (size_t i = 0; i < content.ranges.size(); ++i) {
            Record &record = content.records[i];
            try {
                FocusSession session = SessionDocument::decodeRecord(content.bytesOf(i));
                record.id = session.id;
                record.startMs = session.startTime.toMSecsSinceEpoch();
                record.latestMs = latestMsOf(session);
                // A record that decodes but has a null id gets a problem text and is not returned
                // as a session, though its times are still kept.
                if (record.id.isNull())
                    record.problem = QStringLiteral("\"id\": not a session identifier");
                else if (decode)
                    content.sessions.push_back(std::move(session));
            } catch (const json::DecodeError &decodeError) {
                record.id = QUuid();
                record.problem = decodeError.message();
            }
        }
        // Without an identity there is nothing to compare against next time, so the old cache is
        // kept rather than replaced.
        if (identity)
            m_index = std::make_unique<CachedIndex>(CachedIndex{path, *identity, content.records});
    }
    // Any record that cannot be read triggers the set-aside pass. That pass may rewrite the file,
    // but the content returned here still lists every record.
    if (std::any_of(content.records.begin(), content.records.end(), [](const Record &r) { return !r.readable(); }))
        setAsideUnreadable(owner, content, key);
    return content;
}

// Callers must pass content holding at least one unreadable record, because the message reads the
// problem text of the first one. readSessionFile ensures this with its any_of check.
void SessionPersistenceManager::setAsideUnreadable(const QString &owner, Content &content,
                                                   const std::optional<QByteArray> &key)
{
    std::vector<size_t> unreadable;
    for (size_t i = 0; i < content.records.size(); ++i) {
        if (!content.records[i].readable())
            unreadable.push_back(i);
    }
    // For example, with 10 records of which 2 are unreadable, kept is 8; only this log line uses
    // it.
    const size_t kept = content.records.size() - unreadable.size();
    const QString what = countText(unreadable.size(), "session", "sessions") + QStringLiteral(" of ") +
                         ownerForLog(owner) + QStringLiteral(" could not be read (") +
                         content.records[unreadable.front()].problem + u')';
    // Without the key nothing can be sealed, so the records stay in the session file and
    // writeSessionFile keeps carrying them.
    if (!key) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] ") + what + QStringLiteral("; left in place until the key is had"));
        return;
    }

    // Added to the side file, sealed like the sessions (a record already there is not
    // added twice), then the file is written without them.
    const QString sidePath = ownerFolderPath(owner) + u'/' + kUnreadableFileName;
    QString error;
    std::vector<QByteArrayView> records;
    QByteArray side;
    std::vector<SessionDocument::Range> sideRanges;
    // If the side file cannot be read, opened with the key or parsed, it is moved aside in turn
    // and a new side file is started.
    if (entryExists(sidePath)) {
        try {
            switch (readDataFile(sidePath, kMaxSessionsFileBytes, &side, &error)) {
            case DataRead::ok:
                SessionCrypto::openInPlace(side, *key);
                sideRanges = SessionDocument::splitArray(side);
                break;
            case DataRead::missing:
            case DataRead::setAside:
                side.clear();
                break;
            case DataRead::failed:
                // A failed read is thrown so that it reaches the same catch as a failed open or
                // parse.
                throw json::DecodeError(error);
            }
        } catch (...) {
            moveAside(sidePath);
            side.clear();
            sideRanges.clear();
        }
    }
    // Records already in the side file come first. Each new unreadable record is compared byte for
    // byte and skipped if it is already there, so repeated reads of the same session file do not
    // grow the side file.
    records.reserve(sideRanges.size() + unreadable.size());
    for (const SessionDocument::Range &range : sideRanges)
        records.push_back(QByteArrayView(side).sliced(range.offset, range.length));
    for (const size_t i : unreadable) {
        const QByteArrayView record = content.bytesOf(i);
        if (std::find(records.begin(), records.end(), record) == records.end())
            records.push_back(record);
    }
    QByteArray blob = SessionDocument::join(records);
    bool written = false;
    try {
        SessionCrypto::sealInPlace(blob, *key);
        written = writePrivateFile(sidePath, blob, &error);
    } catch (SessionStorageError storageError) {
        error = describe(storageError);
    }
    if (!written) {
        log::print(QStringLiteral("❌ [Persistence] ") + what + QStringLiteral(" and could not be set aside (") + error +
                   QStringLiteral("); they stay in ") + kFileName);
        return;
    }
    // The flag is set only once the side file is written, so writeSessionFile drops unreadable
    // records only when a sealed copy of them exists elsewhere.
    content.unreadableSetAside = true;
    log::print(QStringLiteral("⚠️ [Persistence] ") + what + QStringLiteral("; kept in ") + kUnreadableFileName +
               QStringLiteral(", the other ") + QString::number(kept) + QStringLiteral(" kept"));
    // Rewrites the session file without the unreadable records; if this write fails they remain in
    // the file and in the side file, and the result is not checked.
    writeSessionFile(owner, content, {}, {});
}

// Builds the new file from the base records, with replaced swapping the bytes at a given record
// index, then adds the appended sessions and the ones waiting for this owner. It applies the
// window cutoff, seals and writes the result, and then updates the window, the cached index and
// the waiting list. It returns nothing when no key is available, sealing fails or the write fails.
std::optional<SessionPersistenceManager::Written>
SessionPersistenceManager::writeSessionFile(const QString &owner, const Content &base,
                                            const QHash<size_t, QByteArray> &replaced,
                                            const std::vector<FocusSession> &appended)
{
    const QString path = sessionFilePath(owner);

    // What else waits for this owner goes along.
    std::vector<FocusSession> added = appended;
    // Waiting sessions are added after the appended ones, and a waiting session whose id is
    // already among the appended ones is skipped.
    for (FocusSession &waiting : m_waiting.of(owner)) {
        if (!containsId(added, waiting.id))
            added.push_back(std::move(waiting));
    }
    // Ids already readable in the file win: an added session with the same id is dropped, so the
    // file's copy is kept. latest stays at the minimum value when the file has no readable record.
    std::set<QUuid> inFile;
    qint64 latest = std::numeric_limits<qint64>::min();
    for (size_t i = 0; i < base.records.size(); ++i) {
        if (base.records[i].readable()) {
            inFile.insert(base.records[i].id);
            latest = std::max(latest, base.records[i].latestMs);
        }
    }
    std::erase_if(added, [&](const FocusSession &s) { return inFile.contains(s.id); });
    const qint64 cutoff = m_window.cutoff(owner, latest).toMSecsSinceEpoch();

    std::vector<QByteArrayView> views;
    std::vector<Record> records;
    std::vector<QByteArray> encoded;
    views.reserve(base.records.size() + added.size());
    records.reserve(base.records.size() + added.size());
    encoded.reserve(replaced.size() + added.size());
    Written written;
    std::set<QUuid> kept;
    // Unreadable records keep their place unless a copy was set aside. Readable ones that started
    // before the cutoff are counted as leaving the window and dropped. Unreadable records are
    // never added to kept, so they do not count in written.sessions.
    for (size_t i = 0; i < base.records.size(); ++i) {
        const Record &record = base.records[i];
        if (!record.readable()) {
            if (base.unreadableSetAside)
                continue;
        } else if (record.startMs < cutoff) {
            ++written.leftWindow;
            continue;
        } else {
            kept.insert(record.id);
        }
        const auto change = replaced.constFind(i);
        // encoded was reserved for every push it can receive (one per replaced index and per added
        // session), so it never reallocates while views point into its elements.
        if (change != replaced.constEnd()) {
            encoded.push_back(*change);
            views.push_back(encoded.back());
        } else {
            views.push_back(base.bytesOf(i));
        }
        records.push_back(record);
    }
    // An id goes into carried even when the cutoff drops its session, so after a successful write,
    // waiting sessions older than the window also leave the waiting list.
    std::vector<QUuid> carried;
    for (const FocusSession &session : added) {
        carried.push_back(session.id);
        if (session.startTime.toMSecsSinceEpoch() < cutoff) {
            ++written.leftWindow;
            continue;
        }
        encoded.push_back(SessionDocument::encodeRecord(session));
        views.push_back(encoded.back());
        records.push_back({session.id, session.startTime.toMSecsSinceEpoch(), latestMsOf(session), {}});
        kept.insert(session.id);
    }
    // kept holds distinct ids. appendedKept also counts an appended session whose id was already
    // readable in the file and kept there. For example, with 3 appended sessions, one matching a
    // kept file record, one new and in the window, and one too old, appendedKept is 2.
    written.sessions = kept.size();
    written.appendedKept = size_t(
        std::count_if(appended.begin(), appended.end(), [&](const FocusSession &s) { return kept.contains(s.id); }));

    // The key is asked only after the contents are assembled. Without it nothing is written and
    // the waiting list is left as it was.
    const std::optional<QByteArray> key = workerKey();
    if (!key) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + m_crypto.lastProblem());
        return std::nullopt;
    }
    QByteArray blob = SessionDocument::join(views);
    // The views and encoded records are released once join has copied them, so only the sealed
    // blob remains during the write.
    views.clear();
    encoded.clear();
    QString error;
    try {
        SessionCrypto::sealInPlace(blob, *key);
    } catch (SessionStorageError storageError) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + describe(storageError));
        setProblem(describe(storageError));
        return std::nullopt;
    }
    setActivity(QStringLiteral("writing ") + kFileName);
    // This message is preset for the case where ensureOwnerFolder fails, since that call gives no
    // text of its own.
    error = QStringLiteral("cannot create the user folder");
    if (!ensureOwnerFolder(owner) || !writePrivateFile(path, blob, &error)) {
        log::print(QStringLiteral("❌ [Persistence] Failed to save sessions: ") + error);
        setProblem(kFileName + QStringLiteral(": ") + error);
        return std::nullopt;
    }
    m_encryptionService.protectFile(path);
    // writtenLatest is computed from what was actually written, after the cutoff, not from the
    // base; it stays at the minimum when nothing readable was written.
    qint64 writtenLatest = std::numeric_limits<qint64>::min();
    for (const Record &record : records) {
        if (record.readable())
            writtenLatest = std::max(writtenLatest, record.latestMs);
    }
    m_window.written(owner, writtenLatest);
    // Caching the written records lets the next non-decoding read skip decoding. If the written
    // file cannot be examined, the cache is dropped so it cannot describe the wrong bytes.
    if (const auto identity = identityOf(path))
        m_index = std::make_unique<CachedIndex>(CachedIndex{path, *identity, std::move(records)});
    else
        m_index.reset();
    // The waiting list is trimmed only after the write succeeded, so a failed write leaves every
    // waiting session for the next one.
    m_waiting.remove(owner, carried); // every write carries what waited
    TAMLO_DEBUG(QStringLiteral("[Persistence] Saved ") + QString::number(written.sessions) +
                QStringLiteral(" sessions for user ") + ownerForLog(owner));
    return written;
}

// Writes exactly the given sessions, in order, as the file's readable contents. It reuses original
// bytes where origin points at a readable record and re-encodes everything else. For example, with
// base records A, X (unreadable) and B, readableRecords is {0, 2}, and a session with origin 1 is
// written as the bytes of B.
bool SessionPersistenceManager::writeSessions(const QString &owner, const std::vector<FocusSession> &sessions,
                                              const Content &base, const std::vector<qsizetype> &origin)
{
    // A session that came from the file unchanged is written back as it was: origin
    // gives its position among the file's readable records.
    std::vector<size_t> readableRecords;
    readableRecords.reserve(base.records.size());
    std::vector<QByteArray> encoded;
    encoded.reserve(sessions.size());
    std::vector<QByteArrayView> views;
    views.reserve(sessions.size() + base.records.size());
    std::vector<Record> records;
    records.reserve(sessions.size() + base.records.size());
    // Unreadable records that were not set aside are placed first, before all the given sessions.
    for (size_t i = 0; i < base.records.size(); ++i) {
        if (base.records[i].readable()) {
            readableRecords.push_back(i);
        } else if (!base.unreadableSetAside) {
            views.push_back(base.bytesOf(i));
            records.push_back(base.records[i]);
        }
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        const FocusSession &session = sessions[i];
        // A session beyond the end of origin, a negative origin, or an origin past the readable
        // records is re-encoded from the session itself.
        const qsizetype from = i < origin.size() ? origin[i] : -1;
        if (from >= 0 && size_t(from) < readableRecords.size()) {
            views.push_back(base.bytesOf(readableRecords[size_t(from)]));
        } else {
            encoded.push_back(SessionDocument::encodeRecord(session));
            views.push_back(encoded.back());
        }
        records.push_back({session.id, session.startTime.toMSecsSinceEpoch(), latestMsOf(session), {}});
    }
    // The draft is split again so its ranges describe draft.document. writeSessionFile then still
    // adds waiting sessions and applies the window, so the file can differ from the given list.
    Content draft;
    draft.state = FileState::ok;
    draft.document = SessionDocument::join(views);
    views.clear();
    encoded.clear();
    draft.ranges = SessionDocument::splitArray(draft.document);
    draft.records = std::move(records);
    return writeSessionFile(owner, draft, {}, {}).has_value();
}

// Reads with decoding, rewrites a plain file in sealed form, merges in the waiting sessions and
// drops any that started before the window cutoff.
std::vector<FocusSession> SessionPersistenceManager::loadStep(const QString &owner, bool *readable)
{
    Content content = readSessionFile(owner, true);
    if (readable) {
        // Without the key neither the file nor what waits sealed for it can be read.
        *readable = content.state != FileState::unavailable && (m_keyHad || !entryExists(pendingFilePath(owner)));
    }
    if (content.state == FileState::ok && content.wasPlain)
        writeSessionFile(owner, content, {}, {}); // sealed from now on
    // The cutoff uses the latest time among the readable records as read, before any rewrite
    // above.
    qint64 latest = std::numeric_limits<qint64>::min();
    for (const Record &record : content.records) {
        if (record.readable())
            latest = std::max(latest, record.latestMs);
    }
    std::vector<FocusSession> sessions = std::move(content.sessions);
    // A waiting session whose id is already among the decoded ones is skipped, so the file's copy
    // is returned.
    for (FocusSession &waiting : m_waiting.of(owner)) {
        if (!containsId(sessions, waiting.id))
            sessions.push_back(std::move(waiting));
    }
    const QDateTime cutoff = m_window.cutoff(owner, latest);
    std::erase_if(sessions, [&](const FocusSession &s) { return s.startTime < cutoff; });
    return sessions;
}

// Reads the file without decoding, optionally reports how many sessions already exist, and then
// writes the file with the given sessions appended. If that fails, the sessions are sealed for
// later when the key was never had, and otherwise they are left to be written later.
SessionPersistenceManager::SaveResult
SessionPersistenceManager::appendStep(const QString &owner, const std::vector<FocusSession> &sessions, bool printLines)
{
    Content content = readSessionFile(owner, false);
    std::set<QUuid> added;
    for (const FocusSession &session : sessions)
        added.insert(session.id);
    if (printLines) {
        qint64 latest = std::numeric_limits<qint64>::min();
        for (const Record &record : content.records) {
            if (record.readable())
                latest = std::max(latest, record.latestMs);
        }
        const qint64 cutoff = m_window.cutoff(owner, latest).toMSecsSinceEpoch();
        // Existing sessions are counted against the same cutoff the write will use. Waiting
        // sessions are counted only when they are not among the ones being appended now.
        size_t existing = 0;
        for (const Record &record : content.records) {
            if (record.readable() && record.startMs >= cutoff)
                ++existing;
        }
        for (const FocusSession &waiting : m_waiting.of(owner)) {
            if (!added.contains(waiting.id) && waiting.startTime.toMSecsSinceEpoch() >= cutoff)
                ++existing;
        }
        // Sessions the file holds but that cannot be read now are not "none".
        log::print(QStringLiteral("📂 [Persistence] Loaded ") + QString::number(existing) +
                   QStringLiteral(" existing sessions") +
                   (content.state == FileState::unavailable
                        ? QStringLiteral(" (") + kFileName + QStringLiteral(" could not be read)")
                        : QString()));
    }
    // An unavailable file is never replaced: without a write, the code falls through to the
    // handling below.
    if (content.state != FileState::unavailable) {
        if (const std::optional<Written> written = writeSessionFile(owner, content, {}, sessions)) {
            // What the file holds now: the window keeps out what started more than 65
            // days ago, and says so.
            if (printLines) {
                log::print(QStringLiteral("✅ [Persistence] Saved ") + QString::number(written->sessions) +
                           QStringLiteral(" sessions locally"));
                if (written->leftWindow > 0)
                    log::print(QStringLiteral("🗓️ [Persistence] ") +
                               countText(written->leftWindow, "session", "sessions") +
                               QStringLiteral(" older than 65 days not kept"));
            }
            return SaveResult::saved;
        }
    }
    // Without the key the sessions are sealed for later; otherwise (a full disk) they
    // wait in memory and go with the next write that succeeds. Loads include them
    // meanwhile, and the running session's checkpoint stays on disk until then.
    if (!m_keyHad) {
        const SaveResult sealed = sealForLater(owner, sessions);
        if (sealed == SaveResult::keptSealed) {
            if (printLines) {
                for (const FocusSession &session : sessions)
                    log::print(QStringLiteral("⚠️ [Persistence] Session ") + uuidString(session.id) +
                               QStringLiteral(" kept sealed until the session key can be had (") +
                               m_crypto.lastProblem() + u')');
            }
            return sealed;
        }
    }
    // At termination there is no next save: the termination's flush tries once more
    // and then says what becomes of it (sayWhatTheQuitLeaves).
    if (printLines && !m_terminating) {
        for (const FocusSession &session : sessions)
            log::print(QStringLiteral("❌ [Persistence] Session ") + uuidString(session.id) +
                       QStringLiteral(" not saved yet; kept in memory and written with the next save"));
    }
    return SaveResult::notSaved;
}

} // namespace tamlo
