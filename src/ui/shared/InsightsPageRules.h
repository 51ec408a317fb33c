#pragma once

#include "insights/StructuredInsight.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tamlo {

// The Insights page's texts and what it shows when: plain functions, no widgets.

// One short insight of the page: the looking-ahead text or an observed pattern.
struct BehavioralInsight
{
    QUuid id; // new for every insight made
    QString message;
    std::optional<QString> secondary; // shown as "CONTEXT" when opened
    QString icon;                     // the badge's symbol

    friend bool operator==(const BehavioralInsight &, const BehavioralInsight &) = default;
};

inline const QString kLookingAheadIcon = QStringLiteral("sparkles");
inline const QString kObservedPatternIcon = QStringLiteral("chart.line.uptrend.xyaxis");

// A new insight with a fresh id and no secondary text.
BehavioralInsight makeBehavioralInsight(const QString &message, const QString &icon);

// The looking-ahead text's styles: the lead-in small and grey, the key sentence
// large and bold, plain sentences in the body style with their figures emphasised.
enum class InsightTextStyle {
    context,   // 11 regular, secondary
    keyPhrase, // 15 bold, primary
    body,      // 13 regular, primary
    metric,    // 13 semibold, accent
};

struct StyledRun
{
    QString text;
    InsightTextStyle style = InsightTextStyle::body;

    friend bool operator==(const StyledRun &, const StyledRun &) = default;
};
using StyledText = QList<StyledRun>;

// The whole text of the runs, as screen readers hear it.
QString plainText(const StyledText &text);

// The phrases that mark a closing sentence as the key one, tried in order (a
// trailing blank is part of the phrase).
const QStringList &keyInsightPhrases();

// The looking-ahead text: when its last ". "-separated sentence holds a key phrase
// (any letter case, also inside words), the text before it (with its full stop) as
// context, a blank line, and that sentence as the key phrase; otherwise the text with
// its figures emphasised.
StyledText formattedInsightText(const QString &text);

// A range of UTF-16 units.
struct TextRange
{
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// The figures worth emphasising ("3 out of 5", "80%", "45 minutes", "9:30"), any
// letter case, as sorted ranges that do not overlap (overlapping matches merge).
QList<TextRange> metricRanges(const QString &text);

// The text in the body style with its metric ranges in the metric style.
StyledText highlightedMetricsText(const QString &text);

// Headline, what, how and action joined by blank lines: the form the day's texts are
// stored in.
QString combinedInsightText(const StructuredInsight &insight);

// What a weekly card shows: the headline as stored, the other texts with long minute
// figures in hours.
struct WeeklyCardTexts
{
    QString headline;
    QString what;
    QString how;
    QString action;
};
WeeklyCardTexts weeklyCardTexts(const StructuredInsight &insight);

// Which rows of the page show, below its header.
struct InsightsPageSections
{
    bool lookingAhead = false;
    bool progress = false;
    bool weekly = false;
    bool emptyState = false;
    bool footer = false;
    bool accountServiceNote = false; // local mode: the line in place of the AI texts

    friend bool operator==(const InsightsPageSections &, const InsightsPageSections &) = default;
};
// In local mode only the progress section and the note that AI insights need an
// account service show.
InsightsPageSections insightsPageSections(bool hasLookingAhead, bool hasProgress, qsizetype weeklyCount,
                                          qsizetype observedPatternCount, bool localMode = false);

// The line of the Insights pages in local mode.
inline constexpr auto kAIInsightsNeedAccountService = "AI insights need an account service";

} // namespace tamlo
