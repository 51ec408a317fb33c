/*
 * Keeps AI-written insight texts in the user defaults under keys built from the kind and the local
 * day, or from a prefix and the local week, so a new day or week reads nothing and asks again.
 * Every read and write recomputes its key from the injected clock, and nothing is held in memory.
 * Weekly insights are stored as a compact JSON array of objects, observed patterns as a JSON array
 * of strings, and the looking-ahead text as a plain string. Construction clears every entry with a
 * cached prefix when the stored schema version is not the current one.
 */
#include "insights/InsightCache.h"

#include "platform/CalendarWeek.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tamlo {

const QString InsightCache::kSchemaVersionKey = QStringLiteral("insight_cache_schema_version");
const QString InsightCache::kModelName = QStringLiteral("claude-sonnet-4-5");

namespace {

const QString kLookingAheadPrefix = QStringLiteral("looking_ahead_insight_");
const QString kObservedPatternsPrefix = QStringLiteral("observed_patterns_");
const QString kWeeklyPrefix = QStringLiteral("weekly_structured_insights_");

// Each word followed by "_" must match a prefix in clearAllCachedInsights, or a schema change
// would leave that kind's entries behind.
QString kindWord(InsightCache::CacheKind kind)
{
    switch (kind) {
    case InsightCache::CacheKind::dailyHistory:
        return QStringLiteral("daily_history_insight");
    case InsightCache::CacheKind::observedPatterns:
        return QStringLiteral("observed_patterns");
    case InsightCache::CacheKind::lookingAhead:
        return QStringLiteral("looking_ahead_insight");
    case InsightCache::CacheKind::weekly:
        return QStringLiteral("weekly_insight");
    }
    // Reached only for a value outside the four cases, and the key then begins with "_".
    return {};
}

std::optional<qint64> startOfDaySeconds(const QDate &day)
{
    // startOfDay gives an invalid value for an invalid date, and that becomes nothing here.
    const QDateTime start = day.startOfDay();
    if (!start.isValid())
        return std::nullopt;
    return start.toSecsSinceEpoch();
}

// One cached weekly insight: the texts, the time in seconds since 1970 with its
// fraction and the optional main subject (left out when absent).
QJsonObject cachedInsightJson(const StructuredInsight &insight)
{
    QJsonObject object{
        {QStringLiteral("headline"), insight.headline},
        {QStringLiteral("what"), insight.what},
        {QStringLiteral("how"), insight.how},
        {QStringLiteral("action"), insight.action},
        {QStringLiteral("timestamp"), json::date1970(insight.timestamp)},
    };
    json::putOptional(object, QStringLiteral("primaryEntity"), insight.primaryEntity);
    return object;
}

StructuredInsight insightFromCache(const QJsonObject &object)
{
    StructuredInsight insight;
    // A required field that is absent ends in json::DecodeError, which
    // cachedWeeklyStructuredInsights catches by dropping the whole week.
    insight.headline = json::requiredString(object, QStringLiteral("headline"));
    insight.what = json::requiredString(object, QStringLiteral("what"));
    insight.how = json::requiredString(object, QStringLiteral("how"));
    insight.action = json::requiredString(object, QStringLiteral("action"));
    insight.timestamp = json::requiredDate1970(object, QStringLiteral("timestamp"));
    insight.primaryEntity = json::optionalString(object, QStringLiteral("primaryEntity"));
    return insight;
}

} // namespace

InsightCache::InsightCache(UserDefaults &defaults, const Clock &clock)
    : m_defaults(defaults)
    , m_clock(clock)
{
    // Runs before any read, so entries of an older schema are gone before the first lookup.
    migrateSchemaIfNeeded();
}

std::optional<qint64> InsightCache::dayNumber(const QDateTime &moment)
{
    return startOfDaySeconds(moment.toLocalTime().date());
}

std::optional<qint64> InsightCache::weekNumber(const QDateTime &moment)
{
    return startOfDaySeconds(startOfLocaleWeek(moment.toLocalTime().date()));
}

QString InsightCache::cacheKey(CacheKind kind, const QDateTime &date)
{
    const auto day = dayNumber(date);
    // For a day starting at 86400 seconds, the lookingAhead key is "looking_ahead_insight_86400".
    // With no day number, the key ends in "_" alone and is shared by every such moment.
    return kindWord(kind) + u'_' + (day ? QString::number(*day) : QString());
}

// --- Looking ahead and observed patterns

std::optional<QString> InsightCache::cachedLookingAhead() const
{
    // now is read on each call, so the key moves to the next day at local midnight even in a
    // long-lived instance.
    return m_defaults.string(cacheKey(CacheKind::lookingAhead, m_clock.now()));
}

void InsightCache::saveLookingAhead(const QString &text)
{
    m_defaults.setString(cacheKey(CacheKind::lookingAhead, m_clock.now()), text);
}

