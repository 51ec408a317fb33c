/*
 * Computes what the session cards show from a session's data: labels, symbols and colours of
 * badges, efficiency, deep-work time, border colour and spoken texts for a finished session.
 * sessionCardPresentation gathers all of these into one struct that the widgets then draw. The
 * running session's outlook and activity line, and today's card titles and body flags, are derived
 * from plain counts and optionals.
 */
#include "ui/shared/SessionCardRules.h"

#include "ui/components/SpokenText.h"

#include "engine/TextFormatting.h"
#include "platform/Clock.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <algorithm>
#include <cmath>

namespace tamlo {

// ---------------------------------------------------------------------------------
// The finished session's card

QString badgeLabel(SessionBadgeType type)
{
    switch (type) {
    case SessionBadgeType::peakPerformance:
        return QStringLiteral("Peak Performance");
    case SessionBadgeType::quickStart:
        return QStringLiteral("Quick Start");
    case SessionBadgeType::fragmented:
        return QStringLiteral("Fragmented");
    case SessionBadgeType::focused:
        return QStringLiteral("Focused");
    }
    // Reached only for a value outside the enumerators; it gives an empty label, an empty symbol
    // in badgeSymbol, and gray in badgeColor.
    return {};
}

QString badgeSymbol(SessionBadgeType type)
{
    switch (type) {
    case SessionBadgeType::peakPerformance:
        return QStringLiteral("star.fill");
    case SessionBadgeType::quickStart:
        return QStringLiteral("bolt.fill");
    case SessionBadgeType::fragmented:
        return QStringLiteral("arrow.triangle.branch");
    case SessionBadgeType::focused:
        return QStringLiteral("scope");
    }
    return {};
}

QColor badgeColor(SessionBadgeType type)
{
    switch (type) {
    case SessionBadgeType::peakPerformance:
        return SystemColors::pink();
    case SessionBadgeType::quickStart:
        return SystemColors::yellow();
    case SessionBadgeType::fragmented:
        return SystemColors::orange();
    case SessionBadgeType::focused:
        return SystemColors::green();
    }
    return SystemColors::gray();
}

std::vector<SessionBadgeType> badgeRow(const FocusSession &session)
{
    std::vector<SessionBadgeType> badges;
    // Fragmented and focused exclude each other, so there are at most three badges. Example: deep
    // 3, deep 1 at 120 seconds, not fragmented gives peak performance, quick start, focused.
    if (session.maxLevel == FocusLevel::deep3)
        badges.push_back(SessionBadgeType::peakPerformance);
    // The test is strict: deep 1 at exactly 300 seconds earns no quick-start badge.
    if (session.timeToDeep1 && *session.timeToDeep1 < 300)
        badges.push_back(SessionBadgeType::quickStart);
    if (session.wasFragmented)
        badges.push_back(SessionBadgeType::fragmented);
    else if (session.maxLevel == FocusLevel::deep2 || session.maxLevel == FocusLevel::deep3)
        badges.push_back(SessionBadgeType::focused);
    return badges;
}

double efficiencyRatio(const FocusSession &session)
{
    const double wall = secondsBetween(session.startTime, session.endTime);
    // The negated test also rejects a NaN wall time. Example: 2400 active seconds over 3000 wall
    // seconds gives 0.8.
    if (!(wall > 0) || !std::isfinite(session.activeDuration))
        return 0;
    return std::clamp(session.activeDuration / wall, 0.0, 1.0);
}

QColor efficiencyColor(double ratio)
{
    // The bounds are inclusive: 0.8 is green and 0.6 is yellow.
    if (ratio >= 0.8)
        return SystemColors::green();
    if (ratio >= 0.6)
        return SystemColors::yellow();
    return SystemColors::orange();
}

std::optional<double> sessionDeepWorkSeconds(const FocusSession &session)
{
    // Active time equal to the time to deep 1 also gives none. Example: 3000 active seconds with
    // deep 1 at 600 gives 2400.
    if (!session.timeToDeep1 || !(session.activeDuration > *session.timeToDeep1))
        return std::nullopt;
    return session.activeDuration - *session.timeToDeep1;
}

QColor qualityBorderColor(const QString &qualityLabel)
{
    // The comparisons are exact and case-sensitive; any other label gets gray at a lower opacity
    // of 0.2.
    if (qualityLabel == QLatin1String("Peak"))
        return withOpacity(SystemColors::pink(), 0.3);
    if (qualityLabel == QLatin1String("Focused"))
        return withOpacity(SystemColors::green(), 0.3);
    if (qualityLabel == QLatin1String("Fragmented"))
        return withOpacity(SystemColors::orange(), 0.3);
    if (qualityLabel == QLatin1String("Good"))
        return withOpacity(SystemColors::blue(), 0.3);
    return withOpacity(SystemColors::gray(), 0.2);
}

std::optional<QString> placeText(const FocusSession &session)
{
    return session.finalPlaceName ? session.finalPlaceName : session.location;
}

QString SessionCardPresentation::summaryText() const
{
    QStringList parts;
    // Absent parts are left out rather than left blank. Example: category, level name and top app,
    // followed by ", at " and the place when there is one.
    if (category)
        parts << rawValue(*category);
    parts << levelName;
    if (topApp)
        parts << *topApp;
    // Commas, not the bullets of the card: a screen reader would say "bullet".
    QString text = parts.join(QStringLiteral(", "));
    if (place)
        text += QStringLiteral(", at ") + *place;
    return text;
}

QString SessionCardPresentation::spokenName() const
{
    return timeRange + QStringLiteral(", ") + spokenMinutes(wallSeconds);
}

std::optional<AppCategory> displayCategory(const FocusSession &session)
{
    if (const std::optional<AppCategory> dominant = session.dominantCategory())
        return dominant;
    return session.primaryCategory;
}

SessionCardPresentation sessionCardPresentation(const FocusSession &session)
{
    SessionCardPresentation card;
    card.timeRange = formatTimeRange(session.startTime, session.endTime);
    // A record whose end lies before its start reads 0m rather than a negative length.
    card.wallSeconds = std::max(0.0, secondsBetween(session.startTime, session.endTime));
    card.duration = formatDuration(card.wallSeconds);
    card.category = displayCategory(session);
    card.levelName = displayName(session.maxLevel);
    card.levelColor = focusLevelColor(session.maxLevel);
    // Without a category, no top application is looked up.
    if (card.category)
        card.topApp = session.topApp(*card.category);
    card.place = placeText(session);
    for (const AppShare &share : session.topApps())
        card.appUsage << share.name + QStringLiteral(": ") + formatPercent(share.percentage);
    if (const std::optional<double> deep = sessionDeepWorkSeconds(session))
        card.deepWork = formatDuration(*deep);
    const double ratio = efficiencyRatio(session);
    // A ratio of 0.8 is formatted from 80.
    card.efficiency = formatPercent(ratio * 100);
    card.efficiencyColor = efficiencyColor(ratio);
    card.badges = badgeRow(session);
    card.border = qualityBorderColor(session.qualityLabel());
    return card;
}

// ---------------------------------------------------------------------------------
// The running session's card

SessionOutlook sessionOutlook(std::optional<double> timeToNextLevel, FocusLevel level)
{
    // A positive wait wins even at deep 3; a zero or negative wait counts as none.
    if (timeToNextLevel && *timeToNextLevel > 0)
        return SessionOutlook::nextLevel;
    if (level == FocusLevel::deep3)
        return SessionOutlook::peakState;
    return SessionOutlook::none;
}

std::optional<CurrentActivity> currentActivity(const std::optional<TrackedApp> &app)
{
    if (!app)
        return std::nullopt;
    // An application with an empty name reads "Unknown"; the category is always its raw value.
    return CurrentActivity{rawValue(app->category), app->name.isEmpty() ? QStringLiteral("Unknown") : app->name};
}

// ---------------------------------------------------------------------------------
// Today's sessions card

QString completedSessionsTitle(qsizetype count)
{
    return QStringLiteral("Completed Sessions (%1)").arg(count);
}

std::optional<QString> viewAllText(qsizetype count)
{
    // Example: 5 sessions give no link, and 6 give "View All 6 Sessions".
    if (count <= kTodaysSessionCardLimit)
        return std::nullopt;
    return QStringLiteral("View All %1 Sessions").arg(count);
}

TodaysSessionsBody todaysSessionsBody(bool isSessionActive, qsizetype todaysCount)
{
    // The running section and the list can both show; the empty text shows only with no active
    // session and no sessions today.
    return TodaysSessionsBody{isSessionActive, todaysCount > 0, !isSessionActive && todaysCount == 0};
}

} // namespace tamlo
