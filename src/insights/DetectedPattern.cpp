/*
 * Keeps one table pairing each pattern kind with its case name. Listing the kinds and converting
 * between kinds and text in both directions all read that table, each lookup scanning it from the
 * start. The file also builds the two fixed placeholder patterns that insights carry.
 */
#include "insights/DetectedPattern.h"

namespace tamlo {

namespace {

using PatternType = DetectedPattern::PatternType;

struct PatternTypeName
{
    PatternType type;
    const char *name;
};

// Entries must stay in the enum's declaration order, because allPatternTypes copies the kinds from
// this table by position.
constexpr PatternTypeName kPatternTypeNames[] = {
    {PatternType::timeOfDayComparison, "timeOfDayComparison"},
    {PatternType::sessionSequenceDegradation, "sessionSequenceDegradation"},
    {PatternType::quickFocusTimeWindow, "quickFocusTimeWindow"},
    {PatternType::locationComparison, "locationComparison"},
    {PatternType::multipleLocationSuccess, "multipleLocationSuccess"},
    {PatternType::sessionLengthThreshold, "sessionLengthThreshold"},
    {PatternType::backToBackFailure, "backToBackFailure"},
    {PatternType::strongLocationDivergence, "strongLocationDivergence"},
    {PatternType::locationFrequencyMismatch, "locationFrequencyMismatch"},
    {PatternType::neverSuccessPattern, "neverSuccessPattern"},
    {PatternType::alwaysPattern, "alwaysPattern"},
    {PatternType::dayOfWeekRhythm, "dayOfWeekRhythm"},
    {PatternType::activityNaming, "activityNaming"},
    {PatternType::contextDependentSkill, "contextDependentSkill"},
    {PatternType::declineDetection, "declineDetection"},
    {PatternType::locationAbsenceCorrelation, "locationAbsenceCorrelation"},
    {PatternType::historicalPeakComparison, "historicalPeakComparison"},
    {PatternType::momentumBreakCost, "momentumBreakCost"},
    {PatternType::bestWeekConditions, "bestWeekConditions"},
    {PatternType::locationDeadZone, "locationDeadZone"},
    {PatternType::physicalSetupTrap, "physicalSetupTrap"},
    {PatternType::schedulingMismatch, "schedulingMismatch"},
    {PatternType::priorActivityBoost, "priorActivityBoost"},
    {PatternType::comprehensive, "comprehensive"},
};

// Breaks the build when an entry is added or removed without also changing the 24 in the array
// sizes below and in the header.
static_assert(std::size(kPatternTypeNames) == 24);

} // namespace

DetectedPattern DetectedPattern::fromAiReply()
{
    return {PatternType::comprehensive, SessionLengthData{}, 10, InsightTier::monthOne};
}

DetectedPattern DetectedPattern::fromCache()
{
    return {PatternType::timeOfDayComparison, TimeComparisonData{}, 999, InsightTier::week1};
}

const std::array<PatternType, 24> &allPatternTypes()
{
    // The array is built on the first call and reused after that. Its order is the table's order,
    // which is why the table must mirror the enum.
    static const std::array<PatternType, 24> all = [] {
        std::array<PatternType, 24> types{};
        // Position i of the result takes the kind at position i of the table, so the table and the
        // array must have equal length, which the static_assert above enforces.
        for (size_t i = 0; i < types.size(); ++i)
            types[i] = kPatternTypeNames[i].type;
        return types;
    }();
    return all;
}

QString rawValue(PatternType type)
{
    for (const auto &entry : kPatternTypeNames) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    // A kind with no table entry yields an empty string rather than failing.
    return {};
}

std::optional<PatternType> patternTypeFromRawValue(const QString &text)
{
    for (const auto &entry : kPatternTypeNames) {
        if (text == QLatin1String(entry.name))
            return entry.type;
    }
    // Any text that matches no table name gives nothing, including a name written in another case.
    return std::nullopt;
}

} // namespace tamlo
