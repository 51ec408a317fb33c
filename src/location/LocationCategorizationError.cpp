/*
 * Gives the place pipeline's start error its text: each code reads as missing location permission,
 * and that one string is both the exception message and description().
 */
#include "location/LocationCategorizationError.h"

namespace tamlo {

namespace {
QString describe(LocationCategorizationError::Code)
{
    return QStringLiteral("Location permission not granted");
}
} // namespace

LocationCategorizationError::LocationCategorizationError(Code code)
    : std::runtime_error(describe(code).toStdString())
    , m_code(code)
{}

QString LocationCategorizationError::description() const
{
    return describe(m_code);
}

} // namespace tamlo
