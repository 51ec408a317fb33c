#pragma once

#include "insights/GeneratedInsight.h"
#include "insights/StructuredInsight.h"
#include "insights/WeeklyHeadlines.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

class Clock;
class UserDefaults;

// The AI texts already written, kept in the user defaults under keys that carry the
// day or the week, so that they are asked for at most once a day (the "Looking
// ahead" text, the observed patterns) or once a week (the structured insights). A
// new day or week finds nothing; old entries stay until the schema changes.
//
// The day number is the start of the local day in seconds since 1970; the week
// number the start of the local day on which the current week began, weeks starting
// on the current locale's first weekday. Nothing is held in memory; reads of
// missing or unreadable entries give nothing. Main thread.
class InsightCache
{
public:
    enum class CacheKind { dailyHistory, observedPatterns, lookingAhead, weekly };

    static const QString kSchemaVersionKey; // "insight_cache_schema_version"
    static constexpr qint64 kSchemaVersion = 2;
    static const QString kModelName; // "claude-sonnet-4-5", the source of recent insights

    // Runs the schema migration.
    InsightCache(UserDefaults &defaults, const Clock &clock);

    std::optional<QString> cachedLookingAhead() const;
    void saveLookingAhead(const QString &text);

    std::optional<QStringList> cachedObservedPatterns() const;
    void saveObservedPatterns(const QStringList &texts);

    // This week's insights with fresh ids, no fingerprint and the cache pattern; an
    // empty list when an empty week was stored; nothing when nothing readable is.
    std::optional<QList<StructuredInsight>> cachedWeeklyStructuredInsights() const;
    // Stores the run's insights as this week's answer, replacing what was there. An
    // empty list is stored only when replies came back: a run that reached nobody is
    // not an answer, and the week is asked again. Returns whether it stored.
    bool saveWeeklyStructuredInsights(const WeeklyHeadlines &run);

    // Today's observed patterns as earlier AI insights (days >= 0 keeps them all).
    QList<GeneratedInsight> recentInsights(int days) const;

    // The kind's word, "_" and the day number of date.
    static QString cacheKey(CacheKind kind, const QDateTime &date);
    // Seconds since 1970 of the start of the local day of moment; nothing when the
    // day has no start.
    static std::optional<qint64> dayNumber(const QDateTime &moment);
    // Seconds since 1970 of the start of the local week of moment.
    static std::optional<qint64> weekNumber(const QDateTime &moment);

    // Clears every cached entry and stores the version when it is not 2.
    void migrateSchemaIfNeeded();
    void clearAllCachedInsights();

private:
    std::optional<QString> weeklyKey() const;

    UserDefaults &m_defaults;
    const Clock &m_clock;
};

} // namespace tamlo
