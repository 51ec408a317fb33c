/*
 * Turns an AI service reply into a structured insight and keeps a weekly run free of repeats.
 * handleSonnetResult logs a failed request and runs validateInsightQuality, which has hard
 * rejections for empty texts or a bad fingerprint and soft style warnings; it then copies an
 * accepted reply into a StructuredInsight. collectTypeResult then takes each type's insight into
 * an InsightRunState. It drops the insight when its fingerprint key, or its same-data key of
 * figures extracted by regex from what and how, was already accepted. The regex helpers treat a
 * pattern that fails to compile as a non-match, and they keep a captured number only when it fits
 * 64 bits.
 */
#include "insights/InsightValidation.h"

#include "platform/Log.h"
#include "platform/Numeric.h"
#include "platform/RegularExpression.h"
#include "platform/Uuid.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace tamlo {

namespace {

// Each word is searched as a substring of the lower-cased action, so "will" also matches "willing"
// and "+" matches any plus sign.
const QStringList &outcomeWords()
{
    static const QStringList words{
        QStringLiteral("gain"),   QStringLiteral("save"),    QStringLiteral("reclaim"),   QStringLiteral("cut"),
        QStringLiteral("reduce"), QStringLiteral("improve"), QStringLiteral("expected:"), QStringLiteral("expected"),
        QStringLiteral("will"),   QStringLiteral("you'll"),  QStringLiteral("+"),
    };
    return words;
}

// Non-empty pieces between single blanks; tabs and line breaks do not separate.
QStringList blankSeparatedWords(const QString &text)
{
    // Only U+0020 splits, so "deep\tfocus" stays one word. Runs of blanks produce no empty words.
    return text.split(u' ', Qt::SkipEmptyParts);
}

// Decimal digits that fit a 64-bit signed integer.
std::optional<qint64> wholeNumber(const QString &text)
{
    // The digit check rejects signs and every other character, so toLongLong can fail here only on
    // overflow.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A pattern that does not compile counts as one that does not match.
std::optional<QRegularExpression> compile(const QString &pattern)
{
    try {
        return makeRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
    } catch (const RegularExpressionError &error) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [InsightValidation] Pattern does not compile: ") + error.message());
        return std::nullopt;
    }
}

// The number of the first pattern whose first match yields one.
std::optional<qint64> firstCount(const QString &text, std::initializer_list<const char16_t *> patterns)
{
    for (const char16_t *pattern : patterns) {
        // Each pattern is compiled again on every call; a failed compile only moves on to the next
        // pattern.
        const auto expression = compile(QString::fromUtf16(pattern));
        if (!expression)
            continue;
        const QRegularExpressionMatch match = expression->match(text);
        // A negative start means group 1 did not take part in the match.
        if (!match.hasMatch() || match.capturedStart(1) < 0)
            continue;
        // A match whose number does not fit 64 bits falls through to the next pattern instead of
        // ending the search.
        if (const auto number = wholeNumber(match.captured(1)))
            return number;
    }
    return std::nullopt;
}

// Every (name, number) pair of the pattern in text order, sorted by name (stable)
// and written name_number joined with "_".
std::optional<QString> comparisonPairs(const QString &text, const char16_t *pattern, bool blanksToUnderscores)
{
    const auto expression = compile(QString::fromUtf16(pattern));
    if (!expression)
        return std::nullopt;
    QList<std::pair<QString, qint64>> pairs;
    auto it = expression->globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart(1) < 0 || match.capturedStart(2) < 0)
            continue;
        const auto number = wholeNumber(match.captured(2));
        if (!number)
            continue;
        QString name = match.captured(1);
        if (blanksToUnderscores)
            name.replace(u' ', u'_');
        pairs.append({name, *number});
    }
    // A single pair compares nothing, so at least two are needed for a key.
    if (pairs.size() < 2)
        return std::nullopt;
    // Sorting by name makes the key independent of the order of mention. For example, "tuesday: 2
    // … monday: 5" gives "monday_5_tuesday_2", and the stable sort keeps text order for repeated
    // names.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList parts;
    for (const auto &[name, number] : pairs)
        parts << name + u'_' + QString::number(number);
    return parts.join(u'_');
}

} // namespace

