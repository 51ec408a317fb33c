/*
 * Makes PKCE verifiers from the system's secure randomness and derives their S256 challenges, both
 * as unpadded base64url text.
 */
#include "backend/Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace tamlo::pkce {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

QByteArray makeVerifier()
{
    // 12 words of 4 bytes give 48 bytes, which base64 writes as exactly 64 characters with no
    // padding.
    std::array<quint32, 12> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return bytes.toBase64(kBase64Url);
}

QByteArray challengeFor(const QByteArray &verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

} // namespace tamlo::pkce
