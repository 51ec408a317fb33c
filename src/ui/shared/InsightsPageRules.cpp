/*
 * Turns the Insights page's raw texts into styled runs and decides which page sections show.
 * Looking-ahead text goes through formattedInsightText, which either splits off a key closing
 * sentence or falls back to highlightedMetricsText. That function styles the ranges that
 * metricRanges finds with a set of regular expressions, which are compiled once and shared. The
 * remaining functions join or rewrite the texts of a structured insight, and map page state to the
 * section flags.
 */
#include "ui/shared/InsightsPageRules.h"

#include "insights/InsightTextFormatting.h"
#include "platform/RegularExpression.h"

#include <QRegularExpression>

#include <algorithm>

namespace tamlo {

namespace {

const QString kSentenceBreak = QStringLiteral(". ");

// White space other than line breaks, trimmed from both ends.
QString trimmedKeepingLineBreaks(const QString &text)
{
    // Only spaces and tabs are trimmed, so a blank line at either end of the key sentence stays in
    // it.
    const auto isTrimmed = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

const QList<QRegularExpression> &metricExpressions()
{
    // The static is built on first use and shared by every later call; a pattern whose compilation
    // throws is dropped, so the list can hold fewer than four expressions.
    static const QList<QRegularExpression> expressions = [] {
        QList<QRegularExpression> compiled;
        for (const char *pattern :
             {"\\d+\\s*out\\s*of\\s*\\d+", "\\d+%", "\\d+\\s*(minutes?|mins?|hours?|hrs?|min|hr)", "\\d+:\\d+"}) {
            try {
                compiled << makeRegularExpression(QString::fromLatin1(pattern),
                                                  QRegularExpression::CaseInsensitiveOption);
            } catch (const RegularExpressionError &) {
                // a pattern that does not compile emphasises nothing
            }
        }
        return compiled;
    }();
    return expressions;
}

} // namespace

BehavioralInsight makeBehavioralInsight(const QString &message, const QString &icon)
{
    // Each call makes a new id, so two insights with the same message and icon still compare
    // unequal.
    return BehavioralInsight{QUuid::createUuid(), message, std::nullopt, icon};
}

QString plainText(const StyledText &text)
{
    QString plain;
    for (const StyledRun &run : text)
        plain += run.text;
    return plain;
}

const QStringList &keyInsightPhrases()
{
    // Matching lowercases both sides, so the letter case here does not matter. The result depends
    // only on whether some phrase matched, not on which one.
    static const QStringList phrases{
        QStringLiteral("Your "),
        QStringLiteral("You're "),
        QStringLiteral("You need "),
        QStringLiteral("You keep "),
        QStringLiteral("You haven't "),
        QStringLiteral("You focus "),
        QStringLiteral("You worked "),
        QStringLiteral("is stark"),
        QStringLiteral("is questionable"),
        QStringLiteral("sucks"),
        QStringLiteral("matters"),
        QStringLiteral("is a trap"),
        QStringLiteral("is a dead zone"),
        QStringLiteral("drop"),
        QStringLiteral("difference"),
        QStringLiteral("clear difference"),
        QStringLiteral("Context-dependent"),
        QStringLiteral("skill"),
        QStringLiteral("Momentum breaks"),
        QStringLiteral("Weekly rhythm detected"),
        QStringLiteral("rhythm detected"),
        QStringLiteral("You're declining"),
        QStringLiteral("You're paying"),
        QStringLiteral("declining"),
    };
    return phrases;
}

StyledText formattedInsightText(const QString &text)
{
    // With no ". " in the text there is only one part, and the text goes straight to the metric
    // fallback.
    const QStringList parts = text.split(kSentenceBreak);
    if (parts.size() >= 2) {
        const QString key = trimmedKeepingLineBreaks(parts.last());
        const QString lowerKey = key.toLower();
        for (const QString &phrase : keyInsightPhrases()) {
            if (!lowerKey.contains(phrase.toLower()))
                continue;
            // The trimmed sentence is searched for again right after its break; when it is not
            // found there, this phrase is skipped and the next ones are tried. Example: "You slept
            // late. Your mornings suffer" has the key "Your mornings suffer" at 14, giving "You
            // slept late." as context, "\n\n", and the key.
            const qsizetype match = text.lastIndexOf(kSentenceBreak + key);
            if (match < 0)
                continue;
            return {{text.left(match) + u'.', InsightTextStyle::context},
                    {QStringLiteral("\n\n"), InsightTextStyle::context},
                    {key, InsightTextStyle::keyPhrase}};
        }
    }
    return highlightedMetricsText(text);
}

QList<TextRange> metricRanges(const QString &text)
{
    QList<TextRange> matches;
    for (const QRegularExpression &expression : metricExpressions()) {
        for (auto it = expression.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype start = match.capturedStart();
            const qsizetype length = match.capturedLength();
            // Zero-length matches and out-of-range offsets are not kept, so each range holds at
            // least one character.
            if (start >= 0 && length > 0 && start + length <= text.size())
                matches.append({start, length});
        }
    }
    std::sort(matches.begin(), matches.end(), [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    // Characters matched twice keep one emphasis: overlapping ranges merge.
    QList<TextRange> merged;
    for (const TextRange &range : matches) {
        // Ranges that touch also merge, because the test is <=. Example: in "3 out of 5 minutes",
        // [0,10) and [9,18) merge into start 0, length 18.
        if (!merged.isEmpty() && range.start <= merged.last().start + merged.last().length) {
            TextRange &last = merged.last();
            last.length = std::max(last.start + last.length, range.start + range.length) - last.start;
        } else {
            merged.append(range);
        }
    }
    return merged;
}

StyledText highlightedMetricsText(const QString &text)
{
    StyledText runs;
    qsizetype position = 0;
    for (const TextRange &range : metricRanges(text)) {
        if (range.start > position)
            runs.append({text.mid(position, range.start - position), InsightTextStyle::body});
        runs.append({text.mid(range.start, range.length), InsightTextStyle::metric});
        position = range.start + range.length;
    }
    // Empty text has no ranges, so this appends one empty body run; the result is never empty.
    // Example: "80% done" gives the metric run "80%" and the body run " done".
    if (position < text.size() || runs.isEmpty())
        runs.append({text.mid(position), InsightTextStyle::body});
    return runs;
}

QString combinedInsightText(const StructuredInsight &insight)
{
    const QString gap = QStringLiteral("\n\n");
    // Empty parts still leave their gaps, so the text always holds three blank-line breaks.
    return insight.headline + gap + insight.what + gap + insight.how + gap + insight.action;
}

WeeklyCardTexts weeklyCardTexts(const StructuredInsight &insight)
{
    return {insight.headline, humanizeMinutesInText(insight.what), humanizeMinutesInText(insight.how),
            humanizeMinutesInText(insight.action)};
}

InsightsPageSections insightsPageSections(bool hasLookingAhead, bool hasProgress, qsizetype weeklyCount,
                                          qsizetype observedPatternCount, bool localMode)
{
    InsightsPageSections sections;
    sections.progress = hasProgress;
    // Local mode returns early, so only progress and the note can be set; every AI section stays
    // false.
    if (localMode) {
        sections.accountServiceNote = true;
        return sections;
    }
    sections.lookingAhead = hasLookingAhead;
    sections.progress = hasProgress;
    sections.weekly = weeklyCount > 0;
    // The empty state and the footer can both be set. Example: no looking-ahead text, no weekly
    // cards and two observed patterns set both.
    sections.emptyState = !hasLookingAhead && weeklyCount == 0;
    sections.footer = hasLookingAhead || observedPatternCount > 0;
    return sections;
}

} // namespace tamlo
