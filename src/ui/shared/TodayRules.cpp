/*
 * Derives today's figures from saved focus sessions, for the summary card and the Today page.
 * todaysHistory runs once per history or day change. It picks today's sessions and computes deep
 * work, yesterday's deep work, the main place, the best category, the top apps and the streak.
 * todaysSummaryFigures then adds the running session's live totals and grades the result. The
 * remaining functions turn those figures into the card's labels, symbols, colours and texts.
 */
#include "ui/shared/TodayRules.h"

#include "engine/FocusEngineInterface.h"
#include "engine/TextFormatting.h"
#include "insights/InsightMetrics.h"
#include "platform/Clock.h"
#include "ui/components/Theme.h"
#include "ui/shared/SessionCardRules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tamlo {

double deepWork(const QList<FocusSession> &sessions)
{
    double total = 0;
    for (const FocusSession &session : sessions)
        total += deepSeconds(session);
    return total;
}

std::optional<QString> primaryLocation(const QList<FocusSession> &sessions)
{
    // Names in the order first met, so equal totals keep the first place.
    QList<QString> order;
    QHash<QString, double> totals;
    for (const FocusSession &session : sessions) {
        // A final place name that is present but empty wins over the location and is then skipped.
        // It does not fall back to the location.
        const std::optional<QString> name = session.finalPlaceName ? session.finalPlaceName : session.location;
        if (!name || name->isEmpty())
            continue;
        if (!totals.contains(*name))
            order << *name;
        totals[*name] += session.activeDuration;
    }
    std::optional<QString> best;
    for (const QString &name : order) {
        // Strict > keeps the earlier name on a tie: A 600 s, B 900 s, A 300 s gives A and B 900 s
        // each, and A is returned.
        if (!best || totals.value(name) > totals.value(*best))
            best = name;
    }
    return best;
}

std::optional<std::pair<AppCategory, double>> bestCategory(const QList<FocusSession> &sessions)
{
    // Each session's active time under the category it was saved with.
    QMap<AppCategory, double> totals;
    for (const FocusSession &session : sessions) {
        if (session.primaryCategory)
            totals[*session.primaryCategory] += session.activeDuration;
    }
    std::optional<std::pair<AppCategory, double>> best;
    // The QMap iterates in key order and > is strict, so on equal totals the category with the
    // lowest key wins.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (!best || it.value() > best->second)
            best = std::pair(it.key(), it.value());
    }
    return best;
}

