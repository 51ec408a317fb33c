// The local owner's sessions, adopted by the first person to sign in, and the two
// one-time migrations of older builds' files.
#include "store/SessionPersistenceManager.h"

#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/SessionStoreParts.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tamlo {

using namespace sessionstore;
using DataFolder::entryExists;

// Moves the sessions of the signed-out local owner into owner's history. The local file's
// sessions, plus those still waiting in memory, are appended to owner's file. Only when that write
// succeeds is the local file deleted and its waiting entries dropped, so any failure leaves
// everything where it was for a later call.
void SessionPersistenceManager::adoptLocalSessions(const QString &owner)
{
    Content local = readSessionFile(kLocalOwner, true);
    std::vector<FocusSession> localSessions = std::move(local.sessions);
    // A waiting session whose id is already in the local file is skipped, so the append carries
    // one record per session.
    for (FocusSession &waiting : m_waiting.of(kLocalOwner)) {
        if (!containsId(localSessions, waiting.id))
            localSessions.push_back(std::move(waiting));
    }
    if (local.state == FileState::unavailable) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Local sessions cannot be read; they stay where they are"));
    } else if (!localSessions.empty()) {
        Content mine = readSessionFile(owner, false);
        if (mine.state == FileState::unavailable) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Local sessions kept: the user's file cannot be read"));
        } else if (writeSessionFile(owner, mine, {}, localSessions)) {
            QFile::remove(sessionFilePath(kLocalOwner));
            m_waiting.remove(kLocalOwner, idsOf(localSessions));
            TAMLO_DEBUG(QStringLiteral("[Persistence] Adopted ") + QString::number(localSessions.size()) +
                        QStringLiteral(" local sessions for user ") + ownerForLog(owner));
        }
    }
    // A session that started while nobody was signed in goes on under this user.
    // The user's own checkpoint is still there only when it could not be recovered
    // (keyring unavailable); it is kept.
    for (const QString &name : {kCheckpointFileName, kPendingCheckpointFileName}) {
        const QString from = ownerFolderPath(kLocalOwner) + u'/' + name;
        const QString to = ownerFolderPath(owner) + u'/' + name;
        // The move happens only when the user has no file of that name yet, so a checkpoint of the
        // user's own is never overwritten; ::rename returns 0 on success.
        if (entryExists(from) && !entryExists(to) && ensureOwnerFolder(owner) &&
            ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
            // The bookkeeping follows the file: a path recorded as written this launch is recorded
            // again under its new path, and the checkpoint owner and waiting entries switch to the
            // user, so later lookups by path or owner find it.
            if (m_checkpointsThisLaunch.erase(from) > 0)
                m_checkpointsThisLaunch.insert(to);
            if (m_checkpointOwners.erase(kLocalOwner) > 0)
                m_checkpointOwners.insert(owner);
            m_waiting.checkpointMoved(kLocalOwner, owner);
        }
    }
}

// Runs once. The defaults flag is set only when there is no legacy file or the move finished, so a
// failed move is tried again on the next call.
void SessionPersistenceManager::migrateToPerUserStorage(const QString &user)
{
    if (m_defaults.boolValue(kPerUserMigrationKey))
        return;
    makePrivateDirectory(m_productFolder);
    const QString legacy = m_productFolder + u'/' + kFileName;
    if (!QFileInfo::exists(legacy)) {
        m_defaults.setBool(kPerUserMigrationKey, true);
        return;
    }
    if (!ensureOwnerFolder(user)) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Failed to create user directory: ") + ownerFolderPath(user));
        return;
    }
    const QString target = sessionFilePath(user);
    // When the rename fails, a copy followed by removal of the legacy file is tried; if either
    // step fails the flag stays unset.
    if (!QFile::rename(legacy, target)) {
        QFile source(legacy);
        if (!source.copy(target) || !QFile::remove(legacy)) {
            TAMLO_DEBUG(QStringLiteral("[Persistence] Migration copy also failed: ") + source.errorString());
            return;
        }
    }
    const QString legacyCheckpoint = m_productFolder + u'/' + kCheckpointFileName;
    if (QFileInfo::exists(legacyCheckpoint))
        QFile::rename(legacyCheckpoint, checkpointFilePath(user));
    m_defaults.setBool(kPerUserMigrationKey, true);
    TAMLO_DEBUG(QStringLiteral("[Persistence] Per-user migration complete for user ") + ownerForLog(user));
}

void SessionPersistenceManager::migrateFileProtection()
{
    // The flag is set only when protectDirectory reports success, so an unsuccessful attempt
    // repeats on every call.
    if (m_defaults.boolValue(kFileProtectionMigrationKey))
        return;
    if (m_encryptionService.protectDirectory(m_productFolder).success)
        m_defaults.setBool(kFileProtectionMigrationKey, true);
}

} // namespace tamlo
