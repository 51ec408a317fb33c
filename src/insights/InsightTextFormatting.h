#pragma once

#include <QString>
#include <QtGlobal>

namespace tamlo {

// Minute figures in insight texts, rewritten for display. Pure; any thread.

// "1 minute", "45 minutes", "2 hours", "1 hour 30 minutes".
QString formatMinutesAsWords(qint64 minutes);

// "45m", "2h", "1h 30m".
QString formatMinutesCompact(qint64 minutes);

// Rewrites every "<n> minute(s)" (any letter case, optional space) and then every
// "<n>m" ending a word, for n of 60 or more, as words and as the compact form.
// Figures below 60 and numbers that do not fit 64 bits stay exactly as written.
QString humanizeMinutesInText(const QString &text);

} // namespace tamlo
