#pragma once

#include "engine/FocusLevel.h"
#include "platform/Color.h"

#include <QDateTime>
#include <QString>

namespace tamlo {

// Texts and colours the views share. The seconds functions truncate toward zero
// first; a value that is not finite counts as 0 and huge values clamp.

// "59m", "1h 2m": hours and minutes, never rounded up.
QString formatDuration(double seconds);

// A running clock, "1:05" or "1:02:05"; negative values show "0:00".
QString formatClockTime(double seconds);

// "1m 5s", "1h 2m 5s"; negative values keep their sign in every part.
QString formatElapsedTime(double seconds);

// Both clock times in the short time format of the current locale and the local
// time zone, joined by " - ".
QString formatTimeRange(const QDateTime &start, const QDateTime &end);

// The colours of a level's gradient, from the leading to the trailing edge.
LinearGradient focusLevelGradient(FocusLevel level);

} // namespace tamlo
