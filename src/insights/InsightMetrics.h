#pragma once

#include "engine/FocusSession.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace tamlo {

// The terms the insight metrics and banners share.

// maxLevel deep2 or deep3; a session that only reached deep1 is not deep here.
bool isDeepSession(const FocusSession &session);

// activeDuration - timeToDeep1, 0 when that is negative or timeToDeep1 is absent.
double deepSeconds(const FocusSession &session);

// Seconds / 60 truncated toward zero (not finite: 0; huge values clamp).
qint64 wholeMinutes(double seconds);

// The weekday of the moment in the local zone, named in the current locale ("Monday").
QString weekdayName(const QDateTime &moment);

// The hour (0 to 23) of the moment in the local zone.
int localHour(const QDateTime &moment);

// "0" to "23", no leading zero.
QString hourKey(int hour);

// A session's score, 0 to 100: level (0/20/30/40), length (0/10/20/25/30),
// active share of the wall time (0/10/15/20) and speed to deep1 (0/5/10).
double sessionFocusScore(const FocusSession &session);

} // namespace tamlo
