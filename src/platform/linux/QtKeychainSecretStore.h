#pragma once

#include "platform/SecretStore.h"

#include <chrono>

namespace tamlo {

// The desktop keyring through qtkeychain (the Secret Service; KWallet on Plasma).
//
// qtkeychain jobs are asynchronous and run one at a time by a queue that belongs to
// the thread which first used the library. So every job of this process starts on
// one keyring thread that lives until exit, and each call waits for its job there:
// the calls are synchronous and may come from any thread except that one. A job whose
// collection is locked enters that queue only once the collection is unlocked: the
// unlock prompt is our own, and the job starts when the person answers it or when the
// collection is unlocked another way (the desktop's own unlock, another program); a
// prompt left open serves the calls that come after the one that opened it.
//
// Answers are mapped honestly: a missing session bus or keyring service is
// Unavailable, a locked keyring or a refusal is Locked, and "not found" is only
// reported when the service also shows no locked item of that name (libsecret
// answers "not found" when it cannot unlock the collection that holds it).
// There is no plain-file fallback.
class QtKeychainSecretStore final : public SecretStore
{
public:
    // A call that gets no answer within timeout (a prompt nobody answers) reports
    // Locked; its job, once started, still finishes on the keyring thread, and one
    // that waits for the unlock is dropped. Make the store on the GUI thread before
    // anything else starts GIO (see prepareGioTypes in the source).
    explicit QtKeychainSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Quitting: every call still waiting, and every later one, answers Locked at once,
    // so no thread holds the program's exit for a prompt.
    static void abandonWaits();

    ReadResult read(const QString &service, const QString &account) override;
    WriteResult write(const QString &service, const QString &account, const QByteArray &secret) override;
    WriteResult remove(const QString &service, const QString &account) override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace tamlo
