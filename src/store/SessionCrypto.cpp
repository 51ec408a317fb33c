/*
 * Supplies the session key and the AES-GCM sealing of stored sessions. sessionKey serialises
 * callers on m_askMutex and calls fetchKey. fetchKey prefers an existing key file, then the secret
 * store, which gets a new random key when it holds none; a key file is made instead when no store
 * answers and nothing is sealed yet. Refusals go through failed, which records the problem and
 * sets a doubling retry window that refuses callers at once until it passes. After endOfRun the
 * first key obtained is kept. seal, open and their in-place forms share one layout: nonce ‖
 * ciphertext ‖ tag.
 */
#include "store/SessionCrypto.h"

#include "platform/Clock.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/SecretStore.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace tamlo {

namespace {

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// The key's length picks the AES size, so a 32-byte key such as SealedBox's digest gives
// AES-256-GCM; any other length makes seal and open throw.
const EVP_CIPHER *cipherForKey(const QByteArray &key)
{
    switch (key.size()) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        return nullptr;
    }
}

const auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

auto *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

QString describe(SessionStorageError error)
{
    switch (error) {
    case SessionStorageError::keyGeneration:
        return QStringLiteral("SessionStorageError.keyGeneration");
    case SessionStorageError::keychainAccess:
        return QStringLiteral("SessionStorageError.keychainAccess");
    case SessionStorageError::encryptionFailed:
        return QStringLiteral("SessionStorageError.encryptionFailed");
    case SessionStorageError::decryptionFailed:
        return QStringLiteral("SessionStorageError.decryptionFailed");
    }
    return QStringLiteral("SessionStorageError");
}

const QString SessionCrypto::kKeyService = QStringLiteral("com.tamlo.session.encryption");
const QString SessionCrypto::kKeyAccount = QStringLiteral("session-key");

const QString SessionCrypto::kKeyFileName = QStringLiteral(".session_key");

SessionCrypto::SessionCrypto(SecretStore &secrets, QString keyFileFolder, std::function<bool()> hasSealedData,
                             const Clock *clock)
    : m_secrets(secrets)
    , m_keyFileFolder(std::move(keyFileFolder))
    , m_hasSealedData(std::move(hasSealedData))
    , m_clock(clock)
{}

// Read under m_askMutex because fetchKey sets it while sessionKey holds that lock.
bool SessionCrypto::usesKeyFile() const
{
    std::lock_guard lock(m_askMutex);
    return m_usesKeyFile;
}

QString SessionCrypto::lastProblem() const
{
    std::lock_guard lock(m_askMutex);
    return m_problem;
}

void SessionCrypto::endOfRun()
{
    m_runEnding = true;
}

std::optional<QByteArray> SessionCrypto::keyFromFile(bool create)
{
    if (m_keyFileFolder.isEmpty())
        return std::nullopt;
    const QString path = m_keyFileFolder + u'/' + kKeyFileName;
    const QFileInfo info(path);
    // isSymLink also catches a link whose target is missing, for which exists() is false, so that
    // case counts as a present but unusable key file.
    if (info.exists() || info.isSymLink()) {
        QByteArray key;
        QString error;
        // Up to 4096 bytes are read, but only exactly kKeyLength bytes count as a key.
        if (readRegularFile(path, 4096, &key, &error) == FileRead::ok && key.size() == kKeyLength)
            return key;
        // Not a key (empty, cut short, not a file). Nothing sealed with it: it is as
        // good as missing. Otherwise it is kept for whoever can mend it, and the
        // sealed files wait for a key that opens them.
        if (m_hasSealedData && m_hasSealedData()) {
            // The aside name carries the UTC time as yyyyMMdd-HHmmss. Two damaged files within one
            // second would give the same name, and QFile::rename does not overwrite.
            const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
            const QString aside =
                path + QStringLiteral(".damaged-") + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // When the file can be neither moved nor removed the call throws keychainAccess, so no
            // new key is written over a file still in the way.
            if (!QFile::rename(path, aside))
                throw SessionStorageError::keychainAccess; // not ours to replace
            log::print(QStringLiteral("⚠️ [Persistence] The session key file ") + path +
                       QStringLiteral(" holds no usable key; kept as ") + QFileInfo(aside).fileName());
        } else {
            if (!QFile::remove(path))
                throw SessionStorageError::keychainAccess;
            log::print(QStringLiteral("⚠️ [Persistence] The session key file ") + path +
                       QStringLiteral(" held no usable key and nothing was sealed with it; it is replaced"));
        }
    }
    // With create false, a missing file, or one just cleared, gives nothing, and fetchKey goes on
    // to the keyring.
    if (!create)
        return std::nullopt;
    QByteArray key(kKeyLength, Qt::Uninitialized);
    QString error;
    // The steps must succeed in order: random bytes, then the folder, then the file. Any failure
    // throws keyGeneration after logging writePrivateFile's error, which stays empty when an
    // earlier step failed.
    if (RAND_bytes(bytes(key), kKeyLength) != 1 || !makePrivateDirectory(m_keyFileFolder) ||
        !writePrivateFile(path, key, &error)) {
        log::print(QStringLiteral("❌ [Persistence] Could not create the session key file: ") + error);
        throw SessionStorageError::keyGeneration;
    }
    log::print(QStringLiteral("⚠️ [Persistence] No keyring on this desktop: the session key is kept in ") + path +
               QStringLiteral(", protected by file permissions only"));
    return key;
}

