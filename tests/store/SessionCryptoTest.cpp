/*
 * Tests SessionCrypto's static seal/open pair and its instance path (encrypt, decrypt,
 * sessionKey), which fetches the key from a SecretStore. The static tests check the blob layout: a
 * 12-byte nonce in front and 28 bytes added in all. They also check that each seal draws a fresh
 * nonce, and that tampering, truncation, a wrong key or a bad key length surface as
 * SessionStorageError values, which errorOf captures. The instance tests use MemorySecretStore or
 * ScriptedSecretStore to show four things. A NotFound read creates a key, while Locked,
 * Unavailable and Failed reads create none. A key that could not be stored is made again on the
 * next call. Refused reads are retried only after a back-off timed by a FakeClock. Every encrypt
 * and decrypt reads the key anew.
 */
#include "store/SessionCrypto.h"

#include "FakeClock.h"
#include "MemorySecretStore.h"

#include <gtest/gtest.h>

using namespace tamlo;
using Status = SecretStore::Status;

namespace {

// Builds a repeatable key of kKeyLength bytes where byte i is seed + 13*i, wrapping as char; seed
// 7 gives 7, 20, 33, and so on, so seeds 1 and 2 differ in every byte.
QByteArray fixedKey(char seed = 7)
{
    QByteArray key(SessionCrypto::kKeyLength, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(seed + i * 13);
    return key;
}

// Reads answer as scripted; writes can be made to fail on their own.
class ScriptedSecretStore final : public SecretStore
{
public:
    // Each read is counted; a stored secret answers Ok no matter what readStatus says, so
    // readStatus only matters while nothing is stored.
    ReadResult read(const QString &, const QString &) override
    {
        ++reads;
        if (stored)
            return {Status::Ok, *stored, {}};
        return {readStatus, {}, {}};
    }
    // Each write is counted, but the secret is kept only when writeStatus is Ok; a failing write
    // leaves stored as it was.
    WriteResult write(const QString &, const QString &, const QByteArray &secret) override
    {
        ++writes;
        if (writeStatus == Status::Ok)
            stored = secret;
        return {writeStatus, {}};
    }
    WriteResult remove(const QString &, const QString &) override { return {Status::Ok, {}}; }

    // Knobs and counters the tests set and inspect directly between calls.
    Status readStatus = Status::NotFound;
    Status writeStatus = Status::Ok;
    std::optional<QByteArray> stored;
    int reads = 0;
    int writes = 0;
};

// Runs f and returns the SessionStorageError it throws, or nullopt if it returns normally;
// exceptions of any other type pass through uncaught.
template <typename F> std::optional<SessionStorageError> errorOf(F &&f)
{
    try {
        f();
    } catch (SessionStorageError error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(SessionCrypto, SealedBlobIsPlaintextPlus28Bytes)
{
    // Covers the empty plaintext and sizes around 28. For example, 1000 bytes seal to 1028: the
    // 12-byte nonce plus the 16-byte tag the layout test places after the ciphertext.
    for (const qsizetype length : {0, 1, 27, 28, 1000, 100000}) {
        const QByteArray plaintext(length, 'x');
        const QByteArray blob = SessionCrypto::seal(plaintext, fixedKey());
        EXPECT_EQ(blob.size(), length + 28) << length;
        EXPECT_EQ(SessionCrypto::open(blob, fixedKey()), plaintext) << length;
    }
}

TEST(SessionCrypto, EverySealUsesAFreshNonce)
{
    const QByteArray plaintext = QByteArrayLiteral("[{\"id\":1}]");
    const QByteArray first = SessionCrypto::seal(plaintext, fixedKey());
    const QByteArray second = SessionCrypto::seal(plaintext, fixedKey());
    // The first 12 bytes are the nonce, so two seals of the same input under the same key must
    // differ there and in the whole blob, yet both must open.
    EXPECT_NE(first.left(12), second.left(12));
    EXPECT_NE(first, second);
    EXPECT_EQ(SessionCrypto::open(first, fixedKey()), plaintext);
    EXPECT_EQ(SessionCrypto::open(second, fixedKey()), plaintext);
}

// The layout nonce ‖ ciphertext ‖ tag, checked against a published AES-256-GCM
// vector (all-zero key and 96-bit nonce, one zero block).
TEST(SessionCrypto, OpensTheStandardLayout)
{
    const QByteArray blob = QByteArray(12, '\0') + QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18") +
                            QByteArray::fromHex("d0d1c8a799996bf0265b98b5d48ab919");
    EXPECT_EQ(SessionCrypto::open(blob, QByteArray(32, '\0')), QByteArray(16, '\0'));
}

TEST(SessionCrypto, AnyAlteredByteOrTruncationFailsToOpen)
{
    const QByteArray blob = SessionCrypto::seal(QByteArrayLiteral("{\"a\":1}"), fixedKey());
    // Flips the lowest bit of each byte in turn, including the nonce and tag, and expects each
    // altered blob to fail authentication.
    for (qsizetype i = 0; i < blob.size(); ++i) {
        QByteArray altered = blob;
        altered[i] = char(altered[i] ^ 0x01);
        EXPECT_EQ(errorOf([&] { SessionCrypto::open(altered, fixedKey()); }), SessionStorageError::decryptionFailed)
            << "byte " << i;
    }
    // Every proper prefix, from empty up to one byte short, must fail too, including those too
    // short to hold a nonce and tag.
    for (qsizetype length = 0; length < blob.size(); ++length) {
        EXPECT_EQ(errorOf([&] { SessionCrypto::open(blob.left(length), fixedKey()); }),
                  SessionStorageError::decryptionFailed)
            << "length " << length;
    }
}

TEST(SessionCrypto, WrongKeyPlainJsonAndBadKeyLengthsFail)
{
    const QByteArray blob = SessionCrypto::seal(QByteArrayLiteral("secret"), fixedKey(1));
    // A blob sealed under seed 1 must not open under seed 2.
    EXPECT_EQ(errorOf([&] { SessionCrypto::open(blob, fixedKey(2)); }), SessionStorageError::decryptionFailed);

    const QByteArray plainFile =
        QByteArrayLiteral("[{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"startTime\":1}]");
    // An unsealed JSON file is rejected the same way, as decryptionFailed.
    EXPECT_EQ(errorOf([&] { SessionCrypto::open(plainFile, fixedKey()); }), SessionStorageError::decryptionFailed);

    // 10 and 31 bytes are not AES key sizes: seal reports encryptionFailed and open reports
    // decryptionFailed.
    EXPECT_EQ(errorOf([&] { SessionCrypto::seal("x", QByteArray(10, 'k')); }), SessionStorageError::encryptionFailed);
    EXPECT_EQ(errorOf([&] { SessionCrypto::open(blob, QByteArray(31, 'k')); }), SessionStorageError::decryptionFailed);
    // Shorter valid AES key sizes select AES-128/-192.
    const QByteArray key16(16, 'k');
    EXPECT_EQ(SessionCrypto::open(SessionCrypto::seal("x", key16), key16), QByteArrayLiteral("x"));
}

TEST(SessionCrypto, MissingKeyIsCreatedOnceAndReused)
{
    test::MemorySecretStore secrets;
    SessionCrypto crypto(secrets);
    // The store starts empty, so this encrypt reads NotFound and must create and store a key.
    const QByteArray blob = crypto.encrypt(QByteArrayLiteral("hello"));
    ASSERT_TRUE(secrets.contains(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount));
    const auto stored = secrets.read(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount);
    EXPECT_EQ(stored.secret.size(), 32);
    EXPECT_EQ(crypto.decrypt(blob), QByteArrayLiteral("hello"));
    // Exactly one key write shows that the decrypt reused the stored key instead of making
    // another.
    EXPECT_EQ(secrets.writeCount(), 1);
}

TEST(SessionCrypto, FirstDecryptCreatesAKeyAndRejectsForeignBlob)
{
    test::MemorySecretStore secrets;
    SessionCrypto crypto(secrets);
    const QByteArray foreign = SessionCrypto::seal(QByteArrayLiteral("x"), fixedKey());
    // The store is empty, so decrypt first creates its own key; the blob sealed under fixedKey
    // then fails to open under it.
    EXPECT_EQ(errorOf([&] { crypto.decrypt(foreign); }), SessionStorageError::decryptionFailed);
    EXPECT_TRUE(secrets.contains(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount));
}

// Only a definite "not found" may make a new key; anything else would orphan every
// file sealed under the key the store could not read.
TEST(SessionCrypto, UnreadableKeyFailsWithoutCreatingOne)
{
    // Runs the loop once per non-NotFound status, each time with a fresh store that already holds
    // fixedKey.
    for (const Status status : {Status::Locked, Status::Unavailable, Status::Failed}) {
        test::MemorySecretStore secrets;
        secrets.write(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount, fixedKey());
        secrets.failWith(status);
        SessionCrypto crypto(secrets);
        // The raw read failure surfaces as keychainAccess from sessionKey, but encrypt and decrypt
        // report it as their own failure kinds.
        EXPECT_EQ(errorOf([&] { crypto.sessionKey(); }), SessionStorageError::keychainAccess);
        EXPECT_EQ(errorOf([&] { crypto.encrypt("x"); }), SessionStorageError::encryptionFailed);
        EXPECT_EQ(errorOf([&] { crypto.decrypt(QByteArray(40, 'x')); }), SessionStorageError::decryptionFailed);
        secrets.failWith(std::nullopt);
        // Reads are re-enabled so the stored key can be checked; one write (the setup's) proves no
        // key was made over it.
        EXPECT_EQ(secrets.writeCount(), 1) << int(status);
        EXPECT_EQ(secrets.read(SessionCrypto::kKeyService, SessionCrypto::kKeyAccount).secret, fixedKey());
    }
}

TEST(SessionCrypto, KeyThatCannotBeStoredIsKeyGenerationAndRetried)
{
    ScriptedSecretStore secrets;
    secrets.writeStatus = Status::Locked;
    SessionCrypto crypto(secrets);
    // The read found nothing, but the new key could not be stored, so sessionKey reports
    // keyGeneration rather than handing out a key that would be lost.
    EXPECT_EQ(errorOf([&] { crypto.sessionKey(); }), SessionStorageError::keyGeneration);
    EXPECT_EQ(errorOf([&] { crypto.encrypt("x"); }), SessionStorageError::encryptionFailed);

    // With writes now accepted, the next call stores a fresh 32-byte key and returns it.
    secrets.writeStatus = Status::Ok;
    const QByteArray key = crypto.sessionKey();
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(secrets.stored, key);
}

// A keyring that did not give the key is not asked again at every call (each may wait
// for it up to half a minute): only after a back-off that doubles up to ten minutes.
TEST(SessionCrypto, AKeyringThatRefusedIsAskedAgainOnlyAfterABackOff)
{
    ScriptedSecretStore secrets;
    secrets.readStatus = Status::Locked;
    test::FakeClock clock(QDateTime::fromSecsSinceEpoch(1773133200, QTimeZone::utc()));
    SessionCrypto crypto(secrets, {}, {}, &clock);
    const auto ask = [&] { return errorOf([&] { crypto.sessionKey(); }); };

    EXPECT_EQ(ask(), SessionStorageError::keychainAccess);
    EXPECT_EQ(secrets.reads, 1);
    EXPECT_FALSE(crypto.lastProblem().isEmpty());
    // Five more calls within the back-off, and an encrypt, reach the store no more than the first
    // did: reads stays 1.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ask(), SessionStorageError::keychainAccess);
    EXPECT_EQ(errorOf([&] { crypto.encrypt("x"); }), SessionStorageError::encryptionFailed);
    EXPECT_EQ(secrets.reads, 1);

    // 60 s, then 120, 240, 480, and 600 from then on.
    int expectedReads = 1;
    // Within each step, one second short of the wait no read happens and the full wait triggers
    // one. The wait is counted from the last read, so the steps add up.
    for (const int wait : {60, 120, 240, 480, 600, 600}) {
        clock.advance(wait - 1);
        ask();
        EXPECT_EQ(secrets.reads, expectedReads) << wait;
        clock.advance(1);
        ask();
        EXPECT_EQ(secrets.reads, ++expectedReads) << wait;
    }

    // Once the keyring answers, the key is had and the back-off ends: the next call
    // asks at once, and a refusal then starts the back-off from its first step.
    secrets.readStatus = Status::NotFound;
    // 600 s is past any step, so the read happens now; NotFound then makes and stores a key.
    clock.advance(600);
    const QByteArray key = crypto.sessionKey();
    EXPECT_EQ(key.size(), 32);
    EXPECT_TRUE(crypto.lastProblem().isEmpty());
    const int reads = secrets.reads;
    // A successful key ends the back-off: every later call reads once more instead of being held
    // off.
    EXPECT_EQ(crypto.sessionKey(), key);
    EXPECT_EQ(secrets.reads, reads + 1);
    const QByteArray stored = *secrets.stored;
    // Clears the stored key so the Locked status is what the next read sees.
    secrets.stored.reset();
    secrets.readStatus = Status::Locked;
    EXPECT_EQ(ask(), SessionStorageError::keychainAccess);
    // After only 60 s the key is read again, so a refusal after a success restarts at the first
    // step, not at 600.
    clock.advance(60);
    secrets.stored = stored;
    EXPECT_EQ(crypto.sessionKey(), key);
}

// The key is fetched afresh for every seal and every open, never kept between them:
// each asks the keyring once, and a keyring that locks while the program runs gives
// no key to the calls that follow.
TEST(SessionCrypto, EverySealAndOpenFetchesTheKeyAfresh)
{
    test::MemorySecretStore secrets;
    SessionCrypto crypto(secrets);
    const QByteArray blob = crypto.encrypt(QByteArrayLiteral("hello"));
    int reads = secrets.readCount();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(crypto.decrypt(blob), QByteArrayLiteral("hello"));
        crypto.encrypt(QByteArrayLiteral("again"));
        // Each round adds one read for the decrypt and one for the encrypt: the key is never
        // cached between calls.
        EXPECT_EQ(secrets.readCount(), reads += 2);
    }
    // A keyring that locks mid-run makes both operations fail at once, with no key kept from
    // earlier calls.
    secrets.failWith(Status::Locked);
    EXPECT_EQ(errorOf([&] { crypto.encrypt("x"); }), SessionStorageError::encryptionFailed);
    EXPECT_EQ(errorOf([&] { crypto.decrypt(blob); }), SessionStorageError::decryptionFailed);
    // Once reads work again the same blob opens, so the key in the store was left untouched.
    secrets.failWith(std::nullopt);
    EXPECT_EQ(crypto.decrypt(blob), QByteArrayLiteral("hello"));
}