std::vector<std::pair<QString, double>> topApps(const QList<FocusSession> &sessions)
{
    // The recorded seconds of every usage key, as the breakdowns hold them.
    std::vector<std::pair<QString, double>> totals;
    // Maps each key to its slot in totals, so the totals keep the order in which keys first
    // appeared.
    QHash<QString, size_t> index;
    for (const FocusSession &session : sessions) {
        if (!session.appUsageBreakdown)
            continue;
        for (auto it = session.appUsageBreakdown->cbegin(); it != session.appUsageBreakdown->cend(); ++it) {
            const auto found = index.constFind(it.key());
            if (found == index.cend()) {
                index.insert(it.key(), totals.size());
                totals.emplace_back(it.key(), it.value());
            } else {
                totals[*found].second += it.value();
            }
        }
    }
    // The stable sort keeps equal totals in first-met order before the list is cut to three.
    std::stable_sort(totals.begin(), totals.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (totals.size() > 3)
        totals.resize(3);
    return totals;
}

TodaysHistory todaysHistory(const QList<FocusSession> &history, const QDateTime &now)
{
    TodaysHistory result;
    result.day = now.toLocalTime().date();
    result.todaysSessions = sessionsOnDayOf(history, now);
    result.deepWork = deepWork(result.todaysSessions);
    const QDate yesterday = result.day.addDays(-1);
    // Adding -1 day to the earliest date QDate can hold gives an invalid date; yesterdayDeepWork
    // then stays empty.
    if (yesterday.isValid()) {
        double deep = 0;
        const LocalDaySpan span = localDaySpan(yesterday);
        // Yesterday is searched in the whole history, since todaysSessions holds only today's
        // sessions.
        for (const FocusSession &session : history) {
            if (span.contains(session.startTime))
                deep += deepSeconds(session);
        }
        result.yesterdayDeepWork = deep;
    }
    result.primaryLocation = primaryLocation(result.todaysSessions);
    result.bestCategory = bestCategory(result.todaysSessions);
    result.topApps = topApps(result.todaysSessions);
    result.dayStreak = dayStreak(history, now);
    return result;
}

QString focusQuality(double deepWork, double totalFocusTime)
{
    // The negated test also catches zero, negative totals and NaN. Example: 1800 s deep of 3600 s
    // is 50 %, so the grade is "Medium".
    if (!(totalFocusTime > 0))
        return QStringLiteral("Low");
    const double percent = deepWork / totalFocusTime * 100;
    if (percent >= 60)
        return QStringLiteral("High");
    if (percent >= 30)
        return QStringLiteral("Medium");
    return QStringLiteral("Low");
}

std::optional<double> yesterdayComparison(double today, std::optional<double> yesterday)
{
    if (!yesterday)
        return std::nullopt;
    // Example: today 5400 s against yesterday 3600 s gives +50.
    if (*yesterday > 0)
        return (today - *yesterday) / *yesterday * 100;
    if (today > 0)
        return 100;
    return std::nullopt;
}

TodaysSummaryFigures todaysSummaryFigures(const TodaysHistory &history, const LiveFocus &live)
{
    TodaysSummaryFigures figures;
    // The total comes from the live figures, which already include the running session. Deep work
    // is the saved total plus the running session's, but only while that session is active and
    // deep.
    figures.totalFocusTime = live.totalFocusTime;
    figures.deepWorkTime = history.deepWork;
    if (live.isSessionActive && live.isInDeepFocus)
        figures.deepWorkTime += live.currentDeepWorkTotal;
    // Only saved sessions are counted; the running one is not.
    figures.sessionsCount = int(history.todaysSessions.size());
    figures.primaryLocation = history.primaryLocation;
    figures.bestCategory = history.bestCategory;
    // Grade and comparison both use the combined deep work, so they move with the running session.
    figures.focusQuality = focusQuality(figures.deepWorkTime, figures.totalFocusTime);
    figures.yesterdayComparison = yesterdayComparison(figures.deepWorkTime, history.yesterdayDeepWork);
    figures.topApps = history.topApps;
    return figures;
}

// ---------------------------------------------------------------------------------
// The summary card's texts

QString summaryCategoryLabel(AppCategory category)
{
    switch (category) {
    case AppCategory::contentCreation:
        return QStringLiteral("Creating");
    case AppCategory::communication:
        return QStringLiteral("Communicating");
    default:
        // The other categories show their raw value.
        return rawValue(category);
    }
}

QString summaryCategorySymbol(AppCategory category)
{
    switch (category) {
    case AppCategory::writing:
        return QStringLiteral("doc.text.fill");
    case AppCategory::coding:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case AppCategory::contentCreation:
        return QStringLiteral("paintbrush.fill");
    case AppCategory::research:
        return QStringLiteral("book.fill");
    case AppCategory::ai:
        return QStringLiteral("brain.head.profile");
    case AppCategory::tamlo:
        return QStringLiteral("flame.fill");
    case AppCategory::communication:
        return QStringLiteral("message.fill");
    case AppCategory::admin:
        return QStringLiteral("folder.fill");
    case AppCategory::other:
        return QStringLiteral("square.grid.2x2.fill");
    case AppCategory::leisure:
        return QStringLiteral("gamecontroller.fill");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("square.grid.2x2.fill");
}

QColor qualityGradeColor(const QString &grade)
{
    // These texts are exactly the ones focusQuality returns.
    if (grade == QLatin1String("High"))
        return SystemColors::green();
    if (grade == QLatin1String("Medium"))
        return SystemColors::yellow();
    if (grade == QLatin1String("Low"))
        return SystemColors::red();
    return SystemColors::gray();
}

QString qualityGradeSymbol(const QString &grade)
{
    if (grade == QLatin1String("High"))
        return QStringLiteral("checkmark.circle.fill");
    if (grade == QLatin1String("Medium"))
        return QStringLiteral("minus.circle.fill");
    if (grade == QLatin1String("Low"))
        return QStringLiteral("xmark.circle.fill");
    return QStringLiteral("questionmark.circle.fill");
}

QString sessionCountUnit(int count)
{
    return count == 1 ? QStringLiteral("session") : QStringLiteral("sessions");
}

QString appsText(const std::vector<std::pair<QString, double>> &apps)
{
    QStringList entries;
    for (const auto &[name, seconds] : apps)
        entries << name + QLatin1Char(' ') + formatDuration(seconds);
    // An empty list gives an empty string.
    return entries.join(QStringLiteral(" • "));
}

QString comparisonText(double percent)
{
    return QStringLiteral("Deep work: ") + formatSignedPercent(percent) + QStringLiteral(" vs yesterday");
}

// ---------------------------------------------------------------------------------
// The Today page

int dayStreak(const QList<FocusSession> &history, const QDateTime &now)
{
    QSet<QDate> active;
    for (const FocusSession &session : history) {
        // Only sessions that reached deep 1 count. Each counts on the local date of its start.
        if (session.timeToDeep1)
            active.insert(session.startTime.toLocalTime().date());
    }
    if (active.isEmpty())
        return 0;
    const QDate today = now.toLocalTime().date();
    QDate day;
    int streak = 0;
    // Example: with no deep session today but one yesterday and one the day before, the streak
    // starts at 1 from yesterday, and the loop finds the day before, giving 2.
    if (active.contains(today)) {
        streak = 1;
        day = today.addDays(-1);
    } else if (active.contains(today.addDays(-1))) {
        streak = 1;
        day = today.addDays(-2);
    } else {
        return 0;
    }
    while (active.contains(day)) {
        ++streak;
        day = day.addDays(-1);
    }
    return streak;
}

QString streakText(int days)
{
    return QStringLiteral("%1-day streak").arg(days);
}

QString sessionTimeRange(const QDateTime &start, const QDateTime &end)
{
    // The separator is an en dash between spaces.
    return formatFixedTimeOfDay(start) + QStringLiteral(" \u2013 ") + formatFixedTimeOfDay(end);
}

QString sessionRowTitle(const FocusSession &session)
{
    // An empty application name falls through to the category.
    if (session.primaryApp && !session.primaryApp->isEmpty())
        return *session.primaryApp;
    if (session.primaryCategory)
        return rawValue(*session.primaryCategory);
    return QStringLiteral("Focus Session");
}

} // namespace tamlo
