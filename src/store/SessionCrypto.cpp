#include "store/SessionCrypto.h"

#include "platform/Log.h"
#include "platform/SecretStore.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>

namespace tamlo {

namespace {

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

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

SessionCrypto::SessionCrypto(SecretStore &secrets)
    : m_secrets(secrets)
{}

QByteArray SessionCrypto::encrypt(const QByteArray &plaintext)
{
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
    const auto fetch = [this]() -> std::optional<QByteArray> {
        const SecretStore::ReadResult read = m_secrets.read(kKeyService, kKeyAccount);
        switch (read.status) {
        case SecretStore::Status::Ok:
            return read.secret;
        case SecretStore::Status::NotFound:
            return std::nullopt;
        case SecretStore::Status::Locked:
        case SecretStore::Status::Unavailable:
        case SecretStore::Status::Failed:
            break;
        }
        TAMLO_DEBUG(QStringLiteral("[Persistence] Session key unavailable: ") + read.errorText);
        throw SessionStorageError::keychainAccess;
    };

    if (auto key = fetch())
        return *key;

    std::lock_guard lock(m_keyCreation);
    if (auto key = fetch()) // made by another thread while we waited
        return *key;

    QByteArray key(kKeyLength, Qt::Uninitialized);
    if (RAND_bytes(bytes(key), kKeyLength) != 1)
        throw SessionStorageError::keyGeneration;
    const SecretStore::WriteResult written = m_secrets.write(kKeyService, kKeyAccount, key);
    if (written.status != SecretStore::Status::Ok) {
        TAMLO_DEBUG(QStringLiteral("[Persistence] Could not store a new session key: ") + written.errorText);
        throw SessionStorageError::keyGeneration;
    }
    // Use what the store holds now: another process may have stored its key last.
    if (auto stored = fetch())
        return *stored;
    throw SessionStorageError::keyGeneration;
}

QByteArray SessionCrypto::seal(const QByteArray &plaintext, const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherForKey(key);
    if (!cipher || plaintext.size() > std::numeric_limits<int>::max() - kOverhead)
        throw SessionStorageError::encryptionFailed;

    QByteArray blob(plaintext.size() + kOverhead, Qt::Uninitialized);
    unsigned char *nonce = bytes(blob);
    unsigned char *ciphertext = nonce + kNonceLength;
    unsigned char *tag = ciphertext + plaintext.size();
    if (RAND_bytes(nonce, kNonceLength) != 1)
        throw SessionStorageError::encryptionFailed;

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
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

} // namespace tamlo
