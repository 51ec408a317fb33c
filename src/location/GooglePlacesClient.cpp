/*
 * Searches for places near a coordinate through the Places API's nearby search and reports them
 * nearest first, or reports an error. searchNearby first passes a sliding-window request budget;
 * attempt then posts the body with the key and field-mask headers. onReply sorts each outcome into
 * success, a throttled wait or a failed attempt, and failed attempts are retried with doubling
 * waits up to kAttempts before finish calls the completion. searchNearbyPOIs steps through
 * kSearchRadii until a place with a type other than sublocality turns up. Reply handlers are bound
 * to m_lifetime, and a search whose context object is destroyed never completes.
 */
#include "location/GooglePlacesClient.h"

#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/LocationCoordinate.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamlo {

namespace {

const QString kPath = QStringLiteral("/v1/places:searchNearby");
// The service returns only these fields; decodeReply reads each of them, treating rating and user
// rating count as optional.
const QByteArray kFieldMask =
    QByteArrayLiteral("places.id,places.displayName,places.types,places.location,places.rating,places.userRatingCount");

// The kinds of place the search asks for, in the order the service receives them.
const char *const kIncludedTypes[] = {
    "lodging",
    "restaurant",
    "cafe",
    "store",
    "gas_station",
    "bank",
    "pharmacy",
    "hospital",
    "school",
    "library",
    "gym",
    "park",
    "tourist_attraction",
    "shopping_mall",
    "movie_theater",
    "night_club",
    "spa",
    "hair_salon",
    "car_repair",
    "veterinary_care",
    "post_office",
    "museum",
    "art_gallery",
    "church",
    "mosque",
    "synagogue",
    "hindu_temple",
    "zoo",
    "aquarium",
    "stadium",
    "university",
    "doctor",
    "dentist",
    "lawyer",
    "accounting",
    "real_estate_agency",
    "insurance_agency",
    "local_government_office",
    "city_hall",
    "courthouse",
    "embassy",
    "fire_station",
    "police",
    "subway_station",
    "train_station",
    "bus_station",
    "airport",
    "transit_station",
};

// A place that is only an area of the city says nothing about where one works.
const QString kExcludedType = QStringLiteral("sublocality");

// A missing array, or a single non-string entry, fails the whole reply.
QStringList stringArray(const QJsonObject &o, const QString &key)
{
    QStringList list;
    for (const QJsonValue &v : json::requiredArray(o, key)) {
        if (!v.isString())
            throw json::DecodeError(QStringLiteral("\"%1\": not an array of strings").arg(key));
        list.append(v.toString());
    }
    return list;
}

} // namespace

// The state of one search, shared by the budget wait, the retries and the reply handler. attempt
// counts from zero. lastError keeps the latest failure other than a 429, and that is what a search
// reports when it runs out of attempts while throttled. hasContext separates a search given no
// context, which always completes, from one whose context has since been destroyed, because the
// QPointer is null in both cases.
struct GooglePlacesClient::Search
{
    double latitude = 0;
    double longitude = 0;
    int radius = 0;
    QByteArray body;
    int attempt = 0;
    std::optional<GooglePlacesError> lastError;
    QPointer<QObject> context;
    bool hasContext = false;
    Completion completion;
};

QUrl GooglePlacesClient::defaultBaseUrl()
{
    return QUrl(QStringLiteral("https://places.googleapis.com"));
}

GooglePlacesClient::GooglePlacesClient(QString apiKey, QNetworkAccessManager &network, const Clock &clock,
                                       Scheduler &scheduler, QUrl baseUrl)
    : m_apiKey(std::move(apiKey))
    , m_network(network)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_baseUrl(std::move(baseUrl))
    , m_lifetime(std::make_unique<QObject>())
{}

