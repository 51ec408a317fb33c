/*
 * Sends GET requests to an OpenStreetMap search service through a first-in, first-out queue,
 * spacing sends by kMinimumSpacingSeconds as measured by the injected Clock and waited out with
 * the Scheduler. get builds the address and enqueues, drain sends what the spacing allows and
 * otherwise schedules itself again, and send issues the request and turns its end into a Reply or
 * an Error for the stored completion. m_lifetime is the Qt context of the reply handlers and the
 * scheduled drain, and m_inFlight lets the destructor abort open replies.
 */
#include "location/OpenStreetMapClient.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <charconv>

namespace tamlo {

QUrl OpenStreetMapClient::defaultBaseUrl()
{
    return QUrl(QStringLiteral("https://nominatim.openstreetmap.org"));
}

QUrl OpenStreetMapClient::configuredBaseUrl(const UserDefaults &defaults)
{
    const std::optional<QString> text = defaults.string(QString::fromLatin1(kServiceUrlKey));
    if (!text)
        return defaultBaseUrl();
    QUrl url(*text, QUrl::StrictMode);
    const bool usable = url.isValid() &&
                        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
                        !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
    if (!usable) {
        TAMLO_DEBUG(QStringLiteral("OpenStreetMap service setting ignored: not an http(s) address"));
        return defaultBaseUrl();
    }
    return url;
}

OpenStreetMapClient::OpenStreetMapClient(QNetworkAccessManager &network, const Clock &clock, Scheduler &scheduler,
                                         QUrl baseUrl)
    : m_network(network)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_baseUrl(std::move(baseUrl))
    , m_lifetime(std::make_unique<QObject>())
{}

OpenStreetMapClient::~OpenStreetMapClient()
{
    // Disconnect first, so that aborting answers nobody.
    m_lifetime.reset();
    // Entries whose reply was already deleted hold a null QPointer and are skipped.
    for (const QPointer<QNetworkReply> &reply : m_inFlight) {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
}

QString OpenStreetMapClient::decimalText(double value)
{
    char buffer[400];
    // Without a precision, std::to_chars in fixed format writes the shortest text that reads back
    // as the same double; on failure "0" is sent instead.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QUrl OpenStreetMapClient::requestUrl(const QUrl &baseUrl, const QString &path, const QueryItems &query)
{
    QUrl url = baseUrl;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        // Everything but the unreserved characters is escaped, "&", "=", "+" and "#" included.
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    // The text is already fully escaped, e.g. value "a&b=c" became "a%26b%3Dc", so it stays one
    // parameter.
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

void OpenStreetMapClient::get(const QString &path, const QueryItems &query, QObject *context, Completion completion)
{
    // hasContext tells a null context, which is always answered, from a context destroyed later,
    // whose QPointer turns null and drops the request.
    m_queue.push_back(Pending{requestUrl(m_baseUrl, path, query), QPointer<QObject>(context), context != nullptr,
                              std::move(completion)});
    drain();
}

void OpenStreetMapClient::drain()
{
    // While a wait is scheduled, calls from get only enqueue and the scheduled callback resumes
    // draining, which keeps requests in their order.
    while (!m_queue.empty() && !m_drainScheduled) {
        Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        // Abandoned requests are skipped without touching m_lastSent, so they use up no spacing.
        if (pending.hasContext && !pending.context)
            continue; // nobody waits for this answer any more

        const QDateTime now = m_clock.now();
        if (m_lastSent) {
            const double since = secondsBetween(*m_lastSent, now);
            // With the last send at 10.0 s and now at 10.4 s, the request returns to the front and
            // a drain is scheduled 0.6 s later.
            if (since < kMinimumSpacingSeconds) {
                m_queue.push_front(std::move(pending));
                m_drainScheduled = true;
                m_scheduler.singleShot(seconds(kMinimumSpacingSeconds - since), m_lifetime.get(), [this] {
                    m_drainScheduled = false;
                    drain();
                });
                return;
            }
        }
        m_lastSent = now;
        send(std::move(pending));
    }
}

void OpenStreetMapClient::send(Pending pending)
{
    QNetworkRequest request(pending.url);
    request.setTransferTimeout(kTimeoutMilliseconds);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));

    QNetworkReply *reply = m_network.get(request);
    // Finished replies are deleted later, which nulls their QPointer; pruning here keeps
    // m_inFlight from growing with every request.
    std::erase_if(m_inFlight, [](const QPointer<QNetworkReply> &r) { return r.isNull(); });
    m_inFlight.emplace_back(reply);
    auto shared = std::make_shared<Pending>(std::move(pending));
    // With m_lifetime as context the handler is disconnected once the client resets it; the
    // Pending is held through a shared_ptr captured by the lambda.
    QObject::connect(reply, &QNetworkReply::finished, m_lifetime.get(), [shared, reply] {
        reply->deleteLater();
        // deleteLater is already queued, so dropping the answer for a destroyed context still
        // frees the reply.
        if (shared->hasContext && !shared->context)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Result result;
        // Any HTTP status, 404 or 500 included, arrives as a Reply; only a reply with no status,
        // as after a time-out or abort, is an Error.
        if (status.isValid()) {
            result = Reply{status.toInt(), reply->readAll()};
        } else {
            TAMLO_DEBUG(QStringLiteral("OpenStreetMap request failed: %1").arg(reply->errorString()));
            result = Error{reply->errorString()};
        }
        const Completion completion = std::move(shared->completion);
        completion(std::move(result));
    });
}

} // namespace tamlo
