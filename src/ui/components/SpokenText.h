#pragma once

#include "engine/FocusLevel.h"

#include <QString>

#include <optional>

class QWidget;

namespace tamlo {

// Texts for screen readers: what the views show as "50m", "22:50" or "11a", said in
// words ("50 minutes", "22 minutes 50 seconds", "11 a.m.").

// Hours, minutes and seconds, leaving out the parts that are zero:
// "1 hour 5 minutes", "50 minutes 20 seconds", "0 seconds".
QString spokenDuration(double seconds);
// Whole minutes (hours and minutes from an hour on): "50 minutes", "1 hour",
// "less than a minute".
QString spokenMinutes(double seconds);
// What "8m" and "1h 5m" (formatDuration: whole minutes, truncated) say: "8 minutes",
// "1 hour 5 minutes", "1 hour", "0 minutes".
QString spokenHoursAndMinutes(double seconds);
// What an age drawn as "now", "5m", "2h" or "3d" (and "… ago") says: "now", "5
// minutes ago", "2 hours ago", "3 days ago".
QString spokenAge(double seconds);
// What an activity drawn as "Coding in Xcode · 10m" says: "Coding in Xcode, 10
// minutes".
QString spokenActivity(const QString &category, const std::optional<QString> &app, double elapsedSeconds);
// A figure as a view draws it, in words: "8m" says "8 minutes", "1h 5m" "1 hour 5
// minutes", "7d" "7 days"; any other text as it is.
QString spokenFigure(const QString &drawn);
// A count of days: "1 day", "7 days".
QString spokenDays(qint64 days);
// An hour of the day, 0 to 23: "12 a.m.", "11 a.m.", "12 p.m.", "1 p.m.".
QString spokenHour(int hour);

// A text without its pictographs ("🔒 How We Use Your Data" says "How We Use Your
// Data"): a screen reader would read each one by its name.
QString withoutEmoji(const QString &text);

// The live session as the focus card says it.
struct LiveSessionFacts
{
    bool active = false;
    FocusLevel level = FocusLevel::idle;
    double sessionSeconds = 0;             // the time on the card's clock
    std::optional<double> timeToNextLevel; // none at the top level
    bool secondsShown = true;              // false: both times in whole minutes
    // Yesterday's score; none while it loads or when there is none.
    std::optional<int> yesterdayScore;
    bool scoreLoading = false;
    // Not active but paused, to go on when the person is back: the figures above are
    // where it stopped.
    bool paused = false;
};

// "Focus level: Deep focus".
QString liveCardName(FocusLevel level);
// "Session 50 minutes 20 seconds. Next level in 24 minutes 40 seconds. Yesterday's
// score: none": the figures the card draws, in words; "Session paused at 50 minutes
// 20 seconds. …" while it is paused.
QString liveCardDescription(const LiveSessionFacts &facts);

// Sets a widget's accessible name and description only when they differ from what it
// has: each set sends an event to every screen reader, also when nothing changed.
void setAccessibleTexts(QWidget *widget, const QString &name, const QString &description);
void setAccessibleNameIfChanged(QWidget *widget, const QString &name);
void setAccessibleDescriptionIfChanged(QWidget *widget, const QString &description);

} // namespace tamlo
