#pragma once

#include <QString>

namespace tamlo {

// The grid step of cluster keys in degrees (about 25 m of latitude).
inline constexpr double kClusterGridDegrees = 0.000225;

// The text that names a place: the coordinate snapped to the cluster grid (halves
// away from zero) and written "%.6f,%.6f" with a point as decimal separator whatever
// the locale. A value that snaps to zero from below keeps its sign ("-0.000000"), so
// keys written by earlier versions still match.
QString clusterKey(double latitude, double longitude);

} // namespace tamlo
