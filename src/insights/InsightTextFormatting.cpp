/*
 * Rewrites minute figures in insight text as hours and minutes, in two regex passes. The first
 * pass rewrites spelled-out "N minute(s)" and the second rewrites compact "Nm" tokens. Each pass
 * first collects all of its matches and then replaces them back to front. A figure is rewritten
 * only when its digits parse into 64 bits and reach 60; anything else keeps its text. A pattern
 * that fails to compile skips only its own pass.
 */
#include "insights/InsightTextFormatting.h"

#include "platform/RegularExpression.h"

#include <QList>
#include <QRegularExpression>

#include <limits>
#include <optional>

namespace tamlo {

namespace {

// Below an hour, the words form would only restate the figure, so such figures are left exactly as
// written.
constexpr qint64 kSmallestRewritten = 60;

QString counted(qint64 count, const char *unit)
{
    // The "s" is dropped only for a count of exactly 1, giving "1 hour" but "0 minutes" and "2
    // hours".
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit) + QLatin1String(count == 1 ? "" : "s");
}

// Decimal ASCII digits into 64 bits; nothing for an empty run, digits of other
// scripts or a number that does not fit.
std::optional<qint64> parseDigits(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // The overflow test runs before multiplying, so value * 10 + digit can never exceed the
        // qint64 maximum. A run that would exceed it yields nothing.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// One pass: every match found at once, then replaced from the last to the first so
// that no replacement moves a match still to come.
QString rewriteMatches(const QString &text, const QRegularExpression &expression, QString (*format)(qint64))
{
    QList<QRegularExpressionMatch> matches;
    for (auto it = expression.globalMatch(text); it.hasNext();)
        matches.append(it.next());

    QString result = text;
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        const qsizetype digitsStart = match->capturedStart(1);
        const qsizetype digitsLength = match->capturedLength(1);
        // Offsets come from the original text, but since replacements run back to front, the
        // region for this match is still unchanged. The bounds are checked anyway before slicing.
        if (digitsStart < 0 || digitsLength <= 0 || digitsStart + digitsLength > result.size())
            continue;
        const auto minutes = parseDigits(QStringView(result).mid(digitsStart, digitsLength));
        if (!minutes || *minutes < kSmallestRewritten)
            continue;
        const qsizetype start = match->capturedStart(0);
        const qsizetype length = match->capturedLength(0);
        if (start < 0 || start + length > result.size())
            continue;
        // Replacing from the end keeps the offsets of the earlier, still pending matches valid
        // even when the new text differs in length.
        result.replace(start, length, format(*minutes));
    }
    return result;
}

} // namespace

// For example, 90 gives hours 1 and rest 30, so "1 hour 30 minutes". 120 gives rest 0, so "2
// hours". 45 gives "45 minutes".
QString formatMinutesAsWords(qint64 minutes)
{
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (minutes < 60)
        return counted(rest, "minute");
    if (rest == 0)
        return counted(hours, "hour");
    return counted(hours, "hour") + QLatin1Char(' ') + counted(rest, "minute");
}

QString formatMinutesCompact(qint64 minutes)
{
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    // For example, 75 gives "1h 15m", 120 gives "2h", and 45 gives "45m".
    if (minutes >= 60 && rest > 0)
        return QString::number(hours) + QLatin1String("h ") + QString::number(rest) + QLatin1Char('m');
    if (minutes >= 60)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(rest) + QLatin1Char('m');
}

QString humanizeMinutesInText(const QString &text)
{
    QString result = text;
    try {
        // Pass one turns "took 90 minutes" into "took 1 hour 30 minutes". The leftover "30
        // minutes" is below 60, so pass two leaves it alone.
        result = rewriteMatches(
            result,
            makeRegularExpression(QStringLiteral("(\\d+)\\s*minutes?"), QRegularExpression::CaseInsensitiveOption),
            formatMinutesAsWords);
    } catch (const RegularExpressionError &) {
        // the pass is skipped
    }
    try {
        // The word boundaries on both sides mean "120m" becomes "2h", but "120min" has a letter
        // after the m and is not matched.
        result = rewriteMatches(result, makeRegularExpression(QStringLiteral("\\b(\\d+)m\\b")), formatMinutesCompact);
    } catch (const RegularExpressionError &) {
        // the text stays as pass one left it
    }
    return result;
}

} // namespace tamlo
