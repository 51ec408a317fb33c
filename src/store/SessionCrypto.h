#pragma once

#include "store/SessionStorageError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace tamlo {

class Clock;
class SecretStore;

// Seals the session store's files: AES-GCM under one key kept in the secret store,
// made on first need and shared by every user of this system account (the users are
// kept apart by their folders, not by the key). The key is fetched afresh for every
// seal and every open and kept in memory only for that call (until the quit, see
// endOfRun); a keyring that locks or goes away while the program runs makes the calls
// fail, and the store then keeps what ends sealed for later.
//
// On a desktop without any secret-store provider the key lives in a key file
// instead (owner-only, in the owner-only product folder): protected by file
// permissions only. A key file, once it exists, is the key. It is made only when
// nothing sealed exists yet, so files sealed with a keyring's key are never taken
// for damaged while that keyring is away. A key file that is not a key (empty, cut
// short) is replaced while nothing sealed exists, and otherwise kept aside.
//
// A keyring that did not give the key (locked, a prompt dismissed or unanswered, no
// keyring at all while files sealed with one exist) is not asked again before a
// back-off has passed: each call would wait for it once more. The back-off starts at
// kFirstRetry and doubles up to kLastRetry; the key, once had, ends it. Once the
// program ends (endOfRun) a keyring whose last answer was such a refusal is not asked
// again at all: a prompt then could only hold the quit, and what needs the key is
// sealed for later instead. And the first key had after that serves the rest of the
// run without asking again: the quit's last writes (a session marked synced once its
// upload is answered) come when the keyring may no longer be waited for.
//
// A sealed blob is nonce (12 bytes) ‖ ciphertext (as long as the plaintext) ‖ tag
// (16 bytes), no header and no associated data: exactly 28 bytes longer than the
// plaintext. Failures throw SessionStorageError.
class SessionCrypto
{
public:
    static constexpr int kNonceLength = 12;
    static constexpr int kTagLength = 16;
    static constexpr int kOverhead = kNonceLength + kTagLength;
    static constexpr int kKeyLength = 32;

    static const QString kKeyService; // "com.tamlo.session.encryption"
    static const QString kKeyAccount; // "session-key"

    static const QString kKeyFileName; // ".session_key"

    static constexpr std::chrono::seconds kFirstRetry{60};
    static constexpr std::chrono::seconds kLastRetry{600};

    // keyFileFolder: where the key file lives (empty: never a key file);
    // hasSealedData: whether anything sealed exists already; clock: the back-off's
    // (without one the keyring is asked at every call).
    explicit SessionCrypto(SecretStore &secrets, QString keyFileFolder = {}, std::function<bool()> hasSealedData = {},
                           const Clock *clock = nullptr);

    // Fetches the key (one secret-store query) and seals; throws encryptionFailed.
    QByteArray encrypt(const QByteArray &plaintext);
    // Fetches the key and opens; throws decryptionFailed (also for a blob that is
    // not sealed at all, such as an older build's plain JSON file).
    QByteArray decrypt(const QByteArray &blob);

    // The key. Only a definite "not found" makes a new one; a locked, silent or
    // failing secret store throws keychainAccess and creates nothing, because a new
    // key would make every existing file unreadable. Throws keyGeneration when a new
    // key cannot be stored.
    QByteArray sessionKey();
    // Whether the key comes from the key file.
    bool usesKeyFile() const;
    // Why the key could not be had the last time it was asked for ("the keyring is
    // locked: …"); empty once it was had.
    QString lastProblem() const;
    // The program ends: a keyring whose last answer was a refusal is not asked again,
    // whatever its back-off says. One that gave the key or was not asked yet is still
    // asked (it may give the key at once), and an ask under way is not touched; the
    // first key had from then on is kept for the rest of the run. Any thread; does not
    // wait for an ask under way.
    void endOfRun();

    // With a key already fetched. A key of 16, 24 or 32 bytes selects AES-128, -192
    // or -256; any other length fails.
    static QByteArray seal(const QByteArray &plaintext, const QByteArray &key);
    static QByteArray open(const QByteArray &blob, const QByteArray &key);
    // The same in the buffer itself, so that a large file is held once: the plaintext
    // becomes the blob, the blob the plaintext. Same failures.
    static void sealInPlace(QByteArray &plaintext, const QByteArray &key);
    static void openInPlace(QByteArray &blob, const QByteArray &key);

private:
    std::optional<QByteArray> keyFromFile(bool create);
    QByteArray fetchKey();
    // Remembers why, and when the keyring may be asked again.
    void failed(const QString &problem);

    SecretStore &m_secrets;
    const QString m_keyFileFolder;
    const std::function<bool()> m_hasSealedData;
    const Clock *m_clock;
    mutable std::mutex m_askMutex; // one ask at a time; guards what follows
    bool m_usesKeyFile = false;
    QString m_problem;
    std::optional<QDateTime> m_retryAt;
    std::chrono::seconds m_backoff{0};
    bool m_refused = false;               // the keyring's last answer was a refusal
    std::atomic<bool> m_runEnding{false}; // set without the ask lock, which an ask holds
    std::optional<QByteArray> m_quitKey;  // the key had since the run began to end
    // The secret store replaces an item on write, so two first fetches racing each
    // other could store two different keys one after the other; one makes the key.
    std::mutex m_keyCreation;
};

} // namespace tamlo
