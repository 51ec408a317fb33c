#pragma once

#include "account/AccountAnalyticsInterface.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tamlo {

class BundleInfo;
class Clock;
class ScheduledTask;
class Scheduler;
class UserDefaults;

// The analytics key built into the bundle ("POSTHOG_API_KEY"), without blanks and
// line breaks at either end. None when it is missing or not text, empty, a build
// setting that was not expanded ("$(…)") or a placeholder holding "REPLACE".
std::optional<QString> analyticsAPIKey(const BundleInfo &bundle);

// The analytics service's address ("POSTHOG_HOST", a build setting). Only https,
// so the key never travels in the clear; plain http only to this machine.
std::optional<QUrl> analyticsHost(const BundleInfo &bundle);

// Product analytics: our own client of the analytics service's batch-capture API
// (POST <host>/batch/ with the key and a list of events), set up once at launch.
//
// - Without a usable key or host it stays off for the run (isConfigured false) and
//   every call does nothing.
// - Every event carries the super properties "app_version", "build_number",
//   "platform" ("Linux") and "os_version". The person is named by the opaque user
//   identifier only; the e-mail address never leaves the account.
// - Events wait in a queue that is sent once 20 are waiting, every 60 s, and at
//   quit. A send that fails (no answer, a 5xx or 429) keeps its events for the next
//   try; the queue keeps at most kMaxQueuedEvents, dropping the oldest. A batch the
//   service refuses (another 4xx) is dropped, since sending it again changes nothing.
// - Opting out drops the queue and captures nothing until opting in again; the
//   person's choice lives under "analytics_opted_out" in the user defaults.
// - The lifecycle events "Application Installed", "Application Updated" and
//   "Application Opened" are captured at set-up.
// - The key is never logged; neither are the request bodies.
// Main thread only.
class AnalyticsService final : public QObject, public AccountAnalyticsInterface
{
    Q_OBJECT
public:
    static const QString kOptOutKey;      // "analytics_opted_out"
    static const QString kDistinctIdKey;  // "AnalyticsDistinctId"
    static const QString kAnonymousIdKey; // "AnalyticsAnonymousId"
    static const QString kLastVersionKey; // "AnalyticsLastVersion"
    static const QString kLastBuildKey;   // "AnalyticsLastBuild"
    static constexpr int kFlushAt = 20;
    static constexpr double kFlushIntervalSeconds = 60;
    static constexpr int kMaxQueuedEvents = 1000;
    static constexpr int kMaxBatchSize = 100;
    static constexpr int kTimeoutMs = 30000;

    struct Services
    {
        QNetworkAccessManager &network;
        const Clock &clock;
        Scheduler &scheduler;
        UserDefaults &defaults;
        const BundleInfo &bundle;
    };

    explicit AnalyticsService(Services services, QObject *parent = nullptr);
    ~AnalyticsService() override;

    // The set-up at launch; a second call does nothing.
    void configure();
    bool isConfigured() const override { return m_isConfigured; }

    // --- What the account calls
    void identify(const QString &userId) override;
    void capture(const QString &event, const QVariantMap &properties) override;
    void reset() override;

    // --- The person's choice (the settings' switch)
    // Opted out: the client's state while configured, the stored choice otherwise.
    bool isOptedOut() const;
    // Stores the choice (also while not configured) and, while configured, opts the
    // client out (dropping what is queued) or in.
    void setOptedOut(bool optedOut);

    // --- Sending
    // Sends what is queued now (one batch at a time).
    void flush();
    // At quit: sends what is queued and waits for the answer, at most `wait`.
    void flushBeforeQuit(std::chrono::milliseconds wait);

    // --- State, for the settings and tests
    QString distinctId() const { return m_distinctId; }
    int queuedEventCount() const { return int(m_queue.size()); }
    bool isSending() const { return m_reply != nullptr; }
    QVariantMap superProperties() const { return m_superProperties; }

signals:
    // A send ended (sent, kept for later or dropped).
    void sendFinished();

private:
    void enqueue(const QString &event, const QString &distinctId, QVariantMap properties);
    void captureLifecycleEvents();
    void onReply();

    Services m_services;
    bool m_isConfigured = false;
    bool m_optedOut = false;
    QString m_apiKey;
    QUrl m_batchUrl;
    QVariantMap m_superProperties;
    QString m_distinctId;
    QString m_anonymousId;
    std::deque<QJsonObject> m_queue;
    // The events of the send under way, in queue order; back to the front of the
    // queue when it fails.
    std::deque<QJsonObject> m_sending;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<ScheduledTask> m_flushTimer;
};

} // namespace tamlo