InsightValidationResult validateInsightQuality(const SupabaseAIService::SonnetInsightResponse &response)
{
    // The references point into the response. The rules are checked in this order, so the first
    // empty text is the single rejection message.
    const struct
    {
        const QString &text;
        const char *message;
    } required[] = {
        {response.header, "Header is empty"},
        {response.what, "WHAT is empty"},
        {response.how, "HOW is empty"},
        {response.action, "ACTION is empty"},
    };
    for (const auto &rule : required) {
        // Trimming makes a whitespace-only text count as empty.
        if (rule.text.trimmed().isEmpty())
            return {false, {QString::fromUtf8(rule.message)}};
    }
    if (!response.fingerprint.isStructurallyValid())
        return {false, {QStringLiteral("Fingerprint structure invalid")}};

    QStringList warnings;
    const qsizetype headerWords = blankSeparatedWords(response.header).size();
    // Eight words pass; nine or more warn.
    if (headerWords >= 9)
        warnings << QStringLiteral("⚠️ Header too long (%1 words)").arg(headerWords);
    const qsizetype whatLength = graphemeCount(response.what);
    if (whatLength <= 49)
        warnings << QStringLiteral("⚠️ WHAT short (%1 chars)").arg(whatLength);
    const qsizetype howLength = graphemeCount(response.how);
    if (howLength <= 79)
        warnings << QStringLiteral("⚠️ HOW short (%1 chars)").arg(howLength);
    const double similarity = textSimilarity(response.what, response.how);
    // Scaled and truncated for the message; for example, a similarity of 0.756 shows as 75.
    if (similarity > 0.7)
        warnings << QStringLiteral("⚠️ WHAT/HOW too similar (%1%)").arg(truncToInt64(similarity * 100));
    const QString action = response.action.toLower();
    if (std::none_of(outcomeWords().begin(), outcomeWords().end(),
                     [&action](const QString &word) { return action.contains(word); }))
        warnings << QStringLiteral("⚠️ ACTION missing outcome indicator");
    const qsizetype actionLength = graphemeCount(response.action);
    // Actions of 15 to 100 graphemes pass without a length warning.
    if (actionLength < 15)
        warnings << QStringLiteral("⚠️ ACTION too short (%1 chars)").arg(actionLength);
    if (actionLength > 100)
        warnings << QStringLiteral("⚠️ ACTION too long (%1 chars)").arg(actionLength);
    // Warnings never reject; the reply stays valid with them.
    return {true, warnings};
}

double textSimilarity(const QString &a, const QString &b)
{
    const QStringList wordsA = blankSeparatedWords(a.toLower());
    const QStringList wordsB = blankSeparatedWords(b.toLower());
    const QSet<QString> setA(wordsA.begin(), wordsA.end());
    const QSet<QString> setB(wordsB.begin(), wordsB.end());
    if (setA.isEmpty() || setB.isEmpty())
        return 0;
    // The sets are copied because intersect and unite change the set they are called on.
    const qsizetype common = QSet<QString>(setA).intersect(setB).size();
    const qsizetype either = QSet<QString>(setA).unite(setB).size();
    // For example, "focus peaks mornings" against "focus peaks after lunch" shares 2 of 5 distinct
    // words, which gives 0.4.
    return double(common) / double(either);
}

std::optional<StructuredInsight> handleSonnetResult(const SupabaseAIService::Result &report, const QDateTime &now)
{
    if (const auto *error = std::get_if<SupabaseAIError>(&report)) {
        TAMLO_DEBUG(QStringLiteral("❌ [AIInsightEngine] Request failed: ") + error->errorDescription());
        return std::nullopt;
    }
    const auto &response = std::get<SupabaseAIService::SonnetInsightResponse>(report);
    const InsightValidationResult validation = validateInsightQuality(response);
    if (!validation.isValid) {
        // On rejection the list holds exactly one message.
        TAMLO_DEBUG(QStringLiteral("❌ [AIInsightEngine] Insight rejected: ") + validation.messages.join(u' '));
        return std::nullopt;
    }
    for (const QString &warning : validation.messages)
        TAMLO_DEBUG(QStringLiteral("[AIInsightEngine] ") + warning);
    TAMLO_DEBUG(QStringLiteral("✅ [AIInsightEngine] Insight accepted: ") + response.header);

    StructuredInsight insight;
    insight.id = newUuid();
    insight.headline = response.header;
    insight.what = response.what;
    insight.how = response.how;
    insight.action = response.action;
    insight.pattern = DetectedPattern::fromAiReply();
    insight.timestamp = now;
    insight.fingerprint = response.fingerprint;
    insight.primaryEntity = response.primaryEntity;
    return insight;
}

