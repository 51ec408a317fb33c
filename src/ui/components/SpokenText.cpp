#include "ui/components/SpokenText.h"

#include "engine/TextFormatting.h"

#include <QStringList>
#include <QWidget>

#include <cmath>

namespace tamlo {

QString spokenDuration(double seconds)
{
    const long long total = std::isfinite(seconds) && seconds > 0 ? (long long)std::floor(seconds) : 0;
    const long long hours = total / 3600;
    const long long minutes = total % 3600 / 60;
    const long long rest = total % 60;
    QStringList parts;
    if (hours > 0)
        parts << countText(hours, QStringLiteral("hour"), QStringLiteral("hours"));
    if (minutes > 0)
        parts << countText(minutes, QStringLiteral("minute"), QStringLiteral("minutes"));
    if (rest > 0 || parts.isEmpty())
        parts << countText(rest, QStringLiteral("second"), QStringLiteral("seconds"));
    return parts.join(QLatin1Char(' '));
}

QString spokenMinutes(double seconds)
{
    const long long total = std::isfinite(seconds) && seconds > 0 ? (long long)std::floor(seconds) : 0;
    if (total < 60)
        return QStringLiteral("less than a minute");
    return spokenDuration(double(total - total % 60));
}

QString spokenHour(int hour)
{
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
        const bool joiner =
            code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0x1F3FB && code <= 0x1F3FF);
        if (!pictograph && !joiner)
            kept += QString::fromUcs4(&code, 1);
    }
    return kept.simplified();
}

QString liveCardName(FocusLevel level)
{
    return QStringLiteral("Focus level: ") + displayName(level);
}

QString liveCardDescription(const LiveSessionFacts &facts)
{
    QStringList sentences;
    if (facts.active) {
        sentences << QStringLiteral("Session ") + (facts.secondsShown ? spokenDuration(facts.elapsedSeconds)
                                                                      : spokenMinutes(facts.elapsedSeconds));
        if (facts.timeToNextLevel) {
            // The wait is rounded up: "in 1 minute" until the level comes.
            const double left = std::max(0.0, *facts.timeToNextLevel);
            sentences << QStringLiteral("Next level in ") + spokenMinutes(std::ceil(left / 60) * 60);
        } else {
            sentences << QStringLiteral("In peak state");
        }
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
    return sentences.join(QStringLiteral(". "));
}

QString trayToolTip(bool active, FocusLevel level, double elapsedSeconds)
{
    if (!active)
        return QStringLiteral("Tamlo");
    const long long minutes =
        std::isfinite(elapsedSeconds) && elapsedSeconds > 0 ? (long long)std::floor(elapsedSeconds / 60) : 0;
    return QStringLiteral("Tamlo — ") + displayName(level) + QStringLiteral(", ") + QString::number(minutes) +
           QStringLiteral(" min");
}

void setAccessibleNameIfChanged(QWidget *widget, const QString &name)
{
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