QByteArray SessionCrypto::encrypt(const QByteArray &plaintext)
{
    // A key failure becomes encryptionFailed, as in decrypt it becomes decryptionFailed, so
    // callers see one error kind; errors from seal and open pass through unchanged.
    QByteArray key;
    try {
        key = sessionKey();
    } catch (SessionStorageError) {
        throw SessionStorageError::encryptionFailed;
    }
    return seal(plaintext, key);
}

QByteArray SessionCrypto::decrypt(const QByteArray &blob)
{
    QByteArray key;
    try {
        key = sessionKey();
    } catch (SessionStorageError) {
        throw SessionStorageError::decryptionFailed;
    }
    return open(blob, key);
}

QByteArray SessionCrypto::sessionKey()
{
    // Held across fetchKey, including any keyring wait, so two threads never ask the keyring at
    // once, and a refusal's backoff applies to the caller queued behind it.
    std::lock_guard askLock(m_askMutex);
    // The quit's key: its last writes come when the keyring may no longer be waited for.
    if (m_quitKey)
        return *m_quitKey;
    // Asked a short while ago and refused: each call would wait for the keyring again.
    if (m_retryAt && m_clock && m_clock->now() < *m_retryAt)
        throw SessionStorageError::keychainAccess;
    // Refused, and the program ends: a prompt now would only hold the quit.
    if (m_refused && m_runEnding)
        throw SessionStorageError::keychainAccess;
    QByteArray key = fetchKey();
    // Success clears the refusal state and the backoff, so the next refusal starts again from
    // kFirstRetry.
    m_problem.clear();
    m_retryAt.reset();
    m_backoff = std::chrono::seconds(0);
    m_refused = false;
    // Only after endOfRun is the key cached; during the run every call goes to fetchKey again.
    if (m_runEnding)
        m_quitKey = key;
    return key;
}

void SessionCrypto::failed(const QString &problem)
{
    m_problem = problem;
    m_refused = true;
    if (m_clock) {
        // The backoff doubles with each refusal in a row, capped at kLastRetry: first kFirstRetry,
        // then twice that, then four times. Without a clock no window is set, and only m_refused
        // remains, which stops asking only once the run is ending.
        m_backoff = m_backoff.count() == 0 ? kFirstRetry : std::min(m_backoff * 2, kLastRetry);
        m_retryAt = m_clock->now().addSecs(m_backoff.count());
    }
}

QByteArray SessionCrypto::fetchKey()
{
    // A key file, once there, is the installation's key.
    if (std::optional<QByteArray> key = keyFromFile(false)) {
        m_usesKeyFile = true;
        return *key;
    }
    bool noProvider = false;
    const auto fetch = [&]() -> std::optional<QByteArray> {
        const SecretStore::ReadResult read = m_secrets.read(kKeyService, kKeyAccount);
        // Only Locked and Failed count as a refusal. NotFound leads on to creating a key, and
        // Unavailable to the key-file path; neither sets a retry window by itself.
        switch (read.status) {
        case SecretStore::Status::Ok:
            return read.secret;
        case SecretStore::Status::NotFound:
            return std::nullopt;
        case SecretStore::Status::Unavailable:
            noProvider = true;
            return std::nullopt;
        case SecretStore::Status::Locked:
        case SecretStore::Status::Failed:
            break;
        }
        log::print(QStringLiteral("⚠️ [Persistence] The keyring did not give the session key: ") + read.errorText);
        failed(QStringLiteral("the keyring did not give the session key (") + read.errorText + u')');
        throw SessionStorageError::keychainAccess;
    };

    std::optional<QByteArray> key = fetch();
    if (key)
        return *key;
    if (noProvider) {
        // Nothing sealed yet: this desktop has no keyring, the key file serves. Files
        // sealed before wait for their keyring to come back.
        if (m_hasSealedData && !m_hasSealedData()) {
            if ((key = keyFromFile(true))) {
                m_usesKeyFile = true;
                return *key;
            }
        }
        log::print(QStringLiteral("⚠️ [Persistence] No keyring answers; sessions wait until it is back"));
        failed(QStringLiteral("no keyring answers"));
        throw SessionStorageError::keychainAccess;
    }

    // The store is read again after taking m_keyCreation, so a key stored while waiting for the
    // lock is used instead of a second one.
    std::lock_guard lock(m_keyCreation);
    if ((key = fetch())) // made by another process meanwhile
        return *key;
    if (noProvider) {
        failed(QStringLiteral("no keyring answers"));
        throw SessionStorageError::keychainAccess;
    }

    QByteArray made(kKeyLength, Qt::Uninitialized);
    if (RAND_bytes(bytes(made), kKeyLength) != 1)
        throw SessionStorageError::keyGeneration;
    // A fresh random key is written only after the store has answered NotFound twice and no key
    // file was found.
    const SecretStore::WriteResult written = m_secrets.write(kKeyService, kKeyAccount, made);
    if (written.status != SecretStore::Status::Ok) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Could not store a new session key: ") + written.errorText);
        failed(QStringLiteral("the keyring did not store a new session key (") + written.errorText + u')');
        throw SessionStorageError::keyGeneration;
    }
    // Use what the store holds now: another process may have stored its key last.
    if (auto stored = fetch())
        return *stored;
    failed(QStringLiteral("the keyring did not give back the new session key"));
    throw SessionStorageError::keyGeneration;
}

