#pragma once

#include "store/SessionStorageError.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace tamlo {

// Sealing to a public key (X25519 with AES-256-GCM): anyone with the public key can
// seal, only the private key opens. The session store seals what ends while the
// session key cannot be had to a key pair whose private half is itself sealed with
// the session key, so nothing waits in the clear and no secret lies beside it.
//
// A box is the sender's one-time public key (32 bytes) ‖ a sealed blob of
// SessionCrypto's form under SHA-256("tamlo sealed box" ‖ shared secret ‖ one-time
// public key ‖ recipient's public key).
namespace SealedBox {

inline constexpr int kKeyLength = 32;

struct KeyPair
{
    QByteArray publicKey;  // 32 bytes
    QByteArray privateKey; // 32 bytes
};

// Throws keyGeneration when no pair can be made.
KeyPair makeKeyPair();
// Whether the public half is the one of the private half: what is sealed to it can be
// opened with the pair.
bool belongTogether(const KeyPair &pair);
// Throws encryptionFailed (also for a public key that is not one).
QByteArray seal(const QByteArray &plaintext, const QByteArray &publicKey);
// Throws decryptionFailed for a box that the key does not open or that is damaged.
QByteArray open(const QByteArray &box, const QByteArray &privateKey);
// What the first of the private keys opens; nothing when none does.
std::optional<QByteArray> openWithAny(const QByteArray &box, const std::vector<QByteArray> &privateKeys);

// A run of boxes, added to without opening the others (a file of what waits): each
// box after its length, 4 bytes big endian.
QByteArray framed(const QByteArray &box);
// The boxes of a run, pointing into bytes (which must outlive them); complete is false
// when it ends inside one.
std::vector<QByteArray> unframed(const QByteArray &bytes, bool *complete);

} // namespace SealedBox

} // namespace tamlo