QString fingerprintKey(const StructuredInsight &insight)
{
    const QString unknown = QStringLiteral("unknown");
    const auto &f = insight.fingerprint;
    // A reply without a fingerprint and entity gives "unknown_unknown_unknown_unknown".
    return (f ? f->patternType : unknown) + u'_' + (f ? f->primaryMetric : unknown) + u'_' +
           (f ? f->timeScope : unknown) + u'_' + insight.primaryEntity.value_or(unknown);
}

QString sameDataKey(const StructuredInsight &insight)
{
    const QString text = (insight.what + u' ' + insight.how).toLower();

    // For example, "3 deep sessions in the morning" yields 3 from the first pattern, and the later
    // patterns are tried only when it yields nothing.
    const auto morning = firstCount(
        text,
        {
            uR"((\d+)\s*(?:deep\s+)?(?:sessions?|blocks?|times?)\s*(?:in\s+the\s+)?(?:morning|before\s+noon|am\b))",
            uR"(morning\s*(?:sessions?|blocks?)?[:\s]+(\d+))",
            uR"((\d+)\s*(?:deep\s+)?(?:sessions?|blocks?)\s*before\s*(?:12|noon))",
        });
    const auto afternoon = firstCount(
        text, {
                  uR"((\d+)\s*(?:deep\s+)?(?:sessions?|blocks?|times?)\s*(?:in\s+the\s+)?(?:afternoon|evening|pm\b))",
                  uR"((?:only\s+)?(\d+)\s*(?:deep\s+)?(?:sessions?|blocks?)\s*(?:after\s+(?:lunch|noon|12)))",
                  uR"(afternoon\s*(?:sessions?|blocks?)?[:\s]+(\d+))",
              });
    // Both halves are needed; one alone falls through to the day and place comparisons.
    if (morning && afternoon)
        return QStringLiteral("morning_afternoon_%1_%2").arg(*morning).arg(*afternoon);

    if (const auto days =
            comparisonPairs(text, uR"((monday|tuesday|wednesday|thursday|friday|saturday|sunday)[:\s]+(\d+))", false))
        return QStringLiteral("day_comparison_") + *days;
    if (const auto places =
            comparisonPairs(text, uR"((home|office|coffee\s*shop|café|library|coworking)[:\s]+(\d+))", true))
        return QStringLiteral("location_comparison_") + *places;
    // An empty key is never checked or recorded, so insights without recognised figures never
    // block each other.
    return {};
}

void collectTypeResult(const QString &insightType, const std::optional<StructuredInsight> &insight,
                       InsightRunState &run)
{
    // The count drops before any early return, so every call lowers it exactly once, whether the
    // insight is then dropped or accepted.
    --run.outstanding;
    // After the deadline even a valid insight is dropped, and nothing is recorded for it.
    if (run.timedOut) {
        TAMLO_DEBUG(QStringLiteral("⏰ [AIInsightEngine] ") + insightType +
                    QStringLiteral(" answered after the deadline, dropped"));
        return;
    }
    if (!insight) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [AIInsightEngine] No insight for ") + insightType);
        return;
    }
    const QString key = fingerprintKey(*insight);
    const QString dataKey = sameDataKey(*insight);
    if (run.seenFingerprintKeys.contains(key)) {
        TAMLO_DEBUG(QStringLiteral("🔁 [AIInsightEngine] Duplicate fingerprint for ") + insightType +
                    QStringLiteral(": ") + key);
        return;
    }
    if (!dataKey.isEmpty() && run.seenSameDataKeys.contains(dataKey)) {
        TAMLO_DEBUG(QStringLiteral("🔁 [AIInsightEngine] Same data for ") + insightType + QStringLiteral(": ") +
                    dataKey);
        return;
    }
    // Keys are recorded only on acceptance, so a dropped insight does not block later ones.
    run.accepted.append(*insight);
    run.seenFingerprintKeys.insert(key);
    if (!dataKey.isEmpty())
        run.seenSameDataKeys.insert(dataKey);
    TAMLO_DEBUG(QStringLiteral("✅ [AIInsightEngine] Accepted ") + insightType + QStringLiteral(": ") +
                insight->headline);
}

} // namespace tamlo
