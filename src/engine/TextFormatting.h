#pragma once

#include "engine/FocusLevel.h"
#include "platform/Color.h"

#include <QDateTime>
#include <QLocale>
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

// A clock time of day in the current locale's short time style and the local time
// zone, to the minute: "9:05 AM", "09:05" (a locale whose short format has seconds,
// like C's, loses them, as a short time style has none).
QString formatTimeOfDay(const QDateTime &moment);
// The same in the locale given.
QString formatTimeOfDay(const QDateTime &moment, const QLocale &locale);

// Both clock times as formatTimeOfDay writes them, joined by " - ": "9:05 AM - 10:30 AM".
QString formatTimeRange(const QDateTime &start, const QDateTime &end);

// A clock time of day in the fixed pattern "h:mm a" and the local time zone: the hour
// without a leading zero, two-digit minutes and the locale's day-period marker,
// "9:05 AM" in every locale. Views whose times read alike everywhere use it.
QString formatFixedTimeOfDay(const QDateTime &moment);

// Figures as C's printf writes them, so every view rounds alike: the binary value
// decides, and an exact half goes to the even neighbour (62.5 reads 62, 33.5 reads
// 34). format takes one double; a value that is not finite prints as 0.
QString formatFigure(const char *format, double value);
// A whole percentage: "62%".
QString formatPercent(double percent);
// A whole percentage with its sign always shown: "+12%", "-40%", "+0%".
QString formatSignedPercent(double percent);
// A count and its noun, singular for exactly one: "1 session", "3 sessions".
QString countText(qint64 count, const QString &singular, const QString &plural);

// The colours of a level's gradient, from the leading to the trailing edge.
LinearGradient focusLevelGradient(FocusLevel level);

} // namespace tamlo
