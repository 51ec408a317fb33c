/*
 * Turns each error code into the text shown for it: transport errors pass their detail through
 * unchanged, decoding errors wrap it, and an HTTP error names its status, e.g. 403.
 */
#include "location/GooglePlacesError.h"

namespace tamlo {

QString GooglePlacesError::description() const
{
    switch (code) {
    case Code::httpError:
        return QStringLiteral("HTTP error %1 from Google Places API").arg(statusCode);
    case Code::invalidResponse:
        return QStringLiteral("Invalid response from Google Places API");
    case Code::unknown:
        return QStringLiteral("Unknown error from Google Places API");
    case Code::transport:
        return detail;
    case Code::decoding:
        return QStringLiteral("The reply of Google Places API could not be read: %1").arg(detail);
    }
    return QStringLiteral("Unknown error from Google Places API");
}

} // namespace tamlo
