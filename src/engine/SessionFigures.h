#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QList>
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
