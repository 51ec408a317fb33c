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
    double elapsedSeconds = 0;
    std::optional<double> timeToNextLevel; // none at the top level
    bool secondsShown = true;              // false: the session time in whole minutes
    // Yesterday's score; none while it loads or when there is none.
    std::optional<int> yesterdayScore;
    bool scoreLoading = false;
};

// "Focus level: Deep focus".
QString liveCardName(FocusLevel level);
// "Session 50 minutes 20 seconds. Next level in 24 minutes. Yesterday's score: none".
QString liveCardDescription(const LiveSessionFacts &facts);
// The tray item's tooltip: "Tamlo — Deep focus, 50 min"; "Tamlo" without a session.
QString trayToolTip(bool active, FocusLevel level, double elapsedSeconds);

// Sets a widget's accessible name and description only when they differ from what it
// has: each set sends an event to every screen reader, also when nothing changed.
void setAccessibleTexts(QWidget *widget, const QString &name, const QString &description);
void setAccessibleNameIfChanged(QWidget *widget, const QString &name);
void setAccessibleDescriptionIfChanged(QWidget *widget, const QString &description);

} // namespace tamlo
