#pragma once

#include "platform/ReverseGeocoder.h"

#include <QJsonObject>

#include <optional>

namespace tamlo {

class OpenStreetMapClient;

// The reverse geocoder over an OpenStreetMap service's "/reverse" (Nominatim). Its
// answer's address details become one placemark: the place's name (or its street
// address), the named features around it as areas of interest, street, house number,
// district, town, state and postal code. A reply that names nothing there ("error"
// member) is an empty list; no answer, a status outside 2xx or a reply that is not a
// JSON object is an error.
class NominatimReverseGeocoder final : public ReverseGeocoder
{
public:
    explicit NominatimReverseGeocoder(OpenStreetMapClient &client);

    void reverseGeocode(const LocationCoordinate &coordinate, QObject *context, Completion completion) override;

    // The placemark of one reply object; the placemark's location is the reply's point,
    // or the asked coordinate when the reply has none.
    static Placemark placemarkFromReply(const QJsonObject &reply, const LocationCoordinate &asked);

    // A whole reply.
    static Result resultFromReply(int status, const QByteArray &body, const LocationCoordinate &asked);

private:
    OpenStreetMapClient &m_client;
};

// A decimal number text as the OpenStreetMap service writes coordinates: the whole text
// in the C locale, no blanks, finite. Nothing otherwise.
std::optional<double> parseCoordinateText(const QString &text);

} // namespace tamlo
