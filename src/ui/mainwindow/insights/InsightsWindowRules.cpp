/*
 * Pure mappings from the model's counts, scores and insight texts to what the Insights page shows:
 * which sections are visible, the score band names and ring values, how text splits into
 * paragraphs, and the symbols and colours picked by position. The functions hold no mutable state;
 * the only stored data are constant lookup tables.
 */
#include "ui/mainwindow/insights/InsightsWindowRules.h"

#include "engine/TextFormatting.h"
#include "ui/components/Theme.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace tamlo {

InsightsWindowSections insightsWindowSections(bool hasLookingAhead, qsizetype weeklyCount, qsizetype patternCount,
                                              bool localMode)
{
    InsightsWindowSections sections;
    // Local mode overrides every count, and all other flags stay false.
    if (localMode) {
        sections.accountServiceNote = true;
        return sections;
    }
    sections.lookingAhead = hasLookingAhead;
    sections.weekly = weeklyCount > 0;
    sections.observedPatterns = patternCount > 0;
    // Example: (false, 0, 2) shows patterns only. The page is not locked and shows no footer,
    // since only looking-ahead or weekly cards bring one.
    sections.locked = !hasLookingAhead && weeklyCount == 0 && patternCount == 0;
    sections.footer = hasLookingAhead || weeklyCount > 0;
    return sections;
}

QString scoreLabel(int overallScore)
{
    // The bands are checked as closed ranges, so 79 is Focused and 80 is Deep Focus. Negative
    // scores and anything above 100 fall through to the final text.
    if (overallScore >= 80 && overallScore <= 100)
        return QStringLiteral("Deep Focus");
    if (overallScore >= 60 && overallScore <= 79)
        return QStringLiteral("Focused");
    if (overallScore >= 40 && overallScore <= 59)
        return QStringLiteral("Building");
    if (overallScore >= 20 && overallScore <= 39)
        return QStringLiteral("Warming Up");
    return QStringLiteral("Getting Started");
}

double scoreRingFraction(int overallScore)
{
    // Examples: 45 gives 0.45, 130 gives 1.0 and -5 gives 0.
    return std::clamp(overallScore / 100.0, 0.0, 1.0);
}

QString scoreRingText(const FocusScoreData &score)
{
    return QString::number(score.overallScore);
}

QColor scoreRingColor(const FocusScoreData &score)
{
    return toQColor(score.color());
}

QString scoreHoursText(double hoursTracked)
{
    // NaN, infinities and negative hours all become 0 before formatting.
    const double hours = std::isfinite(hoursTracked) ? std::max(hoursTracked, 0.0) : 0.0;
    return formatFigure("%.1fh yesterday", hours);
}

QStringList insightParagraphs(const QString &text)
{
    QStringList paragraphs;
    // The text is split only on two adjacent line breaks. Three breaks cut once and leave a
    // leading break that trimming removes. A line holding only spaces between two breaks does not
    // cut.
    for (const QString &piece : text.split(QStringLiteral("\n\n"))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            paragraphs << trimmed;
    }
    return paragraphs;
}

QString lookingAheadSymbol(qsizetype position)
{
    static const std::array<QString, 4> symbols{QStringLiteral("target"),
                                                QStringLiteral("exclamationmark.triangle.fill"),
                                                QStringLiteral("chart.bar.fill"), QStringLiteral("lightbulb.fill")};
    // std::abs keeps negative positions in range; for example, both 5 and -5 give index 1.
    return symbols[std::size_t(std::abs(position) % 4)];
}

QColor lookingAheadColor(qsizetype position)
{
    // The array is built on each call, so it reads the theme's colours as they are now.
    const std::array<QColor, 4> colors{Theme::accent(), Theme::amber(), Theme::teal(), Theme::positive()};
    return colors[std::size_t(std::abs(position) % 4)];
}

QColor insightAccent(qsizetype position)
{
    const std::array<QColor, 5> accents{Theme::accent(), Theme::teal(), Theme::blue(), Theme::amber(),
                                        Theme::positive()};
    // Example: position 7 gives 7 % 5 = 2, the blue accent.
    return accents[std::size_t(std::abs(position) % 5)];
}

QString patternIcon(const StructuredInsight &insight)
{
    struct Group
    {
        QStringList words;
        QString symbol;
    };
    static const QList<Group> groups{
        {{"morning", "afternoon", "time", "hour"}, "clock.fill"},
        {{"app", "browser", "switch"}, "app.fill"},
        {{"session", "quit", "abandon"}, "arrow.uturn.backward"},
        {{"week", "day", "monday", "saturday", "sunday"}, "calendar"},
        {{"focus", "deep work", "distract"}, "eye.fill"},
    };
    // Headline and what are joined by a space and lowered once. The keywords are all lower case,
    // so matching ignores case; being substring tests, "day" also matches "today".
    const QString text = (insight.headline + u' ' + insight.what).toLower();
    // Groups are tried in list order and the first group with any hit wins. A text naming both
    // "morning" and "app" therefore gets the clock symbol.
    for (const Group &group : groups) {
        if (std::any_of(group.words.begin(), group.words.end(),
                        [&](const QString &word) { return text.contains(word); }))
            return group.symbol;
    }
    return QStringLiteral("sparkle");
}

} // namespace tamlo
