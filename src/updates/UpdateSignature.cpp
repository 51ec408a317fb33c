/*
 * Checks update archives against an Ed25519 signature using OpenSSL. verifyArchive opens the file
 * and checks its length against the announced one. It then maps the file and passes all of its
 * bytes to verifyEd25519Signature with the given key. Each failure comes back as a sentence for
 * the person. A signature that does not hold always returns invalidSignatureReason's exact text,
 * so a caller can compare against it to tell a refusal from other failures.
 */
#include "updates/UpdateSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace tamlo {

namespace {

constexpr qsizetype kPublicKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

} // namespace

QByteArray builtInUpdatePublicKey()
{
    // A key of any length other than 32 bytes makes every check fail at the size test below.
    return QByteArray::fromBase64(QByteArrayLiteral(TAMLO_UPDATE_PUBLIC_KEY));
}

bool verifyEd25519Signature(const QByteArray &publicKey, QByteArrayView message, const QByteArray &signature)
{
    // Wrong sizes are rejected before OpenSSL sees them, so a truncated signature is just false.
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes)
        return false;
    // unique_ptr with the OpenSSL free function releases the key on each return path.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()), kPublicKeyBytes),
        &EVP_PKEY_free);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest type and engine are passed as null.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Ed25519 signs the whole message in one pass (no streaming in OpenSSL 3.0).
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.data()),
                            size_t(message.size())) == 1;
}

QString invalidSignatureReason()
{
    return QStringLiteral("The update's signature is not valid.");
}

std::optional<QString> verifyArchive(const QString &path, qint64 expectedLength, const QByteArray &publicKey,
                                     const QByteArray &signature)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The downloaded update could not be read.");
    // Both a shorter and a longer file are reported as incomplete.
    if (file.size() != expectedLength)
        return QStringLiteral("The downloaded update is incomplete.");
    // An empty archive is never mapped; it is reported as a bad signature.
    if (expectedLength == 0)
        return invalidSignatureReason();
    // Mapped, not read: the archive is not copied into memory.
    const uchar *data = file.map(0, expectedLength);
    if (!data)
        return QStringLiteral("The downloaded update could not be read.");
    const bool valid = verifyEd25519Signature(
        publicKey, QByteArrayView(reinterpret_cast<const char *>(data), expectedLength), signature);
    // Unmapped right after verifying, before any result is returned.
    file.unmap(const_cast<uchar *>(data));
    if (!valid)
        return invalidSignatureReason();
    return std::nullopt;
}

} // namespace tamlo
