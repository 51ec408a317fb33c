#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QList>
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

// A category's part of the running session.
struct RunningCategory
{
    AppCategory category = AppCategory::other;
    double seconds = 0; // of the focus time
    double share = 0;   // percent of the session's time

    friend bool operator==(const RunningCategory &, const RunningCategory &) = default;
};

// The running (or paused) session as every view shows it.
struct RunningSessionFigures
{
    bool exists = false; // a session runs or is paused
    bool isPaused = false;
    double focusSeconds = 0;
    FocusLevel level = FocusLevel::idle;
    // The level bar's filled share: the level's quarter (a quarter at warming up,
    // full at deep3), growing toward the next quarter with the focus time.
    double levelProgress = 0;
    // Until the next level; the focus time and this add up to where it begins.
    std::optional<double> secondsToNextLevel;
    // What is being worked in (the last application or site other than the program
    // itself while the program is in front).
    SessionSubject subject;
    bool inTamlo = false; // the program itself is in front
    std::optional<QString> place;
    QList<RunningCategory> categories; // most first

    friend bool operator==(const RunningSessionFigures &, const RunningSessionFigures &) = default;
};
RunningSessionFigures runningSessionFigures(const FocusEngineInterface &engine);

// Today's focus time: that of today's saved sessions and of the running session
// when it began today (also while it is paused: it will be saved with that time).
double todaysFocusSeconds(const QList<FocusSession> &todaysSessions, const FocusEngineInterface *engine,
                          const QDateTime &now);

// The deep work of the running session as it will be saved: its focus time after
// deep focus was first reached, never below 0; nothing before deep focus.
std::optional<double> runningDeepWorkSeconds(const FocusEngineInterface &engine);

} // namespace tamlo
