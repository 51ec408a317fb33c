/*
 * Reverse-geocodes a coordinate through Nominatim's "/reverse" and maps the answer's address
 * details onto one Placemark, and provides the strict coordinate parser also used by the place
 * search. reverseGeocode sends the coordinate and keeps it in the callback. Transport failures
 * become GeocodingError; HTTP answers go to resultFromReply, which checks status and JSON shape
 * before placemarkFromReply fills each field from ordered key lists.
 */
#include "location/NominatimReverseGeocoder.h"

#include "location/OpenStreetMapClient.h"
#include "platform/Log.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>

namespace tamlo {

namespace {

// Address-detail keys, most specific first, for each part of the placemark.
const char *const kAreaKeys[] = {"amenity", "tourism", "leisure", "office", "shop", "craft", "historic", "building"};
// For each field the earlier key wins when several are present: an address with both road and
// footway yields the road's text.
const char *const kThoroughfareKeys[] = {"road", "pedestrian", "footway", "path", "cycleway"};
const char *const kSubLocalityKeys[] = {"suburb", "city_district", "borough", "quarter", "neighbourhood"};
const char *const kLocalityKeys[] = {"city", "town", "village", "hamlet", "municipality"};
const char *const kAdministrativeAreaKeys[] = {"state", "province", "region"};

// Blank values count as absent, so a house_number of only spaces is skipped; a kept value is
// returned as sent, untrimmed.
std::optional<QString> text(const QJsonObject &o, const QString &key)
{
    const QJsonValue value = o.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

template <std::size_t N> std::optional<QString> firstText(const QJsonObject &o, const char *const (&keys)[N])
{
    for (const char *key : keys) {
        if (auto value = text(o, QString::fromLatin1(key)))
            return value;
    }
    return std::nullopt;
}

} // namespace

// from_chars must consume the whole text and always reads the C locale format, so " 8.5", "+8.5"
// or "8.5x" give nothing; "inf" and "nan" parse but fail the finiteness test.
std::optional<double> parseCoordinateText(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // Empty text gives nothing, as does text whose Latin-1 conversion has a different length.
    if (bytes.isEmpty() || text.size() != bytes.size())
        return std::nullopt;
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto result = std::from_chars(bytes.constData(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

NominatimReverseGeocoder::NominatimReverseGeocoder(OpenStreetMapClient &client)
    : m_client(client)
{}

void NominatimReverseGeocoder::reverseGeocode(const LocationCoordinate &coordinate, QObject *context,
                                              Completion completion)
{
    // addressdetails=1 requests the address object that placemarkFromReply reads; zoom is fixed at
    // 18 for every request.
    const OpenStreetMapClient::QueryItems query{
        {QStringLiteral("format"), QStringLiteral("jsonv2")},
        {QStringLiteral("lat"), OpenStreetMapClient::decimalText(coordinate.latitude)},
        {QStringLiteral("lon"), OpenStreetMapClient::decimalText(coordinate.longitude)},
        {QStringLiteral("zoom"), QStringLiteral("18")},
        {QStringLiteral("addressdetails"), QStringLiteral("1")},
    };
    m_client.get(QStringLiteral("/reverse"), query, context,
                 [coordinate, completion = std::move(completion)](OpenStreetMapClient::Result result) {
                     if (const auto *error = std::get_if<OpenStreetMapClient::Error>(&result)) {
                         completion(GeocodingError{error->description});
                         return;
                     }
                     const auto &reply = std::get<OpenStreetMapClient::Reply>(result);
                     completion(resultFromReply(reply.status, reply.body, coordinate));
                 });
}

ReverseGeocoder::Result NominatimReverseGeocoder::resultFromReply(int status, const QByteArray &body,
                                                                  const LocationCoordinate &asked)
{
    if (status < 200 || status > 299)
        return GeocodingError{QStringLiteral("The geocoding service answered with status %1").arg(status)};
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return GeocodingError{QStringLiteral("The geocoding service sent an unreadable reply")};
    const QJsonObject object = document.object();
    // A well-formed object with an "error" member is a success with no placemarks, not a
    // GeocodingError.
    if (object.contains(QStringLiteral("error"))) {
        TAMLO_DEBUG(QStringLiteral("Reverse geocoding found nothing here"));
        return QList<Placemark>{};
    }
    return QList<Placemark>{placemarkFromReply(object, asked)};
}

Placemark NominatimReverseGeocoder::placemarkFromReply(const QJsonObject &reply, const LocationCoordinate &asked)
{
    // A missing or non-object address yields an empty object, leaving every address field unset.
    const QJsonObject address = reply.value(QStringLiteral("address")).toObject();
    Placemark placemark;

    placemark.subThoroughfare = text(address, QStringLiteral("house_number"));
    placemark.thoroughfare = firstText(address, kThoroughfareKeys);
    placemark.subLocality = firstText(address, kSubLocalityKeys);
    placemark.locality = firstText(address, kLocalityKeys);
    placemark.administrativeArea = firstText(address, kAdministrativeAreaKeys);
    placemark.postalCode = text(address, QStringLiteral("postcode"));

    // Only distinct values are kept, in kAreaKeys order: if amenity and building both read "Town
    // Hall", it appears once.
    QStringList areas;
    for (const char *key : kAreaKeys) {
        const std::optional<QString> area = text(address, QString::fromLatin1(key));
        if (area && !areas.contains(*area))
            areas.append(*area);
    }
    if (!areas.isEmpty())
        placemark.areasOfInterest = areas;

    // The feature's own name, else its street address, as a geocoder names a building.
    placemark.name = text(reply, QStringLiteral("name"));
    // With no name, house_number "12" and road "Main Street" give "12 Main Street"; without a
    // street the name stays unset even when a house number exists.
    if (!placemark.name && placemark.thoroughfare) {
        placemark.name = placemark.subThoroughfare
                             ? *placemark.subThoroughfare + QLatin1Char(' ') + *placemark.thoroughfare
                             : *placemark.thoroughfare;
    }

    const QJsonValue lat = reply.value(QStringLiteral("lat"));
    const QJsonValue lon = reply.value(QStringLiteral("lon"));
    const std::optional<double> latitude = lat.isString() ? parseCoordinateText(lat.toString()) : std::nullopt;
    const std::optional<double> longitude = lon.isString() ? parseCoordinateText(lon.toString()) : std::nullopt;
    // Both parts must parse, otherwise the asked coordinate is used whole, never a mix of one
    // parsed and one asked part.
    placemark.location = (latitude && longitude) ? LocationCoordinate{*latitude, *longitude} : asked;
    return placemark;
}

} // namespace tamlo
