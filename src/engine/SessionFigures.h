#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tamlo {

class FocusEngineInterface;

// What views show of the running session, and a saved session's focus time.
//
// A saved session is read from its record as each view's rules say: its figures
// are the record's own fields (activeDuration, primaryCategory, primaryApp) and
// the record's derived values (FocusSession::dominantCategory, topApp, topApps);
// each view takes the ones its rules name, so they need not agree with each other.
// Where a usage key's name says other, every view sorts it into the category the
// record knows its application had in front (FocusSession::categoryInFront).

// What a session is being worked in: its category and application.
struct SessionSubject
{
    std::optional<AppCategory> category;
    std::optional<QString> application;

    friend bool operator==(const SessionSubject &, const SessionSubject &) = default;
};

// The focus time of a saved session: its active duration, 0 when damaged.
double sessionFocusSeconds(const FocusSession &session);

// --- The running session --------------------------------------------------------------
//
// The running session reads as the engine publishes it: its clock is its elapsed
// seconds (unweighted, pauses left out), its countdown the engine's time to the next
// mark of its active minutes, its level bar a quarter per level, and its categories
// their own seconds with their share of the elapsed seconds. Its active seconds,
// which set the level and the countdown and become the saved duration, fall behind
// the clock while half-weight categories are in front.

// A category's part of the running session.
struct RunningCategory
{
    AppCategory category = AppCategory::other;
    double seconds = 0; // its seconds in the session's activity breakdown
    double share = 0;   // percent of the session's elapsed seconds

    friend bool operator==(const RunningCategory &, const RunningCategory &) = default;
};

// Every category of the breakdown with its share of the elapsed seconds, largest
// share first (equal shares in category order); none while nothing elapsed.
QList<RunningCategory> runningCategories(const QMap<AppCategory, double> &breakdown, double elapsedSeconds);

// The running (or paused) session as the views show it.
struct RunningSessionFigures
{
    bool exists = false;       // a session runs or is paused
    double elapsedSeconds = 0; // the session's clock
    FocusLevel level = FocusLevel::idle;
    double levelFill = 0; // the level bar's filled share (levelBarFill)
    // The engine's countdown to the next mark (25, 50 and 90 active minutes).
    std::optional<double> secondsToNextLevel;
    // What the session's time is counted for (the last application or site other
    // than the program itself while the program is in front).
    SessionSubject subject;
    bool inTamlo = false; // the program itself is in front
    std::optional<QString> place;
    QList<RunningCategory> categories; // runningCategories of the session

    friend bool operator==(const RunningSessionFigures &, const RunningSessionFigures &) = default;
};
RunningSessionFigures runningSessionFigures(const FocusEngineInterface &engine);

// Today's focus time: the active durations of today's saved sessions and, while a
// session runs (not while it is paused), its elapsed seconds.
double todaysFocusSeconds(const QList<FocusSession> &todaysSessions, const FocusEngineInterface *engine);

// What the running session adds to today's deep work: its deep-work total while it
// runs at a deep level; nothing while it warms up, is paused or none runs.
std::optional<double> runningDeepWorkSeconds(const FocusEngineInterface &engine);

} // namespace tamlo
