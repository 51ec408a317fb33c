// Product analytics against a local stand-in of the analytics service's batch API.
#include "analytics/AnalyticsService.h"

#include "AsyncWait.h"
#include "FakeClock.h"
#include "HttpTestServer.h"
#include "ManualScheduler.h"
#include "TestEnvironment.h"

#include "platform/BundleInfo.h"
#include "platform/Scheduler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSysInfo>

#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QString kKey = QStringLiteral("phc_TestKey0123456789");

// A bundle folder under root with these Info.json values.
BundleInfo makeBundle(const QString &root, const QJsonObject &info)
{
    const QString folder = root + QStringLiteral("/bundle");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Info.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(info).toJson());
    file.close();
    return BundleInfo(folder);
}

TEST(AnalyticsKey, OnlyARealKeyTurnsAnalyticsOn)
{
    TestEnvironment env;
    const struct
    {
        QJsonValue value;
        std::optional<QString> key;
    } cases[] = {
        {QJsonValue::Undefined, std::nullopt},
        {QJsonValue(42), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("  \n\t "), std::nullopt},
        {QStringLiteral("$(POSTHOG_API_KEY)"), std::nullopt},
        {QStringLiteral(" $POSTHOG_API_KEY"), std::nullopt},
        {QStringLiteral("xxREPLACExx"), std::nullopt},
        {QStringLiteral("REPLACE_WITH_YOUR_KEY"), std::nullopt},
        {QStringLiteral("phc_replace_lowercase"), QStringLiteral("phc_replace_lowercase")},
        {QStringLiteral("  phc_abc123\n"), QStringLiteral("phc_abc123")},
        {QStringLiteral("phc_abc$123"), QStringLiteral("phc_abc$123")},
    };
    for (const auto &c : cases) {
        QJsonObject info;
        if (!c.value.isUndefined())
            info.insert(QStringLiteral("POSTHOG_API_KEY"), c.value);
        EXPECT_EQ(analyticsAPIKey(makeBundle(env.root(), info)), c.key)
            << QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(AnalyticsKey, TheServiceIsReachedOverHttpsOrOnThisMachine)
{
    TestEnvironment env;
    const struct
    {
        QString host;
        bool usable;
    } cases[] = {
        {QStringLiteral("https://us.i.posthog.com"), true},
        {QStringLiteral("https://eu.example.org/ingest/"), true},
        {QStringLiteral("http://127.0.0.1:8000"), true},
        {QStringLiteral("http://localhost:8000"), true},
        {QStringLiteral("http://[::1]:8000"), true},
        {QStringLiteral("http://us.i.posthog.com"), false},
        {QStringLiteral("ftp://example.org"), false},
        {QStringLiteral("https://user:secret@example.org"), false},
        {QStringLiteral("https://example.org/?redirect=1"), false},
        {QStringLiteral("example.org"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        const BundleInfo bundle = makeBundle(env.root(), {{QStringLiteral("POSTHOG_HOST"), c.host}});
        EXPECT_EQ(analyticsHost(bundle).has_value(), c.usable) << c.host.toStdString();
    }
}

class AnalyticsServiceTest : public ::testing::Test
{
protected:
    AnalyticsServiceTest()
        : server([](const HttpRequest &) {
            return HttpResponse::json(200, QJsonObject{{"status", "Ok"}});
        })
    {
        clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc()));
        EXPECT_TRUE(server.listen());
        setBundle({});
    }

    // The bundle: version 2.4.1 build 57, the key, and the stand-in as host;
    // `changes` replace or (null) remove keys.
    void setBundle(const QJsonObject &changes)
    {
        QJsonObject info{
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4.1")},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("57")},
            {QStringLiteral("POSTHOG_API_KEY"), kKey},
            {QStringLiteral("POSTHOG_HOST"), server.baseUrl().toString()},
        };
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())
                info.remove(it.key());
            else
                info.insert(it.key(), it.value());
        }
        bundle = std::make_unique<BundleInfo>(makeBundle(env.root(), info));
    }

    AnalyticsService &make(Scheduler *onScheduler = nullptr)
    {
        service = std::make_unique<AnalyticsService>(AnalyticsService::Services{
            network, clock, onScheduler ? *onScheduler : scheduler, env.defaults(), *bundle});
        return *service;
    }
    AnalyticsService &configured()
    {
        make().configure();
        return *service;
    }

    QList<HttpRequest> batches() const { return server.requestsTo("POST", "/batch/"); }
    // Every event that reached the service, in order.
    QJsonArray sentEvents() const
    {
        QJsonArray events;
        for (const HttpRequest &request : batches()) {
            for (const QJsonValue &event : request.json()[QStringLiteral("batch")].toArray())
                events.append(event);
        }
        return events;
    }
    QStringList sentEventNames() const
    {
        QStringList names;
        for (const QJsonValue &event : sentEvents())
            names << event[QStringLiteral("event")].toString();
        return names;
    }
    bool awaitBatches(int count)
    {
        return spinUntil([&] { return batches().size() >= count && !service->isSending(); });
    }
    void captureNumbered(int count)
    {
        for (int i = 0; i < count; ++i)
            service->capture(QStringLiteral("event %1").arg(i), {{QStringLiteral("n"), i}});
    }

    TestEnvironment env;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    QNetworkAccessManager network;
    HttpTestServer server;
    std::unique_ptr<BundleInfo> bundle;
    std::unique_ptr<AnalyticsService> service;
};

