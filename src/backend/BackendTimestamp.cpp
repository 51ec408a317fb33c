/*
 * Parses the backend's timestamp texts into UTC moments with one regular expression. That parser
 * is also wrapped as strict JSON readers, which throw when a present text is not a timestamp.
 */
#include "backend/BackendTimestamp.h"

#include "platform/Json.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tamlo {

std::optional<QDateTime> parseBackendTimestamp(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T "
                       "](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(?:(Z)|([+-])(\\d{2})(?::?(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is padded with zeros and cut to three digits: "5" becomes 500 ms and "123456"
    // becomes 123 ms, so digits past milliseconds are dropped rather than rounded.
    const int milliseconds =
        m.capturedLength(7) > 0 ? QString(m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), milliseconds);
    // The pattern accepts any two digits, so out-of-range values such as month 13 or hour 24 are
    // only caught here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Group 9 is the sign; with "Z" or no zone at all the offset stays 0, meaning UTC. Example:
    // "+05:30" gives 5*3600+30*60 = 19800 seconds, and "-0530" gives -19800.
    if (m.capturedLength(9) > 0) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.capturedLength(11) > 0 ? m.captured(11).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    }
    const QDateTime moment(date, time, QTimeZone(offsetSeconds));
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

namespace json {

namespace {

QDateTime toTimestamp(const QString &text, const QString &key)
{
    const auto moment = parseBackendTimestamp(text);
    if (!moment)
        throw DecodeError(QStringLiteral("\"%1\": not a timestamp").arg(key));
    return *moment;
}

} // namespace

QDateTime requiredTimestamp(const QJsonObject &o, const QString &key)
{
    return toTimestamp(requiredString(o, key), key);
}

std::optional<QDateTime> optionalTimestamp(const QJsonObject &o, const QString &key)
{
    // When optionalString yields a text, that text must parse; a present but malformed value
    // throws rather than counting as absent.
    const auto text = optionalString(o, key);
    if (!text)
        return std::nullopt;
    return toTimestamp(*text, key);
}

} // namespace json

} // namespace tamlo
