#pragma once

#include "platform/LocalPlaceSearch.h"

#include <QByteArray>

namespace tamlo {

class OpenStreetMapClient;

// The map search over an OpenStreetMap service's "/search" (Nominatim), bounded to the
// box of the region. Only points of interest are kept: results of the classes amenity,
// shop, tourism, leisure, office, craft, healthcare and historic. A status outside 2xx
// or a reply that is not a JSON array is an error.
class NominatimLocalPlaceSearch final : public LocalPlaceSearch
{
public:
    static constexpr int kResultLimit = 20;

    explicit NominatimLocalPlaceSearch(OpenStreetMapClient &client);

    void search(const QString &query, const LocationCoordinate &center, double spanMeters, QObject *context,
                Completion completion) override;

    // "left,top,right,bottom" in degrees: the square of spanMeters around center.
    static QString viewBox(const LocationCoordinate &center, double spanMeters);
    static Result resultFromReply(int status, const QByteArray &body);

private:
    OpenStreetMapClient &m_client;
};

} // namespace tamlo
