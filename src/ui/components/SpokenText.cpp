/*
 * Turns numbers into the words screen readers say: durations, ages, hours of the day, and short
 * figures such as "1h 5m" or "7d". It also builds the live session card's name and description.
 * Every duration first becomes whole non-negative seconds, then hours, minutes and seconds. Emoji
 * are stripped, and accessible texts are set only when they differ.
 */
#include "ui/components/SpokenText.h"

#include "engine/TextFormatting.h"
#include "platform/RegularExpression.h"

#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <cmath>

namespace tamlo {

namespace {

// Whole seconds, never below 0 (a value that is not finite counts as 0).
long long spokenWholeSeconds(double seconds)
{
    // Examples: 59.9 gives 59, -3 gives 0 and NaN gives 0.
    return std::isfinite(seconds) && seconds > 0 ? (long long)std::floor(seconds) : 0;
}

// Hours and minutes, leaving out the parts that are zero; with seconds, the seconds
// too. The last unit stands when everything is zero ("0 seconds", "0 minutes").
QString spokenUnitsOf(long long total, bool withSeconds)
{
    // Example: 3725 gives 1 hour, 2 minutes and 5 seconds. 3600 gives the hour part only.
    const long long hours = total / 3600;
    const long long minutes = total % 3600 / 60;
    const long long rest = total % 60;
    QStringList parts;
    if (hours > 0)
        parts << countText(hours, QStringLiteral("hour"), QStringLiteral("hours"));
    // Without seconds, minutes are the fallback unit, so 0 or 45 seconds give a minutes part with
    // 0.
    if (minutes > 0 || (!withSeconds && parts.isEmpty()))
        parts << countText(minutes, QStringLiteral("minute"), QStringLiteral("minutes"));
    if (withSeconds && (rest > 0 || parts.isEmpty()))
        parts << countText(rest, QStringLiteral("second"), QStringLiteral("seconds"));
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString spokenDuration(double seconds)
{
    return spokenUnitsOf(spokenWholeSeconds(seconds), true);
}

QString spokenMinutes(double seconds)
{
    const long long total = spokenWholeSeconds(seconds);
    if (total < 60)
        return QStringLiteral("less than a minute");
    return spokenUnitsOf(total, false);
}

QString spokenHoursAndMinutes(double seconds)
{
    return spokenUnitsOf(spokenWholeSeconds(seconds), false);
}

QString spokenAge(double seconds)
{
    const long long age = spokenWholeSeconds(seconds);
    if (age < 60)
        return QStringLiteral("now");
    // Example: 7300 seconds is 7300/3600 = 2 hours ago, counted down to whole units.
    if (age < 3600)
        return countText(age / 60, QStringLiteral("minute"), QStringLiteral("minutes")) + QStringLiteral(" ago");
    if (age < 86400)
        return countText(age / 3600, QStringLiteral("hour"), QStringLiteral("hours")) + QStringLiteral(" ago");
    return spokenDays(age / 86400) + QStringLiteral(" ago");
}

QString spokenActivity(const QString &category, const std::optional<QString> &app, double elapsedSeconds)
{
    return category + (app ? QStringLiteral(" in ") + *app : QString()) + QStringLiteral(", ") +
           spokenHoursAndMinutes(elapsedSeconds);
}

QString spokenFigure(const QString &drawn)
{
    // The regular expressions are built once and reused.
    static const QRegularExpression duration = makeRegularExpression(QStringLiteral("^(?:([0-9]+)h )?([0-9]+)m$"));
    static const QRegularExpression days = makeRegularExpression(QStringLiteral("^([0-9]+)d$"));
    if (const QRegularExpressionMatch match = duration.match(drawn); match.hasMatch())
        return spokenHoursAndMinutes(match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60);
    if (const QRegularExpressionMatch match = days.match(drawn); match.hasMatch())
        return spokenDays(match.captured(1).toLongLong());
    // Any other form is returned exactly as drawn.
    return drawn;
}

QString spokenDays(qint64 days)
{
    return countText(days, QStringLiteral("day"), QStringLiteral("days"));
}

QString spokenHour(int hour)
{
    // Wraps any integer into 0–23: -1 gives 23 ("11 p.m."), 0 gives "12 a.m." and 12 gives "12
    // p.m.".
    const int h = ((hour % 24) + 24) % 24;
    const int shown = h % 12 == 0 ? 12 : h % 12;
    return QString::number(shown) + (h < 12 ? QStringLiteral(" a.m.") : QStringLiteral(" p.m."));
}

QString withoutEmoji(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        const bool pictograph = QChar::category(code) == QChar::Symbol_Other;
        // Also drops the zero-width joiner, the variation selectors and the skin-tone modifiers
        // that combine with emoji.
        const bool joiner =
            code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0x1F3FB && code <= 0x1F3FF);
        if (!pictograph && !joiner)
            kept += QString::fromUcs4(&code, 1);
    }
    // simplified() collapses the spaces left behind, so "Work 💻 time" becomes "Work time".
    return kept.simplified();
}

QString liveCardName(FocusLevel level)
{
    return QStringLiteral("Focus level: ") + displayName(level);
}

QString liveCardDescription(const LiveSessionFacts &facts)
{
    const auto said = [&facts](double seconds) {
        // Seconds are spoken only when the card shows them. Otherwise minute wording is used, with
        // "less than a minute" below 60.
        return facts.secondsShown ? spokenDuration(seconds) : spokenMinutes(seconds);
    };
    QStringList sentences;
    if (facts.active || facts.paused) {
        sentences << (facts.active ? QStringLiteral("Session ") : QStringLiteral("Session paused at ")) +
                         said(facts.sessionSeconds);
        if (facts.timeToNextLevel)
            sentences << QStringLiteral("Next level in ") + said(std::max(0.0, *facts.timeToNextLevel));
        else
            sentences << QStringLiteral("In peak state");
    } else {
        sentences << QStringLiteral("No session running");
    }
    QString score;
    if (facts.scoreLoading)
        score = QStringLiteral("loading");
    else if (facts.yesterdayScore)
        score = QString::number(*facts.yesterdayScore);
    else
        score = QStringLiteral("none");
    sentences << QStringLiteral("Yesterday's score: ") + score;
    // Sentences are joined with ". " and get no final period.
    return sentences.join(QStringLiteral(". "));
}

void setAccessibleNameIfChanged(QWidget *widget, const QString &name)
{
    // Only a different name is set, so an unchanged one does not reach screen readers again. A
    // null widget is ignored.
    if (widget && widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setAccessibleDescriptionIfChanged(QWidget *widget, const QString &description)
{
    if (widget && widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

void setAccessibleTexts(QWidget *widget, const QString &name, const QString &description)
{
    setAccessibleNameIfChanged(widget, name);
    setAccessibleDescriptionIfChanged(widget, description);
}

} // namespace tamlo
