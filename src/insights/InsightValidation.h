#pragma once

#include "insights/StructuredInsight.h"
#include "insights/SupabaseAIService.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// The gates between an AI reply and the week's insights: the quality check of one
// reply, and the collection of a weekly run that drops repeats. All pure except
// collectTypeResult, which changes only the run state it is given.

struct InsightValidationResult
{
    bool isValid = false;
    // Rejected: the one message of the first failed rule. Accepted: the warnings.
    QStringList messages;
};

// Rejects empty texts ("Header is empty", "WHAT is empty", "HOW is empty",
// "ACTION is empty", after trimming) and a malformed fingerprint ("Fingerprint
// structure invalid"); otherwise accepts with style warnings ("⚠️ ...").
InsightValidationResult validateInsightQuality(const SupabaseAIService::SonnetInsightResponse &response);

// The Jaccard index of the lower-cased words (split at U+0020) of two texts; 0 when
// either has none.
double textSimilarity(const QString &a, const QString &b);

// The insight a reply becomes, or nothing for a failure or a rejected reply. The
// texts are kept untrimmed; the insight gets a fresh id, the AI pattern and `now`.
std::optional<StructuredInsight> handleSonnetResult(const SupabaseAIService::Result &report, const QDateTime &now);

// patternType_primaryMetric_timeScope_primaryEntity, "unknown" for what is absent.
QString fingerprintKey(const StructuredInsight &insight);

// The figures the insight compares, from its what and how: "morning_afternoon_3_1",
// "day_comparison_monday_5_tuesday_2", "location_comparison_coffee_shop_2_home_4",
// or "" when none are recognised.
QString sameDataKey(const StructuredInsight &insight);

// The state one weekly run collects into.
struct InsightRunState
{
    bool timedOut = false;
    QList<StructuredInsight> accepted; // in order of acceptance
    QSet<QString> seenFingerprintKeys;
    QSet<QString> seenSameDataKeys; // non-empty keys only
    int outstanding = 0;            // types asked and not yet collected
};

// One type's answer: dropped after the deadline, when absent, or when its
// fingerprint key or non-empty same-data key was already accepted in this run;
// otherwise accepted. Leaves the run (outstanding - 1) exactly once.
void collectTypeResult(const QString &insightType, const std::optional<StructuredInsight> &insight,
                       InsightRunState &run);

} // namespace tamlo
