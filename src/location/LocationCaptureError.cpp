/*
 * Gives the location-capture exception its message: the constructor passes the code's description
 * to std::runtime_error, using the static overload because m_code is not yet set at that point.
 */
#include "location/LocationCaptureError.h"

namespace tamlo {

LocationCaptureError::LocationCaptureError(Code code)
    : std::runtime_error(description(code).toStdString())
    , m_code(code)
{}

QString LocationCaptureError::description() const
{
    return description(m_code);
}

QString LocationCaptureError::description(Code code)
{
    switch (code) {
    case Code::notAuthorized:
        return QStringLiteral("Location permission not granted");
    }
    return QStringLiteral("Location permission not granted");
}

} // namespace tamlo
