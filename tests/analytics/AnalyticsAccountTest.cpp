// What the account hands to analytics, through the real service up to the wire:
// the person is named by their user identifier, and no request carries an e-mail.
#include "account/AccountFixture.h"

#include "analytics/AnalyticsService.h"

#include <QNetworkAccessManager>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class AnalyticsOfTheAccount : public AccountFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(collector.listen());
        writeBundle({{QStringLiteral("POSTHOG_API_KEY"), QStringLiteral("phc_TestKey0123456789")},
                     {QStringLiteral("POSTHOG_HOST"), collector.baseUrl().toString()}});
        makeManager();
        analytics = std::make_unique<AnalyticsService>(
            AnalyticsService::Services{network, clock, scheduler, env.defaults(), BundleInfo::main()});
        analytics->configure();
        ASSERT_TRUE(analytics->isConfigured());
        auth->setAnalytics(analytics.get());
    }
    void TearDown() override { auth->setAnalytics(nullptr); }

    HttpTestServer collector{[](const HttpRequest &) { return HttpResponse::json(200, QJsonObject{}); }};
    QNetworkAccessManager network;
    std::unique_ptr<AnalyticsService> analytics;
};

TEST_F(AnalyticsOfTheAccount, NoRequestCarriesAnEmailAddress)
{
    signIn(jane);
    signOutAndWait();
    signIn(omar);
    analytics->flush();
    ASSERT_TRUE(spinUntil([&] { return !collector.requests().isEmpty() && !analytics->isSending(); }));

    QStringList events;
    for (const HttpRequest &request : collector.requests()) {
        for (const QByteArray &address : {jane.email.toUtf8(), omar.email.toUtf8(), QByteArray("@example.com")})
            EXPECT_FALSE(request.body.contains(address)) << request.body.toStdString();
        for (const QJsonValue &event : request.json()["batch"].toArray()) {
            events << event["event"].toString() + u' ' + event["distinct_id"].toString();
            const QJsonObject set = event["properties"]["$set"].toObject();
            EXPECT_FALSE(set.contains("email"));
        }
    }
    EXPECT_TRUE(events.contains("$identify " + janeId)) << events.join(", ").toStdString();
    EXPECT_TRUE(events.contains("sign_in " + janeId));
    EXPECT_TRUE(events.contains("sign_out " + janeId));
    EXPECT_TRUE(events.contains("$identify " + omarId));
}

} // namespace