std::optional<QStringList> InsightCache::cachedObservedPatterns() const
{
    const auto data = m_defaults.data(cacheKey(CacheKind::observedPatterns, m_clock.now()));
    if (!data)
        return std::nullopt;
    // Unparsable bytes give a null document, which is not an array and so reads as nothing.
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &value : document.array()) {
        // One non-string element rejects the whole list instead of being skipped.
        if (!value.isString())
            return std::nullopt;
        texts << value.toString();
    }
    return texts;
}

void InsightCache::saveObservedPatterns(const QStringList &texts)
{
    m_defaults.setData(cacheKey(CacheKind::observedPatterns, m_clock.now()),
                       QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// --- The week

std::optional<QString> InsightCache::weeklyKey() const
{
    // Uses the start of the week's first day, so every day of one local week maps to the same key.
    const auto week = weekNumber(m_clock.now());
    if (!week)
        return std::nullopt;
    return kWeeklyPrefix + QString::number(*week);
}

std::optional<QList<StructuredInsight>> InsightCache::cachedWeeklyStructuredInsights() const
{
    const auto key = weeklyKey();
    if (!key)
        return std::nullopt;
    const auto data = m_defaults.data(*key);
    if (!data)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return std::nullopt;
    // An empty stored array yields an empty list, which callers can tell apart from nothing
    // stored.
    QList<StructuredInsight> insights;
    try {
        for (const QJsonValue &value : document.array()) {
            if (!value.isObject())
                return std::nullopt;
            StructuredInsight insight = insightFromCache(value.toObject());
            // Ids are not stored, so each read hands out new ones.
            insight.id = newUuid();
            insight.pattern = DetectedPattern::fromCache();
            insights.append(insight);
        }
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [InsightCache] Weekly insights unreadable: ") + error.message());
        return std::nullopt;
    }
    return insights;
}

bool InsightCache::saveWeeklyStructuredInsights(const WeeklyHeadlines &run)
{
    // An empty run that got replies still stores "[]" and marks the week answered. Without replies
    // the week stays open to asking.
    if (run.insights.isEmpty() && !run.receivedReplies) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [InsightCache] No replies this run, the week stays open"));
        return false;
    }
    const auto key = weeklyKey();
    if (!key)
        return false;
    QJsonArray array;
    for (const StructuredInsight &insight : run.insights) {
        // Checked element by element before setData, so one bad timestamp leaves the previous
        // entry untouched and nothing partial is written.
        if (!insight.timestamp.isValid())
            return false; // a time that cannot be written: keep the old entry
        array.append(cachedInsightJson(insight));
    }
    m_defaults.setData(*key, QJsonDocument(array).toJson(QJsonDocument::Compact));
    return true;
}

// --- Earlier insights

QList<GeneratedInsight> InsightCache::recentInsights(int days) const
{
    // For days = 7 the limit is now minus 604800 seconds.
    const QDateTime limit = m_clock.now().addSecs(-qint64(days) * 24 * 3600);
    const auto texts = cachedObservedPatterns();
    if (!texts)
        return {};
    QList<GeneratedInsight> insights;
    for (const QString &text : *texts) {
        // The key is empty and the source is the fixed model name, because the stored texts keep
        // neither.
        GeneratedInsight insight{text, QString(), DetectedPattern::fromAiReply(),
                                 GeneratedInsight::AiSource{kModelName}, m_clock.now()};
        // Each value is made after the limit was taken, so days >= 0 keeps it.
        if (insight.timestamp >= limit)
            insights.append(insight);
    }
    return insights;
}

// --- Schema

void InsightCache::migrateSchemaIfNeeded()
{
    // Any stored value different from kSchemaVersion triggers the clear.
    if (m_defaults.integer(kSchemaVersionKey) == kSchemaVersion)
        return;
    clearAllCachedInsights();
    // Written after clearing. Its key starts with none of the cached prefixes, so the clear never
    // removes it.
    m_defaults.setInteger(kSchemaVersionKey, kSchemaVersion);
}

void InsightCache::clearAllCachedInsights()
{
    // "weekly_insight_" and "daily_history_insight_" cover the weekly and dailyHistory kinds of
    // cacheKey, which this file never writes itself.
    static const QStringList prefixes{kWeeklyPrefix, QStringLiteral("weekly_insight_"),
                                      QStringLiteral("daily_history_insight_"), kLookingAheadPrefix,
                                      kObservedPatternsPrefix};
    int removed = 0;
    for (const QString &key : m_defaults.allKeys()) {
        const bool cached = std::any_of(prefixes.begin(), prefixes.end(),
                                        [&key](const QString &prefix) { return key.startsWith(prefix); });
        if (cached) {
            m_defaults.removeObject(key);
            ++removed;
        }
    }
    TAMLO_DEBUG(QStringLiteral("🧹 [InsightCache] Cleared %1 cached insight entries").arg(removed));
}

} // namespace tamlo
