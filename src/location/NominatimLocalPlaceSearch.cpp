/*
 * Turns a text query and a map region into a bounded Nominatim search and its JSON reply into map
 * items. search builds the query items, with viewBox supplying the box. It hands them to the
 * shared client and passes either the client's transport error or resultFromReply's outcome to the
 * caller's completion. Coordinates in the reply go through parseCoordinateText from the reverse
 * geocoder's module.
 */
#include "location/NominatimLocalPlaceSearch.h"

#include "location/NominatimReverseGeocoder.h"
#include "location/OpenStreetMapClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tamlo {

namespace {

// A result's "class" member must equal one of these exactly, case included; a result without a
// class never matches.
const char *const kPointOfInterestClasses[] = {"amenity", "shop",  "tourism",    "leisure",
                                               "office",  "craft", "healthcare", "historic"};

bool hasPointOfInterestClass(const QJsonObject &result)
{
    const QString cls = result.value(QStringLiteral("class")).toString();
    return std::any_of(std::begin(kPointOfInterestClasses), std::end(kPointOfInterestClasses),
                       [&](const char *c) { return cls == QLatin1String(c); });
}

} // namespace

NominatimLocalPlaceSearch::NominatimLocalPlaceSearch(OpenStreetMapClient &client)
    : m_client(client)
{}

QString NominatimLocalPlaceSearch::viewBox(const LocationCoordinate &center, double spanMeters)
{
    // Converts metres to degrees through the arc length of one degree on a sphere of
    // kEarthRadiusMeters; a 1000 m span puts 500 m worth of latitude on each side of the centre.
    constexpr double metersPerDegree = kEarthRadiusMeters * std::numbers::pi / 180.0;
    const double halfLatitude = spanMeters / 2.0 / metersPerDegree;
    // Degrees of longitude shrink towards the poles; near them the box stays a sliver.
    const double cosine = std::max(std::cos(center.latitude * std::numbers::pi / 180.0), 1e-6);
    // At 60° latitude the cosine is 0.5, so the box reaches twice as many degrees east and west as
    // north and south, staying roughly square on the ground; the 1e-6 floor keeps the division
    // finite at the poles.
    const double halfLongitude = halfLatitude / cosine;
    return QStringList{OpenStreetMapClient::decimalText(center.longitude - halfLongitude),
                       OpenStreetMapClient::decimalText(center.latitude + halfLatitude),
                       OpenStreetMapClient::decimalText(center.longitude + halfLongitude),
                       OpenStreetMapClient::decimalText(center.latitude - halfLatitude)}
        .join(QLatin1Char(','));
}

void NominatimLocalPlaceSearch::search(const QString &query, const LocationCoordinate &center, double spanMeters,
                                       QObject *context, Completion completion)
{
    // limit caps the reply at kResultLimit entries before the point-of-interest filter runs, so
    // the caller can get fewer than that.
    const OpenStreetMapClient::QueryItems items{
        {QStringLiteral("q"), query},
        {QStringLiteral("format"), QStringLiteral("json")},
        {QStringLiteral("limit"), QString::number(kResultLimit)},
        {QStringLiteral("bounded"), QStringLiteral("1")},
        {QStringLiteral("viewbox"), viewBox(center, spanMeters)},
    };
    m_client.get(QStringLiteral("/search"), items, context,
                 [completion = std::move(completion)](OpenStreetMapClient::Result result) {
                     // A failure with no HTTP answer becomes a LocalSearchError with the client's
                     // description; any HTTP answer, whatever its status, goes to resultFromReply.
                     if (const auto *error = std::get_if<OpenStreetMapClient::Error>(&result)) {
                         completion(LocalSearchError{error->description});
                         return;
                     }
                     const auto &reply = std::get<OpenStreetMapClient::Reply>(result);
                     completion(resultFromReply(reply.status, reply.body));
                 });
}

LocalPlaceSearch::Result NominatimLocalPlaceSearch::resultFromReply(int status, const QByteArray &body)
{
    // A 429 or 503 answer, for instance, yields an error naming the status without the body being
    // read.
    if (status < 200 || status > 299)
        return LocalSearchError{QStringLiteral("The map search answered with status %1").arg(status)};
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // An empty or malformed body, or a JSON object instead of an array, is an error; an empty
    // array is an empty item list.
    if (!document.isArray())
        return LocalSearchError{QStringLiteral("The map search sent an unreadable reply")};
    QList<MapItem> items;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject result = value.toObject();
        // Non-object entries become empty objects and fail this test; kept items follow the
        // reply's order.
        if (!hasPointOfInterestClass(result))
            continue;
        MapItem item;
        const QJsonValue name = result.value(QStringLiteral("name"));
        // A missing, non-string or empty name leaves item.name at its default, which the placemark
        // then copies.
        if (name.isString() && !name.toString().isEmpty())
            item.name = name.toString();
        item.placemark.name = item.name;
        const QJsonValue lat = result.value(QStringLiteral("lat"));
        const QJsonValue lon = result.value(QStringLiteral("lon"));
        const std::optional<double> latitude = lat.isString() ? parseCoordinateText(lat.toString()) : std::nullopt;
        const std::optional<double> longitude = lon.isString() ? parseCoordinateText(lon.toString()) : std::nullopt;
        // If either coordinate is absent or unparsable the item is still kept, only without a
        // location.
        if (latitude && longitude)
            item.placemark.location = LocationCoordinate{*latitude, *longitude};
        items.append(item);
    }
    return items;
}

} // namespace tamlo
