#pragma once

#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeClock.h"
#include "ManualScheduler.h"
#include "TestBundle.h"
#include "TestEnvironment.h"
#include "backend/BackendFixture.h"

#include "account/AuthManagerSessionInterface.h"
#include "backend/BackendClient.h"
#include "insights/SupabaseAIService.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <optional>

namespace tamlo::test {

// The account as the AI client sees it, with a real backend client signed in at the
// double. Records the order of its calls; a 401 is answered by renewing the session.
class FakeAccountSession final : public AuthManagerSessionInterface
{
public:
    FakeAccountSession(UserDefaults &defaults, const Clock &clock)
        : m_defaults(defaults)
        , m_clock(clock)
    {}

    BackendClient *supabaseClient() const override { return client; }

    void updateActivity() override
    {
        trace << QStringLiteral("updateActivity");
        m_defaults.setDate(QStringLiteral("last_activity_time"), m_clock.now());
        stale = false;
    }

    FreshSessionResult requireFreshSession() override
    {
        trace << QStringLiteral("requireFreshSession");
        if (!stale && !refusesFreshSession)
            return FreshSessionResult::ok;
        ++prompts;
        if (whilePrompting)
            whilePrompting(); // the alert's own event loop
        return staleAnswer;
    }

    bool shouldRetry(const QString &key) override
    {
        trace << QStringLiteral("shouldRetry");
        retryKeys << key;
        if (m_retryCount.value(key, 0) >= 1) {
            m_retryCount.remove(key);
            return false;
        }
        m_retryCount.insert(key, 1);
        return true;
    }

    void handleUnauthorized(QObject *context, std::function<void(bool usable)> completion) override
    {
        trace << QStringLiteral("handleUnauthorized");
        if (!client || !sessionUsableAfter401) {
            QMetaObject::invokeMethod(
                context, [completion] { completion(false); }, Qt::QueuedConnection);
            return;
        }
        client->refreshSession(
            context, [completion](const BackendResult<BackendSession> &result) { completion(!isError(result)); });
    }

    BackendClient *client = nullptr;
    bool stale = false;
    bool refusesFreshSession = false; // an account that asks whatever was recorded
    FreshSessionResult staleAnswer = FreshSessionResult::cancelled;
    bool sessionUsableAfter401 = true;
    int prompts = 0;
    std::function<void()> whilePrompting;
    QStringList trace;
    QStringList retryKeys;

private:
    UserDefaults &m_defaults;
    const Clock &m_clock;
    QHash<QString, int> m_retryCount;
};

// An "ai-insights" reply of the current form.
inline QJsonObject insightReply(const QString &header, const QString &patternType = QStringLiteral("time_of_day"),
                                std::optional<QString> primaryEntity = std::nullopt)
{
    QJsonObject insight{
        {QStringLiteral("header"), header},
        {QStringLiteral("what"),
         QStringLiteral("You had 4 deep sessions before noon and the week's best focus came then.")},
        {QStringLiteral("how"), QStringLiteral("Mornings start with a clear plan and no messages open, so the first "
                                               "block reaches deep focus within ten minutes.")},
        {QStringLiteral("action"), QStringLiteral("Keep the 9:00 block free: you'll gain 40 minutes of deep work.")},
        {QStringLiteral("fingerprint"), QJsonObject{{QStringLiteral("patternType"), patternType},
                                                    {QStringLiteral("primaryMetric"), QStringLiteral("deep_minutes")},
                                                    {QStringLiteral("timeScope"), QStringLiteral("week")}}},
    };
    if (primaryEntity)
        insight.insert(QStringLiteral("primaryEntity"), *primaryEntity);
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("insight"), insight}};
}

// The AI client against the backend double's "ai-insights", a fake account with a
// signed-in backend client, a fake clock and a manual scheduler. The bundle names the
// double as the backend. Each request's arrival time is recorded.
class AIFixture : public BackendFixture
{
protected:
    AIFixture()
    {
        writeBundle(backend.url().toString());
        signIn(jane);
        account.client = &client;
        backend.addFunction(QStringLiteral("ai-insights"), [this](const BackendDouble::Call &call) {
            arrivals << clock.now();
            bodies << call.payload.toObject();
            return reply(call);
        });
    }

    // "SUPABASE_URL" as given (absent when nothing), the anon key of the double.
    void writeBundle(const std::optional<QString> &supabaseUrl)
    {
        QJsonObject info{{QStringLiteral("SUPABASE_ANON_KEY"), backend.anonKey()}};
        if (supabaseUrl)
            info.insert(QStringLiteral("SUPABASE_URL"), *supabaseUrl);
        test::installMainBundle(env.root() + QStringLiteral("/bundle"), info);
    }

    std::unique_ptr<SupabaseAIService> makeService()
    {
        return std::make_unique<SupabaseAIService>(SupabaseAIService::Services{
            clock, scheduler, [this]() -> AuthManagerSessionInterface * { return &account; }});
    }

    // Runs what the event loop has queued.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    TestEnvironment env;
    ManualScheduler scheduler{clock};
    FakeAccountSession account{env.defaults(), clock};
    std::function<HttpResponse(const BackendDouble::Call &)> reply = [](const BackendDouble::Call &) {
        return HttpResponse::json(200, insightReply(QStringLiteral("Mornings are your deep-work window")));
    };
    QList<QDateTime> arrivals;
    QList<QJsonObject> bodies;
};

} // namespace tamlo::test
