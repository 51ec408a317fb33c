#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "engine/SessionFigures.h"
#include "tracking/AppCategory.h"
#include "tracking/TrackedApp.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace tamlo {

// The rules of the session cards as plain functions: the card of a finished session
// with its badges, the card of the running session, and today's sessions card that
// lists both. The widgets only lay out and paint what these say.

// --- The finished session's card ----------------------------------------------------

enum class SessionBadgeType { peakPerformance, quickStart, fragmented, focused };

QString badgeLabel(SessionBadgeType type);  // "Peak Performance", "Quick Start", ...
QString badgeSymbol(SessionBadgeType type); // "star.fill", "bolt.fill", ...
QColor badgeColor(SessionBadgeType type);   // pink, yellow, orange, green

// Up to three, left to right: peak performance at deep 3; quick start when deep 1
// came in under 300 seconds; fragmented, else focused at deep 2 or 3.
std::vector<SessionBadgeType> badgeRow(const FocusSession &session);

// Active time over wall time, clamped to 0 to 1; 0 when the end is not after the start.
double efficiencyRatio(const FocusSession &session);
// Green from 0.8, yellow from 0.6, orange below.
QColor efficiencyColor(double ratio);

// Active time after deep 1, only when deep 1 was reached and the session went on after it.
std::optional<double> sessionDeepWorkSeconds(const FocusSession &session);

// The card's outline by the session's quality label.
QColor qualityBorderColor(const QString &qualityLabel);

// The final place name, else the recorded location.
std::optional<QString> placeText(const FocusSession &session);

// The header's category: the session's dominant category, else its primary category.
std::optional<AppCategory> displayCategory(const FocusSession &session);

// Everything a finished session's card shows, open or closed.
struct SessionCardPresentation
{
    QString timeRange;                   // line 1: the clock times
    QString duration;                    // line 1: the wall-clock length, end minus start
    double wallSeconds = 0;              // that length
    std::optional<AppCategory> category; // displayCategory
    QString levelName;
    QColor levelColor;
    std::optional<QString> topApp; // the category's application with the most time
    std::optional<QString> place;  // line 3
    QStringList appUsage;          // "Name: 62%", the session's topApps; empty: no block
    std::optional<QString> deepWork;
    QString efficiency;
    QColor efficiencyColor;
    std::vector<SessionBadgeType> badges;
    QColor border;

    // What a screen reader hears for the closed card's lines.
    QString summaryText() const;
    // What screen readers hear of the card: the times and the length in words
    // ("9:00 AM – 9:50 AM, 50 minutes").
    QString spokenName() const;
};
SessionCardPresentation sessionCardPresentation(const FocusSession &session);

// --- The running session's card -----------------------------------------------------

// What the card says about what comes next: the time to the next level while there
// is one, else the peak message at deep 3, else nothing.
enum class SessionOutlook { none, nextLevel, peakState };
SessionOutlook sessionOutlook(std::optional<double> timeToNextLevel, FocusLevel level);

// Row 2's first half: the category and the application in front ("Coding in
// Editor"); nothing while the tracker has none, "Unknown" for a nameless one.
struct CurrentActivity
{
    QString category;
    QString app;
};
std::optional<CurrentActivity> currentActivity(const std::optional<TrackedApp> &app);

// --- Today's sessions card ----------------------------------------------------------

// The card lists this many of today's sessions at most; "View All" leads to the rest.
inline constexpr qsizetype kTodaysSessionCardLimit = 5;

// "Completed Sessions (6)": the full count, also when fewer are listed.
QString completedSessionsTitle(qsizetype count);
// "View All 6 Sessions", only when more sessions than the card lists.
std::optional<QString> viewAllText(qsizetype count);

// What the open card's body holds.
struct TodaysSessionsBody
{
    bool currentSession = false;    // the running session's section
    bool completedSessions = false; // the list of today's sessions
    bool emptyText = false;         // "No sessions yet today"

    friend bool operator==(const TodaysSessionsBody &, const TodaysSessionsBody &) = default;
};
TodaysSessionsBody todaysSessionsBody(bool isSessionActive, qsizetype todaysCount);

} // namespace tamlo
