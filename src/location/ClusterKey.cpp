#include "location/ClusterKey.h"

#include <charconv>
#include <cmath>

namespace tamlo {

namespace {

// Fixed-point with six decimals, independent of the process locale (printf is not:
// QCoreApplication adopts the desktop's LC_NUMERIC).
QString fixedSix(double value)
{
    // Room for the largest double written in full, so the conversion cannot fail.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

double snapToGrid(double degrees)
{
    // std::round rounds halves away from zero and keeps the sign of a zero result.
    return std::round(degrees / kClusterGridDegrees) * kClusterGridDegrees;
}

} // namespace

QString clusterKey(double latitude, double longitude)
{
    return fixedSix(snapToGrid(latitude)) + QLatin1Char(',') + fixedSix(snapToGrid(longitude));
}

} // namespace tamlo
