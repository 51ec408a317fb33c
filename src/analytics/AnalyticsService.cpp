/*
 * Queues usage events and posts them in batches, as JSON, to the analytics service's batch
 * endpoint. configure reads the key and address from the bundle, restores the ids from the
 * defaults, starts the repeating flush timer and records the install, update and open events;
 * until it succeeds, capture, identify and reset do nothing. enqueue appends events to m_queue.
 * flush moves up to kMaxBatchSize of them into m_sending and posts them with at most one request
 * outstanding, and onReply then clears, requeues or drops m_sending according to the HTTP status.
 */
#include "analytics/AnalyticsService.h"

#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Uuid.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUuid>

#include <utility>

namespace tamlo {

const QString AnalyticsService::kOptOutKey = QStringLiteral("analytics_opted_out");
const QString AnalyticsService::kDistinctIdKey = QStringLiteral("AnalyticsDistinctId");
const QString AnalyticsService::kAnonymousIdKey = QStringLiteral("AnalyticsAnonymousId");
const QString AnalyticsService::kLastVersionKey = QStringLiteral("AnalyticsLastVersion");
const QString AnalyticsService::kLastBuildKey = QStringLiteral("AnalyticsLastBuild");

namespace {

const QString kPlatform = QStringLiteral("Linux");

QString newAnonymousId()
{
    return uuidStringLower(QUuid::createUuid());
}

QString timestamp(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

bool isLoopback(const QString &host)
{
    // Counts the name "localhost" in any case and any loopback IPv4 or IPv6 address; other names
    // are not resolved.
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Worth sending again: no answer at all, the service busy or failing.
bool isTransient(int status)
{
    // Status 0 means no HTTP status arrived, as after a network error or the transfer timeout.
    // 408, 429 and every 5xx also count as transient.
    return status == 0 || status == 408 || status == 429 || status >= 500;
}

} // namespace

std::optional<QString> analyticsAPIKey(const BundleInfo &bundle)
{
    const std::optional<QString> value = bundle.string(QStringLiteral("POSTHOG_API_KEY"));
    if (!value)
        return std::nullopt;
    const QString key = value->trimmed();
    // Surrounding whitespace is trimmed. An empty value, one starting with '$' or one containing
    // "REPLACE" counts as no key, which turns analytics off.
    if (key.isEmpty() || key.startsWith(u'$') || key.contains(QLatin1StringView("REPLACE")))
        return std::nullopt;
    return key;
}

std::optional<QUrl> analyticsHost(const BundleInfo &bundle)
{
    const std::optional<QString> value = bundle.string(QStringLiteral("POSTHOG_HOST"));
    if (!value)
        return std::nullopt;
    const QUrl url(value->trimmed(), QUrl::StrictMode);
    // An address with user info, a query or a fragment is refused, as is any scheme but https,
    // except plain http to a loopback host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const bool secure = url.scheme() == u"https";
    const bool local = url.scheme() == u"http" && isLoopback(url.host());
    if (!secure && !local)
        return std::nullopt;
    return url;
}

AnalyticsService::AnalyticsService(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{}

AnalyticsService::~AnalyticsService()
{
    // The reply is disconnected before the abort, so the finished signal the abort raises does not
    // reach onReply.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void AnalyticsService::configure()
{
    // A second successful configure does nothing. A missing key or address leaves the service
    // unconfigured, so a later configure tries again.
    if (m_isConfigured)
        return;
    const std::optional<QString> key = analyticsAPIKey(m_services.bundle);
    if (!key) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [Analytics] No analytics key in this build - analytics off"));
        return;
    }
    const std::optional<QUrl> host = analyticsHost(m_services.bundle);
    if (!host) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [Analytics] No usable analytics address in this build - analytics off"));
        return;
    }
    m_apiKey = *key;
    m_batchUrl = *host;
    // "batch/" is appended to the host's path: "/ingest" gives "/ingest/batch/", and an empty path
    // gives "/batch/".
    QString path = m_batchUrl.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    m_batchUrl.setPath(path + QStringLiteral("batch/"));
    m_optedOut = m_services.defaults.boolValue(kOptOutKey);

    // An absent or empty stored anonymous id is replaced and stored, so the same id carries across
    // launches. The distinct id falls back to it until identify stores one.
    m_anonymousId = m_services.defaults.string(kAnonymousIdKey).value_or(QString());
    if (m_anonymousId.isEmpty()) {
        m_anonymousId = newAnonymousId();
        m_services.defaults.setString(kAnonymousIdKey, m_anonymousId);
    }
    m_distinctId = m_services.defaults.string(kDistinctIdKey).value_or(m_anonymousId);

    m_flushTimer = m_services.scheduler.schedule(seconds(kFlushIntervalSeconds), true, this, [this] { flush(); });
    // This is set before captureLifecycleEvents because capture drops events while unconfigured;
    // the super properties are filled first because enqueue merges them into each event.
    m_isConfigured = true;

    const QString unknown = QStringLiteral("unknown");
    m_superProperties = {
        {QStringLiteral("app_version"),
         m_services.bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or(unknown)},
        {QStringLiteral("build_number"), m_services.bundle.string(QStringLiteral("CFBundleVersion")).value_or(unknown)},
        {QStringLiteral("platform"), kPlatform},
        {QStringLiteral("os_version"), QSysInfo::prettyProductName()},
    };
    TAMLO_DEBUG(QStringLiteral("✅ [Analytics] Configured") + (m_optedOut ? QStringLiteral(" (opted out)") : QString()));
    captureLifecycleEvents();
}

void AnalyticsService::captureLifecycleEvents()
{
    const QString version = m_superProperties.value(QStringLiteral("app_version")).toString();
    const QString build = m_superProperties.value(QStringLiteral("build_number")).toString();
    const std::optional<QString> lastVersion = m_services.defaults.string(kLastVersionKey);
    const std::optional<QString> lastBuild = m_services.defaults.string(kLastBuildKey);
    const QVariantMap current{{QStringLiteral("version"), version}, {QStringLiteral("build"), build}};
    // With neither value stored, this is an install. With either value different, including when
    // only one is stored, this is an update carrying the previous values (empty when absent). An
    // open is captured on every successful configure.
    if (!lastVersion && !lastBuild) {
        capture(QStringLiteral("Application Installed"), current);
    } else if (lastVersion != version || lastBuild != build) {
        QVariantMap properties = current;
        properties.insert(QStringLiteral("previous_version"), lastVersion.value_or(QString()));
        properties.insert(QStringLiteral("previous_build"), lastBuild.value_or(QString()));
        capture(QStringLiteral("Application Updated"), properties);
    }
    m_services.defaults.setString(kLastVersionKey, version);
    m_services.defaults.setString(kLastBuildKey, build);
    capture(QStringLiteral("Application Opened"), current);
}

void AnalyticsService::identify(const QString &userId)
{
    // An empty id or the current distinct id sends nothing, so repeated calls for the same person
    // send a single $identify.
    if (!m_isConfigured || userId.isEmpty() || userId == m_distinctId)
        return;
    m_distinctId = userId;
    m_services.defaults.setString(kDistinctIdKey, userId);
    enqueue(QStringLiteral("$identify"), userId,
            {{QStringLiteral("$anon_distinct_id"), m_anonymousId},
             {QStringLiteral("$set"), QVariantMap{{QStringLiteral("platform"), kPlatform}}}});
}

void AnalyticsService::capture(const QString &event, const QVariantMap &properties)
{
    if (m_isConfigured)
        enqueue(event, m_distinctId, properties);
}

void AnalyticsService::reset()
{
    if (!m_isConfigured)
        return;
    // A new anonymous id and the removal of the stored distinct id make later events, and the next
    // launch, anonymous under the new id.
    m_anonymousId = newAnonymousId();
    m_distinctId = m_anonymousId;
    m_services.defaults.setString(kAnonymousIdKey, m_anonymousId);
    m_services.defaults.removeObject(kDistinctIdKey);
}

void AnalyticsService::enqueue(const QString &event, const QString &distinctId, QVariantMap properties)
{
    // While opted out, events are not queued at all.
    if (m_optedOut)
        return;
    for (auto it = m_superProperties.cbegin(); it != m_superProperties.cend(); ++it) {
        // The caller's properties win over super properties of the same name.
        if (!properties.contains(it.key()))
            properties.insert(it.key(), it.value());
    }
    properties.insert(QStringLiteral("$lib"), QStringLiteral("tamlo"));
    m_queue.push_back(QJsonObject{
        {QStringLiteral("event"), event},
        {QStringLiteral("distinct_id"), distinctId},
        {QStringLiteral("properties"), QJsonObject::fromVariantMap(properties)},
        {QStringLiteral("timestamp"), timestamp(m_services.clock.now())},
        {QStringLiteral("uuid"), uuidStringLower(QUuid::createUuid())},
    });
    // The queue is capped by dropping the oldest events, and reaching kFlushAt starts a send at
    // once.
    while (int(m_queue.size()) > kMaxQueuedEvents)
        m_queue.pop_front();
    if (int(m_queue.size()) >= kFlushAt)
        flush();
}

bool AnalyticsService::isOptedOut() const
{
    // Before configure, the stored choice is the answer.
    return m_isConfigured ? m_optedOut : m_services.defaults.boolValue(kOptOutKey);
}

void AnalyticsService::setOptedOut(bool optedOut)
{
    m_services.defaults.setBool(kOptOutKey, optedOut);
    // The choice is stored even while unconfigured, and configure reads it later.
    if (!m_isConfigured)
        return;
    m_optedOut = optedOut;
    if (optedOut) {
        // Only queued events are dropped here. A batch already in flight is discarded in onReply
        // once it is answered, whatever the status.
        m_queue.clear();
        TAMLO_DEBUG(QStringLiteral("[Analytics] Opted out"));
    } else {
        TAMLO_DEBUG(QStringLiteral("[Analytics] Opted in"));
    }
}

void AnalyticsService::flush()
{
    // At most one request is outstanding: while m_reply is set, events wait in m_queue for a later
    // flush.
    if (!m_isConfigured || m_optedOut || m_reply || m_queue.empty())
        return;
    QJsonArray batch;
    while (!m_queue.empty() && batch.size() < kMaxBatchSize) {
        batch.append(m_queue.front());
        // Each sent event is kept in m_sending so that a transient failure can put it back.
        m_sending.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    const QJsonObject body{
        {QStringLiteral("api_key"), m_apiKey},
        {QStringLiteral("batch"), batch},
        {QStringLiteral("sent_at"), timestamp(m_services.clock.now())},
    };
    QNetworkRequest request(m_batchUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QString userAgent =
        QStringLiteral("Tamlo/") + m_superProperties.value(QStringLiteral("app_version")).toString();
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // Never follow a redirect: the body holds the key.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A transfer that times out ends without an HTTP status, which onReply treats as transient.
    request.setTransferTimeout(kTimeoutMs);
    m_reply = m_services.network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(m_reply, &QNetworkReply::finished, this, &AnalyticsService::onReply);
}

void AnalyticsService::onReply()
{
    QNetworkReply *reply = m_reply;
    // m_reply is cleared first so that a flush started from here, or by the timer later, can send
    // again.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const int count = int(m_sending.size());
    if (status >= 200 && status < 300) {
        TAMLO_DEBUG(QStringLiteral("[Analytics] Sent ") + QString::number(count) + QStringLiteral(" events"));
        m_sending.clear();
    } else if (m_optedOut) {
        m_sending.clear();
    } else if (isTransient(status)) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [Analytics] Send failed (") +
                    (status ? QString::number(status) : reply->errorString()) + QStringLiteral("); ") +
                    QString::number(count) + QStringLiteral(" events kept for the next try"));
        // Events go back to the front in their original order, ahead of newer ones: sending [a, b,
        // c] with queue [d] becomes [a, b, c, d]. The cap then drops from the front, so the
        // requeued oldest events are the first to go.
        while (!m_sending.empty()) {
            m_queue.push_front(std::move(m_sending.back()));
            m_sending.pop_back();
        }
        while (int(m_queue.size()) > kMaxQueuedEvents)
            m_queue.pop_front();
    } else {
        TAMLO_DEBUG(QStringLiteral("⚠️ [Analytics] The service refused ") + QString::number(count) +
                    QStringLiteral(" events (") + QString::number(status) + QStringLiteral("); dropped"));
        m_sending.clear();
    }
    const bool sent = status >= 200 && status < 300;
    emit sendFinished();
    // A full batch that waited behind this one goes now; after a failure the
    // timer tries again.
    if (sent && int(m_queue.size()) >= kFlushAt)
        flush();
}

// Runs a local event loop, without user input, until the send finishes or wait elapses. If a
// request was already outstanding, flush starts nothing new and the loop waits for that one.
void AnalyticsService::flushBeforeQuit(std::chrono::milliseconds wait)
{
    flush();
    if (!m_reply)
        return;
    QEventLoop loop;
    connect(this, &AnalyticsService::sendFinished, &loop, &QEventLoop::quit);
    // The deadline task is owned here and bound to the loop, so it goes away when this function
    // returns.
    const std::unique_ptr<ScheduledTask> deadline =
        m_services.scheduler.schedule(wait, false, &loop, [&loop] { loop.quit(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace tamlo

#include "moc_AnalyticsService.cpp"
