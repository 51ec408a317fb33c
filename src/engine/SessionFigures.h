#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace tamlo {

class FocusEngineInterface;

// What every view shows of a session, in one place, so that the popover, the
// dashboard, the analytics page and what friends see cannot drift apart.
//
// A session's duration is its focus time: the weighted active seconds that set its
// level and its countdown while it runs and that it is saved with (activeDuration).
// The time of its usage keys (applications and sites) and of its categories is that
// focus time split by where the session's time went, so the parts add up to the
// whole. Its application is the key with the most time, its category that key's.

// A usage key's share of a session.
struct UsageShare
{
    QString key;
    AppCategory category = AppCategory::other;
    double seconds = 0;    // of the session's focus time
    double percentage = 0; // of the session's recorded time, 0 to 100

    friend bool operator==(const UsageShare &, const UsageShare &) = default;
};

// A usage key's category in a saved session: the sorting rules' (a site's, or an
// application name's); where they say Other and the key is the primary one, the
// primary category (the engine found it with the application's desktop id, which the
// key, a name, no longer carries).
AppCategory usageKeyCategory(const FocusSession &session, const QString &key);

// The session's focus time split over its usage keys in proportion to their seconds,
// system processes left out, most time first (equal times in key order); the
// seconds add up to the focus time. Empty without a breakdown holding time.
QList<UsageShare> focusByUsageKey(const FocusSession &session);

// The session's focus time per category, most first (equal times in category
// order): its usage keys' categories, or, without a breakdown holding time, all of
// it under the primary category (Other when it has none). Adds up to the focus time.
QList<std::pair<AppCategory, double>> focusByCategory(const FocusSession &session);

// What a session was: its category and application.
struct SessionSubject
{
    std::optional<AppCategory> category;
    std::optional<QString> application;

    friend bool operator==(const SessionSubject &, const SessionSubject &) = default;
};
// The key with the most time and its category; without a breakdown holding time,
// the primary application and category the session was saved with.
SessionSubject sessionSubject(const FocusSession &session);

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
    double focusSeconds = 0;   // its weighted active seconds, what it will be saved with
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
