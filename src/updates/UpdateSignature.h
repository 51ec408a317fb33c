#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tamlo {

// The Ed25519 public key update archives must be signed with (32 raw bytes),
// compiled in from the build setting TAMLO_UPDATE_PUBLIC_KEY.
QByteArray builtInUpdatePublicKey();

// Whether signature (64 bytes) is publicKey's (32 bytes) Ed25519 signature of
// message. Any malformed input is simply not a valid signature.
bool verifyEd25519Signature(const QByteArray &publicKey, QByteArrayView message, const QByteArray &signature);

// The reason verifyArchive gives for a whole archive whose signature does not hold.
QString invalidSignatureReason();

// Checks a downloaded archive: exactly expectedLength bytes and a valid signature
// over all of them. Nothing when it passes, otherwise the reason for the person.
std::optional<QString> verifyArchive(const QString &path, qint64 expectedLength, const QByteArray &publicKey,
                                     const QByteArray &signature);

} // namespace tamlo
