#pragma once

#include <QString>

namespace tamlo {

// Why sealing or opening a session file failed. Callers of SessionCrypto's encrypt
// and decrypt only ever see encryptionFailed and decryptionFailed; the other two stay
// inside the key fetch. No message text reaches the person.
enum class SessionStorageError {
    keyGeneration,    // no key existed and storing a new one failed
    keychainAccess,   // the key could not be read for a reason other than its absence
    encryptionFailed, // sealing failed, including a failed key fetch
    decryptionFailed, // opening failed, including a failed key fetch
};

// For debug lines only, e.g. "SessionStorageError.decryptionFailed".
QString describe(SessionStorageError error);

} // namespace tamlo
