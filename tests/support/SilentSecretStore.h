#pragma once

#include "platform/SecretStore.h"

#include <condition_variable>
#include <mutex>

namespace tamlo::test {

// A keyring that answers nothing until the test lets it go (a prompt nobody sees):
// every call waits for release(), then answers with the given status.
class SilentSecretStore final : public SecretStore
{
public:
    explicit SilentSecretStore(Status answer = Status::Locked)
        : m_answer(answer)
    {}

    ReadResult read(const QString &, const QString &) override
    {
        wait();
        return {m_answer, {}, QStringLiteral("no answer")};
    }
    WriteResult write(const QString &, const QString &, const QByteArray &) override
    {
        wait();
        return {m_answer, QStringLiteral("no answer")};
    }
    WriteResult remove(const QString &, const QString &) override
    {
        wait();
        return {m_answer, QStringLiteral("no answer")};
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_free = true;
        m_released.notify_all();
    }

private:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_free; });
    }

    const Status m_answer;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
};

} // namespace tamlo::test
