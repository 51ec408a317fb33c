/*
 * Keeps the key pairs that sessions are sealed to. The regular file holds a public key followed by
 * its private key, which is sealed with the session key. The interim file holds both halves in
 * clear and is made only when no regular pair exists. An interim file found with loose permissions
 * is renamed aside as "superseded": nothing new is sealed to it, but its private key can still
 * open what was sealed. sealingKey prefers the regular pair, then the interim one, and otherwise
 * creates an interim pair. interimPrivateKeys gathers the private keys of the interim and
 * superseded files, and removeInterim wipes them all.
 */
#include "store/PendingKeyPairs.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "store/DataFolder.h"
#include "store/SessionCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace tamlo {

namespace {

// The supersededPaths pattern depends on this same infix, so renamed files are found again by it.
const QString kSupersededInterimInfix = QStringLiteral(".superseded-");

} // namespace

PendingKeyPairs::PendingKeyPairs(const QString &productFolder, const QString &regularFileName,
                                 const QString &interimFileName, const Clock &clock)
    : m_productFolder(productFolder)
    , m_regularPath(productFolder + u'/' + regularFileName)
    , m_interimPath(productFolder + u'/' + interimFileName)
    , m_clock(clock)
{}

// The length must match exactly, so a truncated or padded file is refused, just like an unreadable
// one.
std::optional<QByteArray> PendingKeyPairs::readKeyFile(const QString &path, qsizetype size) const
{
    QByteArray bytes;
    if (readRegularFile(path, DataFolder::kMaxKeyFileBytes, &bytes, nullptr) != FileRead::ok || bytes.size() != size)
        return std::nullopt;
    return bytes;
}

std::optional<SealedBox::KeyPair> PendingKeyPairs::readInterimPairFile(const QString &path) const
{
    // Layout: kKeyLength bytes of public key, then kKeyLength bytes of private key.
    const std::optional<QByteArray> bytes = readKeyFile(path, SealedBox::kKeyLength * 2);
    if (!bytes)
        return std::nullopt;
    return SealedBox::KeyPair{bytes->left(SealedBox::kKeyLength), bytes->mid(SealedBox::kKeyLength)};
}

std::optional<QByteArray> PendingKeyPairs::regularPublicKey() const
{
    // Layout: the public key, then the sealed private key, which is kKeyLength plus kOverhead
    // bytes. The public key can be read without the session key.
    const std::optional<QByteArray> bytes =
        readKeyFile(m_regularPath, SealedBox::kKeyLength * 2 + SessionCrypto::kOverhead);
    if (!bytes)
        return std::nullopt;
    return bytes->left(SealedBox::kKeyLength);
}

std::optional<QByteArray> PendingKeyPairs::regularPrivateKey(const QByteArray &sessionKey) const
{
    const std::optional<QByteArray> bytes =
        readKeyFile(m_regularPath, SealedBox::kKeyLength * 2 + SessionCrypto::kOverhead);
    if (!bytes)
        return std::nullopt;
    try {
        // A seal that does not open, for example one made with another session key, is caught and
        // gives nothing.
        return SessionCrypto::open(bytes->mid(SealedBox::kKeyLength), sessionKey);
    } catch (SessionStorageError) {
        return std::nullopt;
    }
}

void PendingKeyPairs::ensureRegular(const QByteArray &sessionKey) const
{
    // A pair that opens with this session key is kept. Otherwise, whether missing, malformed or
    // sealed with another key, a new pair is written.
    if (regularPrivateKey(sessionKey))
        return;
    QString error;
    try {
        const SealedBox::KeyPair pair = SealedBox::makeKeyPair();
        if (DataFolder::makeProductFolder(m_productFolder, &error) &&
            writePrivateFile(m_regularPath, pair.publicKey + SessionCrypto::seal(pair.privateKey, sessionKey), &error))
            return;
    } catch (SessionStorageError storageError) {
        error = describe(storageError);
    }
    // Failure is only logged; callers get no result from this method.
    log::print(QStringLiteral("⚠️ [Persistence] No key for sessions that may have to wait for the keyring: ") +
               error);
}

