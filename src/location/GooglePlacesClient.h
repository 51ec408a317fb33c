#pragma once

#include "location/GooglePlacesClientInterface.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace tamlo {

class Clock;
class Scheduler;

// Client of the place-search service's nearby search (POST /v1/places:searchNearby).
//
// It keeps within a budget of 30 searches per 60 s (a search waits until the oldest
// of the last 30 is a minute old), gives each search three attempts (a 429 is waited
// out for 1, 2, 4 s; another failure waits 2, then 4 s before the next attempt), and
// returns the places sorted by distance from the searched point. The budget starts
// full at every launch. Waits go through the Scheduler, times through the Clock.
// Main thread only; replies and waits arrive on it. The key is never logged.
class GooglePlacesClient final : public GooglePlacesClientInterface
{
public:
    static constexpr int kBudgetRequests = 30;
    static constexpr double kBudgetWindowSeconds = 60;
    static constexpr int kAttempts = 3;
    static constexpr int kTimeoutMilliseconds = 60'000;
    static constexpr std::array<int, 3> kSearchRadii{100, 250, 500};

    // The public service.
    static QUrl defaultBaseUrl();

    GooglePlacesClient(QString apiKey, QNetworkAccessManager &network, const Clock &clock, Scheduler &scheduler,
                       QUrl baseUrl = defaultBaseUrl());
    ~GooglePlacesClient() override;

    // The client start-up makes from the key lookup (GooglePlacesConfig::apiKey()): one for
    // a present, non-empty key; none otherwise, and the pipeline uses the geocoder alone.
    static std::unique_ptr<GooglePlacesClient> makeIfConfigured(const std::optional<QString> &apiKey,
                                                                QNetworkAccessManager &network, const Clock &clock,
                                                                Scheduler &scheduler);

    // One search at one radius: the budget, then up to three attempts.
    void searchNearby(double latitude, double longitude, int radiusMeters, QObject *context, Completion completion);
    void searchNearbyPOIs(double latitude, double longitude, QObject *context, Completion completion) override;

    // The request body of one search (compact JSON).
    static QByteArray requestBody(double latitude, double longitude, int radiusMeters);
    // The places of a 2xx reply body, sorted by distance from the searched point
    // (stable). A reply without "places" is the service's "nothing found". Throws
    // json::DecodeError when the body or one of its places does not decode.
    static QList<PlaceResult> decodeReply(const QByteArray &body, double latitude, double longitude);

    // The moments at which recent searches passed the budget, oldest first.
    const std::deque<QDateTime> &requestTimestamps() const { return m_requestTimestamps; }

private:
    struct Search;

    void waitForRateLimit(std::function<void()> proceed);
    void recordRequest();
    void attempt(const std::shared_ptr<Search> &search);
    void onReply(const std::shared_ptr<Search> &search, QNetworkReply *reply);
    void failedAttempt(const std::shared_ptr<Search> &search, GooglePlacesError error);
    void finish(const std::shared_ptr<Search> &search, Result result);
    void searchRadius(double latitude, double longitude, std::size_t radiusIndex, QObject *context,
                      std::shared_ptr<Completion> completion);

    QString m_apiKey;
    QNetworkAccessManager &m_network;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    QUrl m_baseUrl;
    std::deque<QDateTime> m_requestTimestamps;
    // Bounds waits and replies to the client's life.
    std::unique_ptr<QObject> m_lifetime;
    std::vector<QPointer<QNetworkReply>> m_inFlight;
};

} // namespace tamlo
