/*
 * Seals bytes to an X25519 public key, opens them with the matching private key, and packs boxes
 * into a length-prefixed run. seal makes a one-time pair and derives an AES key through boxKey
 * from the one-time private half and the recipient's public half. It then puts the one-time public
 * half in front of a SessionCrypto blob. open reads that prefix back and derives the same key from
 * the recipient's private half, since both X25519 agreements give the same shared secret. Each
 * OpenSSL object is held by a unique_ptr with its free function, so every early return releases
 * it.
 */
#include "store/SealedBox.h"

#include "store/SessionCrypto.h"

#include <QtEndian>

#include <openssl/evp.h>

#include <memory>

namespace tamlo::SealedBox {

namespace {

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter
{
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Context = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

const auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

auto *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// length goes in as the buffer size and comes back as what OpenSSL wrote, so anything other than
// exactly kKeyLength (32) bytes is refused rather than returned with unwritten bytes.
std::optional<QByteArray> rawKey(EVP_PKEY *key, bool isPrivate)
{
    QByteArray raw(kKeyLength, Qt::Uninitialized);
    size_t length = size_t(raw.size());
    const int done = isPrivate ? EVP_PKEY_get_raw_private_key(key, bytes(raw), &length)
                               : EVP_PKEY_get_raw_public_key(key, bytes(raw), &length);
    if (done != 1 || length != size_t(kKeyLength))
        return std::nullopt;
    return raw;
}

// The box's AES key from our private key and the other side's public key.
std::optional<QByteArray> boxKey(EVP_PKEY *own, const QByteArray &peerPublic, const QByteArray &senderPublic,
                                 const QByteArray &recipientPublic)
{
    // Checked first because the raw-key call reads kKeyLength bytes from peerPublic whatever its
    // real size.
    if (peerPublic.size() != kKeyLength)
        return std::nullopt;
    const Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peerPublic), size_t(kKeyLength)));
    const Context context(EVP_PKEY_CTX_new(own, nullptr));
    // The first derive, given no buffer, only reports the secret's length, which must be 32 for
    // the second derive to fill the slot reserved after the label.
    size_t length = 0;
    if (!peer || !context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(context.get(), nullptr, &length) != 1 || length != size_t(kKeyLength))
        return std::nullopt;
    // The hash input is label ‖ shared secret ‖ sender public ‖ recipient public: 16 + 32 + 32 +
    // 32 = 112 bytes. seal and open pass the two public halves in the same order, so both sides
    // hash identical bytes.
    QByteArray material = QByteArrayLiteral("tamlo sealed box");
    const qsizetype offset = material.size();
    material.resize(offset + kKeyLength);
    if (EVP_PKEY_derive(context.get(), bytes(material) + offset, &length) != 1 || length != size_t(kKeyLength))
        return std::nullopt;
    material += senderPublic;
    material += recipientPublic;
    QByteArray key(kKeyLength, Qt::Uninitialized);
    unsigned int digestLength = 0;
    const bool hashed = EVP_Digest(material.constData(), size_t(material.size()), bytes(key), &digestLength,
                                   EVP_sha256(), nullptr) == 1 &&
                        digestLength == unsigned(kKeyLength);
    // Zeroed once hashed, so the shared secret does not stay in the released buffer.
    material.fill('\0');
    if (!hashed)
        return std::nullopt;
    return key;
}

Key generate()
{
    const Context context(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    EVP_PKEY *made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        return nullptr;
    return Key(made);
}

} // namespace

KeyPair makeKeyPair()
{
    const Key key = generate();
    if (!key)
        throw SessionStorageError::keyGeneration;
    const auto publicKey = rawKey(key.get(), false);
    const auto privateKey = rawKey(key.get(), true);
    if (!publicKey || !privateKey)
        throw SessionStorageError::keyGeneration;
    return {*publicKey, *privateKey};
}

// Rebuilds the public half from the private one and compares them, so halves that are swapped, cut
// short or taken from two pairs fail here.
bool belongTogether(const KeyPair &pair)
{
    if (pair.publicKey.size() != kKeyLength || pair.privateKey.size() != kKeyLength)
        return false;
    const Key own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(pair.privateKey), size_t(kKeyLength)));
    const auto ownPublic = own ? rawKey(own.get(), false) : std::nullopt;
    return ownPublic && *ownPublic == pair.publicKey;
}

QByteArray seal(const QByteArray &plaintext, const QByteArray &publicKey)
{
    const Key oneTime = generate();
    if (!oneTime)
        throw SessionStorageError::encryptionFailed;
    const auto senderPublic = rawKey(oneTime.get(), false);
    if (!senderPublic)
        throw SessionStorageError::encryptionFailed;
    // seal passes the target public key as both peer and recipient. open passes the box's prefix
    // as peer and its own rebuilt public half as recipient, which gives the same digest input.
    const auto key = boxKey(oneTime.get(), publicKey, *senderPublic, publicKey);
    if (!key)
        throw SessionStorageError::encryptionFailed;
    return *senderPublic + SessionCrypto::seal(plaintext, *key);
}

QByteArray open(const QByteArray &box, const QByteArray &privateKey)
{
    // A box shorter than the prefix plus the smallest blob cannot hold even a sealed empty
    // plaintext, so it is refused before any key work.
    if (box.size() < kKeyLength + SessionCrypto::kOverhead || privateKey.size() != kKeyLength)
        throw SessionStorageError::decryptionFailed;
    const Key own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(privateKey), size_t(kKeyLength)));
    if (!own)
        throw SessionStorageError::decryptionFailed;
    const auto ownPublic = rawKey(own.get(), false);
    const QByteArray senderPublic = box.left(kKeyLength);
    const auto key = ownPublic ? boxKey(own.get(), senderPublic, senderPublic, *ownPublic) : std::nullopt;
    if (!key)
        throw SessionStorageError::decryptionFailed;
    return SessionCrypto::open(box.mid(kKeyLength), *key);
}

std::optional<QByteArray> openWithAny(const QByteArray &box, const std::vector<QByteArray> &privateKeys)
{
    // Keys are tried in the given order and the first that opens wins. Only SessionStorageError
    // means "not this key"; any other exception leaves the loop. An empty list gives nothing.
    for (const QByteArray &key : privateKeys) {
        try {
            return open(box, key);
        } catch (SessionStorageError) {
        }
    }
    return std::nullopt;
}

QByteArray framed(const QByteArray &box)
{
    // Example: a 100-byte box becomes 00 00 00 64 followed by the 100 bytes, 104 bytes in all.
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(box.size()), out.data());
    return out + box;
}

std::vector<QByteArray> unframed(const QByteArray &bytes, bool *complete)
{
    std::vector<QByteArray> boxes;
    qsizetype at = 0;
    *complete = true;
    // A run cut off inside a header or a box sets complete false but still returns every whole box
    // before it: framed(A) + framed(B) + 3 stray bytes gives A and B. Empty input gives no boxes
    // and complete true.
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            *complete = false;
            break;
        }
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        at += 4;
        if (qsizetype(length) > bytes.size() - at) {
            *complete = false;
            break;
        }
        // fromRawData copies nothing, so each box is valid only while bytes lives unchanged. A
        // zero length yields an empty box.
        boxes.push_back(QByteArray::fromRawData(bytes.constData() + at, qsizetype(length)));
        at += qsizetype(length);
    }
    return boxes;
}

} // namespace tamlo::SealedBox
