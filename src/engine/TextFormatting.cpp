#include "engine/TextFormatting.h"

#include "platform/Numeric.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace tamlo {

namespace {

// Hours, minutes of the hour and seconds of the minute of a whole number of
// seconds; division truncates and remainders keep the sign of the total.
struct Parts
{
    qint64 hours;
    qint64 minutes;
    qint64 seconds;
};

Parts split(qint64 total)
{
    return Parts{total / 3600, (total % 3600) / 60, total % 60};
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatDuration(double seconds)
{
    const qint64 s = truncToInt64(seconds);
    const Parts p = split(s);
    if (s < 3600)
        return QStringLiteral("%1m").arg(p.minutes);
    return QStringLiteral("%1h %2m").arg(p.hours).arg(p.minutes);
}

QString formatClockTime(double seconds)
{
    const qint64 s = truncToInt64(seconds);
    // The branch follows s itself; the numbers come from s clamped at 0.
    const Parts p = split(s > 0 ? s : 0);
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(p.minutes).arg(twoDigits(p.seconds));
    return QStringLiteral("%1:%2:%3").arg(p.hours).arg(twoDigits(p.minutes), twoDigits(p.seconds));
}

QString formatElapsedTime(double seconds)
{
    const qint64 s = truncToInt64(seconds);
    const Parts p = split(s);
    if (s < 3600)
        return QStringLiteral("%1m %2s").arg(p.minutes).arg(p.seconds);
    return QStringLiteral("%1h %2m %3s").arg(p.hours).arg(p.minutes).arg(p.seconds);
}

QString formatTimeOfDay(const QDateTime &moment)
{
    return formatTimeOfDay(moment, QLocale());
}

QString formatTimeOfDay(const QDateTime &moment, const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return locale.toString(moment.toLocalTime().time(), format);
}

QString formatTimeRange(const QDateTime &start, const QDateTime &end)
{
    return formatTimeOfDay(start) + QStringLiteral(" - ") + formatTimeOfDay(end);
}

QString formatFixedTimeOfDay(const QDateTime &moment)
{
    // Qt's "AP" is the locale's AM or PM text; with it "h" counts 1 to 12.
    return QLocale().toString(moment.toLocalTime().time(), QStringLiteral("h:mm AP"));
}

QString formatFigure(const char *format, double value)
{
    // C's formatter, not Qt's: Qt rounds exact halves away from zero.
    char text[64];
    std::snprintf(text, sizeof text, format, std::isfinite(value) ? value : 0.0);
    return QString::fromLatin1(text);
}

QString formatPercent(double percent)
{
    return formatFigure("%.0f%%", percent);
}

QString formatSignedPercent(double percent)
{
    return formatFigure("%+.0f%%", percent);
}

QString countText(qint64 count, const QString &singular, const QString &plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

LinearGradient focusLevelGradient(FocusLevel level)
{
    switch (level) {
    case FocusLevel::idle:
        return LinearGradient{{SystemColor::gray}};
    case FocusLevel::warmUp:
        return LinearGradient{{SystemColor::orange, SystemColor::yellow}};
    case FocusLevel::deep1:
        return LinearGradient{{SystemColor::blue, SystemColor::cyan}};
    case FocusLevel::deep2:
        return LinearGradient{{SystemColor::purple, SystemColor::pink}};
    case FocusLevel::deep3:
        return LinearGradient{{SystemColor::pink, SystemColor::red}};
    }
    return LinearGradient{{SystemColor::gray}};
}

} // namespace tamlo
