#pragma once

#include <QByteArray>

namespace tamlo::pkce {

// Proof Key for Code Exchange (RFC 7636) with the S256 method.

// A fresh verifier: 64 characters of base64url text from 48 random bytes of the
// system's secure generator.
QByteArray makeVerifier();

// base64url(SHA-256(verifier)) without padding.
QByteArray challengeFor(const QByteArray &verifier);

} // namespace tamlo::pkce
