#pragma once

#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tamlo {

// The rules of today's figures as plain functions: today's summary card on the Focus
// page and the Today page. Both show the same session-based totals.

// The deep work of sessions: per session the active time after deep 1, never below 0;
// sessions that never reached deep 1 add nothing.
double deepWork(const QList<FocusSession> &sessions);

// What the saved sessions say about today, worked out again only when the history or
// the day changes (the running session is added per second by todaysSummaryFigures).
struct TodaysHistory
{
    QDate day;                               // the local calendar day these are for
    QList<FocusSession> todaysSessions;      // started on that day, newest first
    double deepWork = 0;                     // of today's sessions
    std::optional<double> yesterdayDeepWork; // nothing when the calendar has no day before
    std::optional<QString> primaryLocation;
    std::optional<std::pair<AppCategory, double>> bestCategory;
    std::vector<std::pair<QString, double>> topApps; // at most three, most seconds first
    int dayStreak = 0;
};
TodaysHistory todaysHistory(const QList<FocusSession> &history, const QDateTime &now);

// The running session as the figures need it.
struct LiveFocus
{
    double totalFocusTime = 0;       // the daily summary's, the running session's elapsed time included
    bool isSessionActive = false;    // a session runs (not paused)
    bool isInDeepFocus = false;      // its level is deep1, deep2 or deep3
    double currentDeepWorkTotal = 0; // its deep-work total
};

// The summary card's figures (also the Today page's totals).
struct TodaysSummaryFigures
{
    double totalFocusTime = 0;
    double deepWorkTime = 0;
    int sessionsCount = 0;
    std::optional<QString> primaryLocation;
    std::optional<std::pair<AppCategory, double>> bestCategory;
    QString focusQuality; // "High", "Medium" or "Low"
    std::optional<double> yesterdayComparison;
    std::vector<std::pair<QString, double>> topApps;
};
TodaysSummaryFigures todaysSummaryFigures(const TodaysHistory &history, const LiveFocus &live);

// "High" from 60 % deep work of the total, "Medium" from 30 %, else (and with no
// total) "Low".
QString focusQuality(double deepWork, double totalFocusTime);
// Today's deep work against yesterday's in percent; +100 after a day without deep
// work, nothing when neither day has any.
std::optional<double> yesterdayComparison(double today, std::optional<double> yesterday);

// The most active place of the sessions: the final place name, else the recorded
// location (an empty final name counts for no place).
std::optional<QString> primaryLocation(const QList<FocusSession> &sessions);
// The primary category with the most active time (sessions without one add nothing).
std::optional<std::pair<AppCategory, double>> bestCategory(const QList<FocusSession> &sessions);
// The three usage keys with the most recorded seconds over the sessions'
// breakdowns, every key counted (system processes and empty ones too); equal
// totals in the order the keys were first met.
std::vector<std::pair<QString, double>> topApps(const QList<FocusSession> &sessions);

// --- The summary card's texts -------------------------------------------------------

// The card's own category label ("Creating", "Communicating", ...) and symbol.
QString summaryCategoryLabel(AppCategory category);
QString summaryCategorySymbol(AppCategory category);
// A quality grade's colour and symbol; gray and a question mark for any other text.
QColor qualityGradeColor(const QString &grade);
QString qualityGradeSymbol(const QString &grade);
// "session" for one, "sessions" otherwise.
QString sessionCountUnit(int count);
// "Editor 50m • Terminal 1h 5m".
QString appsText(const std::vector<std::pair<QString, double>> &apps);
// "Deep work: +50% vs yesterday".
QString comparisonText(double percent);

// --- The Today page -----------------------------------------------------------------

// Consecutive calendar days with a session that reached deep focus, counting back
// from today, or from yesterday while today has none yet (local calendar).
int dayStreak(const QList<FocusSession> &history, const QDateTime &now);
// "3-day streak".
QString streakText(int days);
// A row's times: both in the fixed pattern "h:mm a" in every locale, joined by " – "
// (an en dash): "9:05 AM – 10:30 AM".
QString sessionTimeRange(const QDateTime &start, const QDateTime &end);
// The session's primary application, else its primary category's name, else
// "Focus Session".
QString sessionRowTitle(const FocusSession &session);
// The Today page lists this many of today's sessions.
inline constexpr qsizetype kTodayPageSessionLimit = 5;

} // namespace tamlo