std::optional<SealedBox::KeyPair> PendingKeyPairs::interim() const
{
    struct stat st
    {};
    // An absent interim file is the normal case and is not logged.
    if (::lstat(QFile::encodeName(m_interimPath).constData(), &st) != 0)
        return std::nullopt;
    QString why;
    if (S_ISLNK(st.st_mode)) {
        why = QStringLiteral("is a link, which is not followed");
    } else if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("is not a regular file");
    } else if (st.st_uid != ::geteuid()) {
        why = QStringLiteral("belongs to another user");
    } else if (const std::optional<SealedBox::KeyPair> pair = readInterimPairFile(m_interimPath)) {
        if (!SealedBox::belongTogether(*pair)) {
            why = QStringLiteral("holds halves that do not belong together");
        } else if ((st.st_mode & 077) == 0) {
            return *pair;
        } else {
            // The file is renamed aside rather than removed because its private key may be needed
            // to open what was already sealed to it. interimPrivateKeys still reads it.
            const std::optional<QString> superseded =
                DataFolder::renameAside(m_interimPath, m_clock.now(), kSupersededInterimInfix);
            // Where it cannot be renamed it stays the pair: a new one would replace it,
            // and what it sealed would have no key left.
            if (!superseded)
                return *pair;
            log::print(QStringLiteral("⚠️ [Persistence] ") + QFileInfo(m_interimPath).fileName() +
                       QStringLiteral(" is not owner-only; kept as ") + QFileInfo(*superseded).fileName() +
                       QStringLiteral(" to open what was sealed to it, and nothing new is sealed to it"));
            return std::nullopt;
        }
    } else {
        why = QStringLiteral("holds no key pair");
    }
    // Every other problem moves the file aside as damaged, without saying that a new one was
    // started.
    DataFolder::moveAside(m_interimPath, m_clock.now(), why, false);
    return std::nullopt;
}

QStringList PendingKeyPairs::supersededPaths() const
{
    const QDir folder(m_productFolder);
    QStringList paths;
    // AllEntries also lists links and special files; interimPrivateKeys filters them with lstat.
    for (const QString &name :
         folder.entryList({QFileInfo(m_interimPath).fileName() + kSupersededInterimInfix + u'*'},
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

std::vector<QByteArray> PendingKeyPairs::interimPrivateKeys() const
{
    std::vector<QByteArray> keys;
    if (std::optional<SealedBox::KeyPair> pair = interim())
        keys.push_back(std::move(pair->privateKey));
    // Read after it, which may have become one of them.
    for (const QString &path : supersededPaths()) {
        struct stat st
        {};
        // The checks are the same as for the interim file except for the mode, since loose
        // permissions are why these files were set aside.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (std::optional<SealedBox::KeyPair> pair = readInterimPairFile(path);
            pair && SealedBox::belongTogether(*pair))
            keys.push_back(std::move(pair->privateKey));
    }
    return keys;
}

bool PendingKeyPairs::hasInterim() const
{
    // Either an interim entry of any kind or any superseded file counts.
    return DataFolder::entryExists(m_interimPath) || !supersededPaths().isEmpty();
}

std::optional<QByteArray> PendingKeyPairs::sealingKey(QString *error) const
{
    // The regular public key is used whenever it can be read, even without the session key.
    if (std::optional<QByteArray> publicKey = regularPublicKey())
        return publicKey;
    if (std::optional<SealedBox::KeyPair> pair = interim())
        return pair->publicKey;
    // The session key has never been had here, so there is no regular pair: nothing
    // may be lost for want of one.
    try {
        const SealedBox::KeyPair pair = SealedBox::makeKeyPair();
        QString reason;
        // Both halves are written in clear, with file permissions as their only protection.
        if (DataFolder::makeProductFolder(m_productFolder, &reason) &&
            writePrivateFile(m_interimPath, pair.publicKey + pair.privateKey, &reason)) {
            log::print(QStringLiteral("⚠️ [Persistence] The keyring has not given the session key yet: sessions "
                                      "wait sealed with an interim key kept in ") +
                       m_interimPath + QStringLiteral(", protected by file permissions only, until it does"));
            return pair.publicKey;
        }
        *error = QStringLiteral("no key to seal them with (") + reason + u')';
    } catch (SessionStorageError storageError) {
        *error = QStringLiteral("no key to seal them with (") + describe(storageError) + u')';
    }
    return std::nullopt;
}

bool PendingKeyPairs::removeInterim(QString *error) const
{
    // Superseded files come first, then the interim file. Each path is attempted even after a
    // failure, and error ends up holding the last failure's text.
    QStringList paths = supersededPaths();
    if (DataFolder::entryExists(m_interimPath))
        paths << m_interimPath;
    bool removed = true;
    for (const QString &path : paths)
        removed = DataFolder::wipeAndRemove(path, error) && removed;
    return removed;
}

} // namespace tamlo
