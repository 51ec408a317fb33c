#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// Files are protected by owner-only access: files at most 0600, folders at most
// 0700. A mode already at or below that counts as protected and is left alone;
// protecting only ever removes permissions.
enum class FileProtectionClass {
    complete, // owner-only
    none,     // readable, writable or executable beyond that
};

// The result of a folder pass.
struct ProtectionResult
{
    bool success = true;    // protectedCount > 0, or no errors
    int processedCount = 0; // regular files visited
    int protectedCount = 0; // regular files already protected or protected now
    QStringList errors;     // one text per problem, in the order met
};

// Gives the session store's files owner-only permissions. No cryptography of its own
// (the sealing is SessionCrypto's) and no state; usable from any thread.
class EncryptionService
{
public:
    // Tightens a regular file to owner-only. False (with a debug line) when the file
    // cannot be examined or changed, or is not a regular file.
    bool protectFile(const QString &path) const;
    // The file's class; nothing (with a debug line) when it cannot be read.
    std::optional<FileProtectionClass> fileProtection(const QString &path) const;
    // Every regular, non-hidden file below the folder (symbolic links are neither
    // followed nor changed); the folders passed through are tightened to 0700.
    ProtectionResult protectDirectory(const QString &path) const;
};

} // namespace tamlo
