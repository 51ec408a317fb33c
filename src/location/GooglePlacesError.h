#pragma once

#include <QString>

namespace tamlo {

// Why a nearby-place search failed. The first three are the service's own outcomes;
// a transport error (no connection, time-out) and an undecodable reply carry the
// underlying description.
struct GooglePlacesError
{
    enum class Code {
        httpError,       // a status outside 200 to 299
        invalidResponse, // the answer was not an HTTP response
        unknown,         // every attempt was answered with 429
        transport,
        decoding,
    };

    Code code = Code::unknown;
    int statusCode = 0; // httpError only
    QString detail;     // transport and decoding only

    static GooglePlacesError httpError(int statusCode) { return {Code::httpError, statusCode, {}}; }
    static GooglePlacesError invalidResponse() { return {Code::invalidResponse, 0, {}}; }
    static GooglePlacesError unknown() { return {Code::unknown, 0, {}}; }
    static GooglePlacesError transport(const QString &detail) { return {Code::transport, 0, detail}; }
    static GooglePlacesError decoding(const QString &detail) { return {Code::decoding, 0, detail}; }

    // "HTTP error 403 from Google Places API", "Invalid response from Google Places API",
    // "Unknown error from Google Places API", or the underlying description.
    QString description() const;

    friend bool operator==(const GooglePlacesError &, const GooglePlacesError &) = default;
};

} // namespace tamlo
