#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace tamlo {

class Clock;
class Scheduler;
class UserDefaults;

// Client of an OpenStreetMap search service with the Nominatim interface ("/search",
// "/reverse"). Every request is a GET identified by the User-Agent "Tamlo/1.0"; requests
// leave at most one a second (the service's usage policy), in the order they were made.
// Every query value is percent-encoded as one value, so no text from outside can add
// parameters. Main thread only.
class OpenStreetMapClient final
{
public:
    // An answer of the service, whatever its status.
    struct Reply
    {
        int status = 0;
        QByteArray body;
    };
    // No answer: no connection, time-out, a refused or aborted exchange.
    struct Error
    {
        QString description;
    };
    using Result = std::variant<Reply, Error>;
    using Completion = std::function<void(Result result)>;
    using QueryItems = QList<std::pair<QString, QString>>;

    static constexpr const char *kUserAgent = "Tamlo/1.0";
    static constexpr double kMinimumSpacingSeconds = 1;
    static constexpr int kTimeoutMilliseconds = 60'000;
    // The user default that names another service ("https://host[:port][/path]").
    static constexpr const char *kServiceUrlKey = "OpenStreetMapServiceURL";

    // The public service, https://nominatim.openstreetmap.org.
    static QUrl defaultBaseUrl();
    // The service named by the user default kServiceUrlKey when it is an http or https
    // address with a host, otherwise the public one.
    static QUrl configuredBaseUrl(const UserDefaults &defaults);

    OpenStreetMapClient(QNetworkAccessManager &network, const Clock &clock, Scheduler &scheduler,
                        QUrl baseUrl = defaultBaseUrl());
    ~OpenStreetMapClient();

    QUrl baseUrl() const { return m_baseUrl; }

    // Queues a GET of path with the query items in their order. The completion runs
    // once on the main thread, unless context is destroyed first (then the request is
    // not sent, or its answer is dropped).
    void get(const QString &path, const QueryItems &query, QObject *context, Completion completion);

    // The address of a request: path under the base address, each value fully
    // percent-encoded.
    static QUrl requestUrl(const QUrl &baseUrl, const QString &path, const QueryItems &query);

    // A number in the shortest fixed-point form that reads back as the same double,
    // with a point whatever the locale ("8.5417", "-0.0005").
    static QString decimalText(double value);

private:
    struct Pending
    {
        QUrl url;
        QPointer<QObject> context;
        bool hasContext = false;
        Completion completion;
    };

    void drain();
    void send(Pending pending);

    QNetworkAccessManager &m_network;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    QUrl m_baseUrl;
    std::deque<Pending> m_queue;
    std::optional<QDateTime> m_lastSent;
    bool m_drainScheduled = false;
    std::unique_ptr<QObject> m_lifetime;
    std::vector<QPointer<QNetworkReply>> m_inFlight;
};

} // namespace tamlo
