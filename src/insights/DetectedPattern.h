#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>
#include <variant>

namespace tamlo {

// Figures of one group of sessions inside a pattern.
struct SessionStats
{
    qint64 count = 0;
    qint64 avgDeepMinutes = 0;
    double successRate = 0;
    std::optional<QString> timeContext;
};

struct LocationStats
{
    QString name;
    qint64 sessionCount = 0;
    qint64 avgDeepMinutes = 0;
    std::optional<double> successRate;
};

struct ActivityStats
{
    QString name;
    qint64 sessionCount = 0;
    double successRate = 0;
};

// A span of whole hours, both ends included.
struct TimeWindow
{
    QString description;
    qint64 firstHour = 0;
    qint64 lastHour = 0;
};

// The figures a pattern carries. Only the two kinds the system makes are modelled:
// the placeholder of an AI reply and that of an insight read back from the cache.
struct TimeComparisonData
{
    SessionStats morning;
    SessionStats afternoon;
};

struct SessionLengthData
{
    SessionStats shortSessions; // "short"
    SessionStats longSessions;  // "long"
    qint64 thresholdMinutes = 0;
};

using PatternData = std::variant<TimeComparisonData, SessionLengthData>;

// The pattern an insight belongs to. Carried and copied with the insight; nothing
// branches on it.
struct DetectedPattern
{
    enum class PatternType {
        timeOfDayComparison,
        sessionSequenceDegradation,
        quickFocusTimeWindow,
        locationComparison,
        multipleLocationSuccess,
        sessionLengthThreshold,
        backToBackFailure,
        strongLocationDivergence,
        locationFrequencyMismatch,
        neverSuccessPattern,
        alwaysPattern,
        dayOfWeekRhythm,
        activityNaming,
        contextDependentSkill,
        declineDetection,
        locationAbsenceCorrelation,
        historicalPeakComparison,
        momentumBreakCost,
        bestWeekConditions,
        locationDeadZone,
        physicalSetupTrap,
        schedulingMismatch,
        priorActivityBoost,
        comprehensive,
    };

    // Stages named after spans of usage history.
    enum class InsightTier { week1, week2to4, monthOne, month1Plus };

    PatternType type;
    PatternData data;
    qint64 priority = 0;
    InsightTier tier;

    // The pattern given to every insight made from an AI reply: comprehensive,
    // zero session-length figures, priority 10, tier monthOne.
    static DetectedPattern fromAiReply();

    // The pattern given to an insight read back from the cache: time of day
    // comparison, zero figures, priority 999, tier week1.
    static DetectedPattern fromCache();
};

// The 24 kinds in declaration order.
const std::array<DetectedPattern::PatternType, 24> &allPatternTypes();

// The case name, "timeOfDayComparison" …
QString rawValue(DetectedPattern::PatternType type);

// Exact, case-sensitive match of a case name; nothing otherwise.
std::optional<DetectedPattern::PatternType> patternTypeFromRawValue(const QString &text);

inline size_t qHash(DetectedPattern::PatternType type, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(type), seed);
}

inline size_t qHash(DetectedPattern::InsightTier tier, size_t seed = 0) noexcept
{
    return ::qHash(int(tier), seed);
}

} // namespace tamlo