TEST_F(AnalyticsServiceTest, WithoutAKeyNothingIsEverSent)
{
    for (const QJsonValue &key : {QJsonValue(QJsonValue::Null), QJsonValue(QStringLiteral("$(POSTHOG_API_KEY)")),
                                  QJsonValue(QStringLiteral("xxREPLACExx"))}) {
        setBundle({{QStringLiteral("POSTHOG_API_KEY"), key}});
        AnalyticsService &analytics = make();
        analytics.configure();
        EXPECT_FALSE(analytics.isConfigured());
        analytics.identify(QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"));
        captureNumbered(AnalyticsService::kFlushAt + 1);
        analytics.flush();
        scheduler.advance(AnalyticsService::kFlushIntervalSeconds * 2);
        EXPECT_EQ(analytics.queuedEventCount(), 0);
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
    // An http address of another machine is no host either.
    setBundle({{QStringLiteral("POSTHOG_HOST"), QStringLiteral("http://analytics.example.org")}});
    make().configure();
    EXPECT_FALSE(service->isConfigured());
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AnalyticsServiceTest, EventsGoInBatchesOfTwentyWithTheSuperProperties)
{
    AnalyticsService &analytics = configured();
    ASSERT_TRUE(analytics.isConfigured());
    EXPECT_EQ(analytics.queuedEventCount(), 2) << "installed and opened";

    captureNumbered(AnalyticsService::kFlushAt - 3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(batches().isEmpty()) << "19 events wait";
    captureNumbered(1);
    ASSERT_TRUE(awaitBatches(1));
    EXPECT_EQ(analytics.queuedEventCount(), 0);

    const HttpRequest request = batches().first();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "Tamlo/2.4.1");
    const QJsonObject body = request.json().toObject();
    EXPECT_EQ(body.value("api_key").toString(), kKey);
    const QJsonArray events = body.value("batch").toArray();
    ASSERT_EQ(events.size(), AnalyticsService::kFlushAt);
    EXPECT_EQ(events[0]["event"].toString(), "Application Installed");
    EXPECT_EQ(events[1]["event"].toString(), "Application Opened");
    EXPECT_EQ(events[2]["event"].toString(), "event 0");
    const QJsonObject properties = events[2]["properties"].toObject();
    EXPECT_EQ(properties.value("n").toInt(), 0);
    EXPECT_EQ(properties.value("app_version").toString(), "2.4.1");
    EXPECT_EQ(properties.value("build_number").toString(), "57");
    EXPECT_EQ(properties.value("platform").toString(), "Linux");
    EXPECT_EQ(properties.value("os_version").toString(), QSysInfo::prettyProductName());
    EXPECT_EQ(events[2]["timestamp"].toString(), "2026-03-02T09:30:00.000Z");
    EXPECT_EQ(events[2]["distinct_id"].toString(), analytics.distinctId());
    EXPECT_FALSE(analytics.distinctId().isEmpty());
    EXPECT_NE(events[2]["uuid"].toString(), events[3]["uuid"].toString());
}

TEST_F(AnalyticsServiceTest, MissingVersionsAreSentAsUnknown)
{
    setBundle(
        {{QStringLiteral("CFBundleShortVersionString"), QJsonValue::Null}, {QStringLiteral("CFBundleVersion"), 12}});
    AnalyticsService &analytics = configured();
    EXPECT_EQ(analytics.superProperties().value("app_version").toString(), "unknown");
    EXPECT_EQ(analytics.superProperties().value("build_number").toString(), "unknown");
}

TEST_F(AnalyticsServiceTest, WaitingEventsAreSentEveryMinute)
{
    configured();
    scheduler.advance(AnalyticsService::kFlushIntervalSeconds - 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(batches().isEmpty());
    scheduler.advance(1);
    ASSERT_TRUE(awaitBatches(1));
    EXPECT_EQ(sentEventNames(), QStringList({"Application Installed", "Application Opened"}));

    // Nothing waiting: no empty request.
    scheduler.advance(AnalyticsService::kFlushIntervalSeconds);
    QCoreApplication::processEvents();
    EXPECT_EQ(batches().size(), 1);
}

TEST_F(AnalyticsServiceTest, ConfiguringTwiceSetsUpOnce)
{
    AnalyticsService &analytics = configured();
    analytics.configure();
    EXPECT_EQ(analytics.queuedEventCount(), 2);
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(AnalyticsServiceTest, LifecycleEventsFollowTheInstalledVersion)
{
    configured();
    service->flush();
    ASSERT_TRUE(awaitBatches(1));
    server.clearRequests();

    configured(); // the next launch, same version
    service->flush();
    ASSERT_TRUE(awaitBatches(1));
    EXPECT_EQ(sentEventNames(), QStringList{"Application Opened"});
    server.clearRequests();

    setBundle({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.5.0")}});
    configured();
    service->flush();
    ASSERT_TRUE(awaitBatches(1));
    EXPECT_EQ(sentEventNames(), QStringList({"Application Updated", "Application Opened"}));
    const QJsonObject updated = sentEvents()[0].toObject().value("properties").toObject();
    EXPECT_EQ(updated.value("version").toString(), "2.5.0");
    EXPECT_EQ(updated.value("previous_version").toString(), "2.4.1");
}

TEST_F(AnalyticsServiceTest, AFailedSendKeepsItsEventsForTheNextTry)
{
    AnalyticsService &analytics = configured();
    server.failNext("POST", "/batch/", HttpResponse::empty(503));
    analytics.flush();
    ASSERT_TRUE(awaitBatches(1));
    EXPECT_EQ(analytics.queuedEventCount(), 2);
    analytics.capture(QStringLiteral("later"), {});

    scheduler.advance(AnalyticsService::kFlushIntervalSeconds);
    ASSERT_TRUE(awaitBatches(2));
    const QJsonArray first = batches()[0].json()["batch"].toArray();
    const QJsonArray second = batches()[1].json()["batch"].toArray();
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second[0], first[0]) << "the same events, in their order";
    EXPECT_EQ(second[1], first[1]);
    EXPECT_EQ(second[2]["event"].toString(), "later");
    EXPECT_EQ(analytics.queuedEventCount(), 0);

    // No answer at all counts as a failure too.
    analytics.capture(QStringLiteral("offline"), {});
    server.stopListening();
    analytics.flush();
    ASSERT_TRUE(spinUntil([&] { return !analytics.isSending(); }));
    EXPECT_EQ(analytics.queuedEventCount(), 1);

    // A batch the service refuses is not sent again.
    ASSERT_TRUE(server.listen());
    server.failNext("POST", "/batch/", HttpResponse::json(400, QJsonObject{{"type", "validation_error"}}));
    analytics.flush();
    ASSERT_TRUE(awaitBatches(3));
    EXPECT_EQ(analytics.queuedEventCount(), 0);
}

TEST_F(AnalyticsServiceTest, TheQueueKeepsTheNewestEventsWhileTheServiceIsAway)
{
    AnalyticsService &analytics = configured();
    server.hold();
    captureNumbered(AnalyticsService::kFlushAt);
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    ASSERT_TRUE(analytics.isSending());
    captureNumbered(AnalyticsService::kMaxQueuedEvents + 50);
    EXPECT_EQ(analytics.queuedEventCount(), AnalyticsService::kMaxQueuedEvents);

    // The held send fails; its events are the oldest and give way.
    server.clearFailures();
    server.failNext("POST", "/batch/", HttpResponse::empty(500));
    server.release();
    ASSERT_TRUE(spinUntil([&] { return !analytics.isSending(); }));
    EXPECT_EQ(analytics.queuedEventCount(), AnalyticsService::kMaxQueuedEvents);
}

TEST_F(AnalyticsServiceTest, QuittingSendsWhatWaits)
{
    AnalyticsService &analytics = configured();
    analytics.capture(QStringLiteral("sign_out"), {{QStringLiteral("reason"), QStringLiteral("userInitiated")}});
    analytics.flushBeforeQuit(std::chrono::seconds(10));
    EXPECT_EQ(batches().size(), 1) << "sent before returning";
    EXPECT_FALSE(analytics.isSending());
    EXPECT_EQ(sentEventNames().last(), "sign_out");
}

TEST_F(AnalyticsServiceTest, ASilentServiceHoldsTheQuitOnlyBriefly)
{
    QtScheduler realTime;
    AnalyticsService &analytics = make(&realTime);
    analytics.configure();
    server.hold();
    QElapsedTimer waited;
    waited.start();
    analytics.flushBeforeQuit(std::chrono::milliseconds(300));
    EXPECT_LT(waited.elapsed(), 10000) << "the wait has its bound";
    EXPECT_TRUE(analytics.isSending());
}

TEST_F(AnalyticsServiceTest, AnOptedOutPersonSendsNothing)
{
    env.defaults().setBool(AnalyticsService::kOptOutKey, true);
    AnalyticsService &analytics = configured();
    EXPECT_TRUE(analytics.isConfigured());
    EXPECT_TRUE(analytics.isOptedOut());
    analytics.identify(QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"));
    captureNumbered(AnalyticsService::kFlushAt);
    scheduler.advance(AnalyticsService::kFlushIntervalSeconds);
    analytics.flushBeforeQuit(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());

    // Opting in stores the choice and sends from then on.
    analytics.setOptedOut(false);
    EXPECT_FALSE(env.defaults().boolValue(AnalyticsService::kOptOutKey));
    EXPECT_TRUE(env.defaults().contains(AnalyticsService::kOptOutKey));
    analytics.capture(QStringLiteral("after"), {});
    analytics.flush();
    ASSERT_TRUE(awaitBatches(1));
    EXPECT_EQ(sentEventNames(), QStringList{"after"});

    // Opting out again drops what waits.
    analytics.capture(QStringLiteral("dropped"), {});
    analytics.setOptedOut(true);
    EXPECT_TRUE(env.defaults().boolValue(AnalyticsService::kOptOutKey));
    EXPECT_EQ(analytics.queuedEventCount(), 0);
    analytics.flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(batches().size(), 1);
}

TEST_F(AnalyticsServiceTest, WithoutSetUpTheSwitchOnlyStoresTheChoice)
{
    setBundle({{QStringLiteral("POSTHOG_API_KEY"), QJsonValue::Null}});
    AnalyticsService &analytics = make();
    analytics.configure();
    EXPECT_FALSE(analytics.isOptedOut());
    analytics.setOptedOut(true);
    EXPECT_TRUE(env.defaults().boolValue(AnalyticsService::kOptOutKey));
    EXPECT_TRUE(analytics.isOptedOut());
    analytics.setOptedOut(false);
    EXPECT_FALSE(analytics.isOptedOut());
}

TEST_F(AnalyticsServiceTest, ThePersonIsNamedByTheirIdentifierUntilReset)
{
    const QString jane = QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14");
    AnalyticsService &analytics = make();
    analytics.identify(jane); // before set-up: nothing
    analytics.configure();
    const QString anonymous = analytics.distinctId();
    EXPECT_NE(anonymous, jane);

    analytics.identify(jane);
    analytics.identify(jane); // a restore of the same person names them once
    analytics.capture(QStringLiteral("sign_in"), {{QStringLiteral("method"), QStringLiteral("google")}});
    analytics.reset();
    analytics.capture(QStringLiteral("after reset"), {});
    analytics.flush();
    ASSERT_TRUE(awaitBatches(1));

    const QJsonArray events = sentEvents();
    ASSERT_EQ(sentEventNames(),
              QStringList({"Application Installed", "Application Opened", "$identify", "sign_in", "after reset"}));
    const QJsonObject identify = events[2].toObject();
    EXPECT_EQ(identify["distinct_id"].toString(), jane);
    EXPECT_EQ(identify["properties"]["$anon_distinct_id"].toString(), anonymous);
    EXPECT_EQ(identify["properties"]["$set"].toObject(), (QJsonObject{{"platform", "Linux"}}));
    EXPECT_EQ(events[3]["distinct_id"].toString(), jane);
    const QString afterReset = events[4]["distinct_id"].toString();
    EXPECT_NE(afterReset, jane);
    EXPECT_NE(afterReset, anonymous);

    // The identity survives a restart; a reset one does not come back.
    configured();
    EXPECT_EQ(service->distinctId(), afterReset);
}

TEST_F(AnalyticsServiceTest, TheKeyNeverAppearsInTheLog)
{
    LogCapture log;
    AnalyticsService &analytics = configured();
    analytics.identify(QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"));
    server.failNext("POST", "/batch/", HttpResponse::text(503, kKey.toUtf8()));
    analytics.flush();
    ASSERT_TRUE(awaitBatches(1));
    analytics.flush();
    ASSERT_TRUE(awaitBatches(2));
    EXPECT_FALSE(log.all().isEmpty() && log::kDebugEnabled) << "the sends were logged";
    for (const QString &line : log.all())
        EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
    for (const HttpRequest &request : batches()) {
        EXPECT_FALSE(request.path.contains(kKey.toUtf8()));
        EXPECT_FALSE(request.rawQuery.contains(kKey.toUtf8()));
    }
}

} // namespace