QByteArray SessionCrypto::seal(const QByteArray &plaintext, const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherForKey(key);
    // Lengths must fit the int that EVP_EncryptUpdate takes, with the nonce and tag added.
    if (!cipher || plaintext.size() > std::numeric_limits<int>::max() - kOverhead)
        throw SessionStorageError::encryptionFailed;

    // Layout example: for a 10-byte plaintext the ciphertext starts at kNonceLength and the tag at
    // kNonceLength + 10, for a total of 10 + kOverhead. Each blob gets its own random nonce.
    QByteArray blob(plaintext.size() + kOverhead, Qt::Uninitialized);
    unsigned char *nonce = bytes(blob);
    unsigned char *ciphertext = nonce + kNonceLength;
    unsigned char *tag = ciphertext + plaintext.size();
    if (RAND_bytes(nonce, kNonceLength) != 1)
        throw SessionStorageError::encryptionFailed;

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The IV length is set between the two init calls because GCM needs it before the key and
    // nonce are loaded.
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), ciphertext, &written, bytes(plaintext), int(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), ciphertext + written, &finalWritten) != 1 ||
        written + finalWritten != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, tag) != 1)
        throw SessionStorageError::encryptionFailed;
    return blob;
}

QByteArray SessionCrypto::open(const QByteArray &blob, const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherForKey(key);
    if (!cipher || blob.size() < kOverhead)
        throw SessionStorageError::decryptionFailed;

    const int length = int(blob.size() - kOverhead);
    const unsigned char *nonce = bytes(blob);
    const unsigned char *ciphertext = nonce + kNonceLength;
    // Copied because the ctrl call takes a non-const pointer and blob is const.
    QByteArray tag = blob.right(kTagLength);
    QByteArray plaintext(length, Qt::Uninitialized);

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce) != 1 ||
        EVP_DecryptUpdate(context.get(), bytes(plaintext), &written, ciphertext, length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + written, &finalWritten) != 1 ||
        written + finalWritten != length)
        throw SessionStorageError::decryptionFailed;
    return plaintext;
}

void SessionCrypto::sealInPlace(QByteArray &plaintext, const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherForKey(key);
    const qsizetype length = plaintext.size();
    if (!cipher || length > std::numeric_limits<int>::max() - kOverhead)
        throw SessionStorageError::encryptionFailed;
    // Grows the buffer by kOverhead, then shifts the plaintext up by kNonceLength, using memmove
    // because source and target overlap. This leaves room for the nonce in front and the tag
    // behind, and the bytes are then encrypted where they lie.
    plaintext.resize(length + kOverhead);
    unsigned char *nonce = bytes(plaintext);
    unsigned char *text = nonce + kNonceLength;
    std::memmove(text, nonce, size_t(length));
    unsigned char *tag = text + length;
    if (RAND_bytes(nonce, kNonceLength) != 1)
        throw SessionStorageError::encryptionFailed;

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), text, &written, text, int(length)) != 1 ||
        EVP_EncryptFinal_ex(context.get(), text + written, &finalWritten) != 1 || written + finalWritten != length ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, tag) != 1)
        throw SessionStorageError::encryptionFailed;
}

void SessionCrypto::openInPlace(QByteArray &blob, const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherForKey(key);
    if (!cipher || blob.size() < kOverhead)
        throw SessionStorageError::decryptionFailed;
    const int length = int(blob.size() - kOverhead);
    unsigned char *nonce = bytes(blob);
    unsigned char *text = nonce + kNonceLength;
    QByteArray tag = blob.right(kTagLength);

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce) != 1 ||
        EVP_DecryptUpdate(context.get(), text, &written, text, length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), text + written, &finalWritten) != 1 || written + finalWritten != length)
        throw SessionStorageError::decryptionFailed;
    // After decrypting in place the plaintext sits after the nonce, so it is moved to the front
    // and the blob is cut to its length, undoing sealInPlace's layout.
    std::memmove(nonce, text, size_t(length));
    blob.truncate(length);
}

} // namespace tamlo