// Destroying m_lifetime destroys the context of every finished connection, so Qt drops those
// connections before the aborts below can emit finished. The completions of searches still under
// way are therefore never called. The QPointer check skips replies that are already deleted.
GooglePlacesClient::~GooglePlacesClient()
{
    // Disconnect first, so that aborting answers nobody.
    m_lifetime.reset();
    for (const QPointer<QNetworkReply> &reply : m_inFlight) {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
}

// An absent or empty key gives no client; otherwise the client uses the default base URL.
std::unique_ptr<GooglePlacesClient> GooglePlacesClient::makeIfConfigured(const std::optional<QString> &apiKey,
                                                                         QNetworkAccessManager &network,
                                                                         const Clock &clock, Scheduler &scheduler)
{
    if (!apiKey || apiKey->isEmpty())
        return nullptr;
    return std::make_unique<GooglePlacesClient>(*apiKey, network, clock, scheduler);
}

QByteArray GooglePlacesClient::requestBody(double latitude, double longitude, int radiusMeters)
{
    QJsonArray types;
    for (const char *type : kIncludedTypes)
        types.append(QString::fromLatin1(type));
    const QJsonObject center{{QStringLiteral("latitude"), latitude}, {QStringLiteral("longitude"), longitude}};
    const QJsonObject circle{{QStringLiteral("center"), center}, {QStringLiteral("radius"), double(radiusMeters)}};
    // Asks for at most 20 places inside the circle, ranked by distance; the radius is sent as a
    // JSON number.
    const QJsonObject body{
        {QStringLiteral("includedTypes"), types},
        {QStringLiteral("maxResultCount"), 20},
        {QStringLiteral("rankPreference"), QStringLiteral("DISTANCE")},
        {QStringLiteral("locationRestriction"), QJsonObject{{QStringLiteral("circle"), circle}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QList<PlaceResult> GooglePlacesClient::decodeReply(const QByteArray &body, double latitude, double longitude)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw json::DecodeError(parseError.errorString());
    if (!document.isObject())
        throw json::DecodeError(QStringLiteral("the reply is not an object"));

    // The service leaves empty lists out: no "places" means nothing was found.
    const std::optional<QJsonArray> places = json::optionalArray(document.object(), QStringLiteral("places"));
    QList<PlaceResult> results;
    if (!places)
        return results;

    const LocationCoordinate searched{latitude, longitude};
    // A malformed place, or a missing required field in any place, throws and fails the whole
    // reply instead of skipping that place.
    for (const QJsonValue &value : *places) {
        if (!value.isObject())
            throw json::DecodeError(QStringLiteral("\"places\": not an array of objects"));
        const QJsonObject place = value.toObject();
        const QJsonObject location = json::requiredObject(place, QStringLiteral("location"));
        PlaceResult result;
        result.placeId = json::requiredString(place, QStringLiteral("id"));
        result.name =
            json::requiredString(json::requiredObject(place, QStringLiteral("displayName")), QStringLiteral("text"));
        result.types = stringArray(place, QStringLiteral("types"));
        result.latitude = json::requiredDouble(location, QStringLiteral("latitude"));
        result.longitude = json::requiredDouble(location, QStringLiteral("longitude"));
        result.rating = json::optionalDouble(place, QStringLiteral("rating"));
        result.userRatingsTotal = json::optionalInteger(place, QStringLiteral("userRatingCount"));
        // The distance is computed here from the searched point, not taken from the reply.
        result.distanceMeters = distanceMeters(searched, {result.latitude, result.longitude});
        results.append(result);
    }
    // The sort is stable, so places at equal distances keep the service's order; a place without a
    // distance would sort last.
    std::stable_sort(results.begin(), results.end(), [](const PlaceResult &a, const PlaceResult &b) {
        constexpr double missing = std::numeric_limits<double>::infinity();
        return a.distanceMeters.value_or(missing) < b.distanceMeters.value_or(missing);
    });
    return results;
}

// Drops timestamps that are at least kBudgetWindowSeconds old. When the budget is still full, it
// waits until the oldest timestamp leaves the window: were the window 60 s and the oldest request
// 45 s old, the delay would be 15 s. Only the first attempt at each radius comes through here;
// retries from onReply and failedAttempt go straight to attempt and are neither delayed nor
// recorded.
void GooglePlacesClient::waitForRateLimit(std::function<void()> proceed)
{
    const QDateTime now = m_clock.now();
    while (!m_requestTimestamps.empty() && !(secondsBetween(m_requestTimestamps.front(), now) < kBudgetWindowSeconds)) {
        m_requestTimestamps.pop_front();
    }
    double delay = 0;
    if (m_requestTimestamps.size() >= std::size_t(kBudgetRequests))
        delay = std::max(0.0, kBudgetWindowSeconds - secondsBetween(m_requestTimestamps.front(), now));

    if (delay <= 0) {
        // The request is recorded when it is let through, not when it was asked for.
        recordRequest();
        proceed();
        return;
    }
    TAMLO_DEBUG(QStringLiteral("Place search waits %1 s for the request budget").arg(delay, 0, 'f', 1));
    // The budget is not checked again after the wait.
    m_scheduler.singleShot(seconds(delay), m_lifetime.get(), [this, proceed = std::move(proceed)] {
        recordRequest();
        proceed();
    });
}

void GooglePlacesClient::recordRequest()
{
    m_requestTimestamps.push_back(m_clock.now());
}

void GooglePlacesClient::searchNearby(double latitude, double longitude, int radiusMeters, QObject *context,
                                      Completion completion)
{
    auto search = std::make_shared<Search>();
    search->latitude = latitude;
    search->longitude = longitude;
    search->radius = radiusMeters;
    search->context = context;
    search->hasContext = context != nullptr;
    search->completion = std::move(completion);
    // The body is built only once the budget lets the search through, and its retries reuse it.
    waitForRateLimit([this, search] {
        search->body = requestBody(search->latitude, search->longitude, search->radius);
        attempt(search);
    });
}

void GooglePlacesClient::attempt(const std::shared_ptr<Search> &search)
{
    QUrl url = m_baseUrl;
    // Any path in the base URL is replaced by the search path.
    url.setPath(kPath);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMilliseconds);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("X-Goog-Api-Key"), m_apiKey.toUtf8());
    request.setRawHeader(QByteArrayLiteral("X-Goog-FieldMask"), kFieldMask);

    TAMLO_DEBUG(QStringLiteral("Place search at radius %1 m, attempt %2").arg(search->radius).arg(search->attempt + 1));
    QNetworkReply *reply = m_network.post(request, search->body);
    // Deleted replies leave null pointers behind; pruning them before each post keeps the list to
    // replies that may still be alive.
    std::erase_if(m_inFlight, [](const QPointer<QNetworkReply> &r) { return r.isNull(); });
    m_inFlight.emplace_back(reply);
    QObject::connect(reply, &QNetworkReply::finished, m_lifetime.get(), [this, search, reply] {
        // deleteLater takes effect only back in the event loop, so onReply can still read the
        // reply.
        reply->deleteLater();
        onReply(search, reply);
    });
}

void GooglePlacesClient::onReply(const std::shared_ptr<Search> &search, QNetworkReply *reply)
{
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no HTTP reply arrived. A reported network error becomes a transport
    // failure, and anything else becomes an invalid response.
    if (!statusAttribute.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            failedAttempt(search, GooglePlacesError::transport(reply->errorString()));
        else
            failedAttempt(search, GooglePlacesError::invalidResponse());
        return;
    }

    const int status = statusAttribute.toInt();
    // A 2xx reply whose body does not decode counts as a failed attempt and is retried.
    if (status >= 200 && status <= 299) {
        try {
            QList<PlaceResult> places = decodeReply(reply->readAll(), search->latitude, search->longitude);
            TAMLO_DEBUG(QStringLiteral("Place search found %1 places").arg(places.size()));
            finish(search, std::move(places));
        } catch (const json::DecodeError &error) {
            failedAttempt(search, GooglePlacesError::decoding(error.message()));
        }
        return;
    }

    if (status == 429) {
        // Throttled: waited out, but not counted as a failure of its own.
        const int wait = 1 << search->attempt;
        TAMLO_DEBUG(QStringLiteral("Place search throttled (429); waiting %1 s").arg(wait));
        m_scheduler.singleShot(seconds(wait), m_lifetime.get(), [this, search] {
            if (search->attempt + 1 >= kAttempts) {
                finish(search, search->lastError.value_or(GooglePlacesError::unknown()));
                return;
            }
            ++search->attempt;
            attempt(search);
        });
        return;
    }

    if (status == 403) {
        TAMLO_DEBUG(QStringLiteral("Place search refused (403). Check that the key is valid, that the Places API "
                                   "(New) is enabled for its project, that billing is set up and that the key's "
                                   "restrictions allow this program."));
    }
    // Every other status, redirects included, is a failed attempt.
    failedAttempt(search, GooglePlacesError::httpError(status));
}

void GooglePlacesClient::failedAttempt(const std::shared_ptr<Search> &search, GooglePlacesError error)
{
    TAMLO_DEBUG(QStringLiteral("Place search attempt %1 failed: %2").arg(search->attempt + 1).arg(error.description()));
    search->lastError = error;
    // For the same attempt, retries here wait twice as long as on the 429 path: 2 s after attempt
    // 0 and 4 s after attempt 1. When no attempts remain, the last attempt's error is reported as
    // it is.
    if (search->attempt + 1 >= kAttempts) {
        finish(search, std::move(error));
        return;
    }
    const int wait = 1 << (search->attempt + 1);
    m_scheduler.singleShot(seconds(wait), m_lifetime.get(), [this, search] {
        ++search->attempt;
        attempt(search);
    });
}

void GooglePlacesClient::finish(const std::shared_ptr<Search> &search, Result result)
{
    // A search whose given context has since been destroyed ends silently; a search given no
    // context always completes.
    if (search->hasContext && !search->context)
        return;
    // Moved out, so the search no longer holds the completion or anything it captures.
    const Completion completion = std::move(search->completion);
    completion(std::move(result));
}

void GooglePlacesClient::searchNearbyPOIs(double latitude, double longitude, QObject *context, Completion completion)
{
    // The completion is shared so each radius step can hand it on; the search starts at the first
    // radius, so kSearchRadii needs at least one entry.
    searchRadius(latitude, longitude, 0, context, std::make_shared<Completion>(std::move(completion)));
}

// Searches at one radius and widens the search when nothing usable is found. An error at any
// radius ends the whole search with that error. The guard is checked only before widening, because
// finish already skips the completion when the context has been destroyed.
void GooglePlacesClient::searchRadius(double latitude, double longitude, std::size_t radiusIndex, QObject *context,
                                      std::shared_ptr<Completion> completion)
{
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    searchNearby(
        latitude, longitude, kSearchRadii[radiusIndex], context,
        [this, latitude, longitude, radiusIndex, guard, hasContext, completion = std::move(completion)](Result result) {
            if (auto *error = std::get_if<GooglePlacesError>(&result)) {
                (*completion)(*error);
                return;
            }
            QList<PlaceResult> kept;
            for (PlaceResult &place : std::get<QList<PlaceResult>>(result)) {
                // A place is kept when it has some type other than sublocality; a place with no
                // types at all is also dropped, since any_of over an empty list is false.
                const bool hasOtherType = std::any_of(place.types.cbegin(), place.types.cend(),
                                                      [](const QString &t) { return t != kExcludedType; });
                if (hasOtherType)
                    kept.append(std::move(place));
            }
            // At the last radius, the result is reported as a list even when it is empty, not as
            // an error.
            if (!kept.isEmpty() || radiusIndex + 1 >= kSearchRadii.size()) {
                (*completion)(std::move(kept));
                return;
            }
            if (hasContext && !guard)
                return;
            searchRadius(latitude, longitude, radiusIndex + 1, guard.data(), completion);
        });
}

} // namespace tamlo
