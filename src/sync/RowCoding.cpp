/*
 * Converts between backend row fields and JSON: strict number and interval reading, a fixed UTC
 * date text for requests and its ISO 8601 reader, and the checked readers and writers in rowjson
 * that the row types call. Writers throw RowEncodingError when a value cannot go into JSON or into
 * the date text, and readers throw json::DecodeError naming the key. Dates take one of two forms,
 * picked by the DateCoding the caller passes, so one row can go to the backend as text and to the
 * queue file as a number.
 */
#include "sync/RowCoding.h"

#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include <QTimeZone>

#include <cmath>
#include <locale.h>
#include <stdlib.h>

namespace tamlo {

namespace {

// The Julian day number of 1970-01-01: subtracting it from a date's Julian day gives days since
// the Unix epoch, which parseBackendDate turns into milliseconds without going through a time
// zone.
constexpr qint64 kUnixEpochJulianDay = 2440588;
constexpr qint64 kMsPerDay = 86400000;

// The C locale, made once: strtod_l reads in it whatever the process locale is.
locale_t cLocale()
{
    // Made on first use and kept for the life of the process; with it "1.5" reads as 1.5 even when
    // the process locale writes decimals with a comma.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isCBlank(QChar c)
{
    // These are the characters strtod skips before a number; parseDouble refuses a text that
    // starts with one, since strtod would otherwise accept " 1".
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Reads `count` ASCII digits at pos; -1 when there are not that many.
int digits(const QString &text, qsizetype pos, int count)
{
    // Running past the end gives -1 rather than failing, so every caller tests each result for a
    // negative value.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(pos + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

// Writes exactly width digits, zero-padded, keeping only the lowest ones: 7 at width 2 gives "07",
// and 12345 at width 4 gives "2345", which is why rowjson::date refuses years above 9999 before
// calling backendDateText.
void appendDigits(QString &out, int value, int width)
{
    char buffer[8];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1StringView(buffer, width));
}

} // namespace

RowEncodingError::RowEncodingError(const QString &message)
    : std::runtime_error(message.toStdString())
{}

std::optional<double> parseDouble(const QString &text)
{
    // strtod reports where it stopped through end, so "1.5x" stops at 'x' and is refused because
    // end falls short of the whole byte length; a non-ASCII character stops it the same way.
    if (text.isEmpty() || isCBlank(text.front()))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double value = strtod_l(begin, &end, cLocale());
    if (end != begin + bytes.size())
        return std::nullopt;
    return value;
}

double parseIntervalSeconds(const QString &text)
{
    // Exactly three pieces are needed, and KeepEmptyParts keeps "1::2" at three pieces whose empty
    // middle parseDouble refuses. Example: "01:30:15.5" gives 3600 + 1800 + 15.5 = 5415.5 seconds,
    // and "-1:0:0" gives -3600.
    const QStringList pieces = text.split(u':', Qt::KeepEmptyParts);
    if (pieces.size() == 3) {
        const auto hours = parseDouble(pieces[0]);
        const auto minutes = parseDouble(pieces[1]);
        const auto seconds = parseDouble(pieces[2]);
        if (hours && minutes && seconds) {
            const double total = *hours * 3600 + *minutes * 60 + *seconds;
            // "inf:0:0" would put a duration into the session files that JSON cannot hold.
            if (std::isfinite(total))
                return total;
        }
    }
    // Every failure, whatever its shape, ends here and reads as a zero duration.
    TAMLO_DEBUG(QStringLiteral("[SupabaseModels] Failed to parse interval: '") + text +
                QStringLiteral("' — defaulting to 0"));
    return 0;
}

QString backendDateText(const QDateTime &moment)
{
    const QDateTime utc = moment.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    QString out;
    // 23 is the length of "yyyy-MM-ddTHH:mm:ss.zzz"; the moment is made UTC first and no zone
    // designator is written, so parseBackendDate reads it back as UTC.
    out.reserve(23);
    appendDigits(out, date.year(), 4);
    out.append(u'-');
    appendDigits(out, date.month(), 2);
    out.append(u'-');
    appendDigits(out, date.day(), 2);
    out.append(u'T');
    appendDigits(out, time.hour(), 2);
    out.append(u':');
    appendDigits(out, time.minute(), 2);
    out.append(u':');
    appendDigits(out, time.second(), 2);
    out.append(u'.');
    appendDigits(out, time.msec(), 3);
    return out;
}

std::optional<QDateTime> parseBackendDate(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ss
    if (text.size() < 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':' ||
        text.at(16) != u':')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // QDate refuses impossible days such as February 30, so only hour, minute and second need
    // range checks of their own.
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    qsizetype pos = 19;
    double fraction = 0;
    // Any number of fraction digits is read, each weighted a tenth of the one before; a dot with
    // no digit after it is refused. ".25" adds 0.25 s, rounded to 250 ms below.
    if (pos < text.size() && text.at(pos) == u'.') {
        ++pos;
        double scale = 0.1;
        const qsizetype first = pos;
        while (pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
            fraction += scale * (text.at(pos).unicode() - u'0');
            scale /= 10;
            ++pos;
        }
        if (pos == first)
            return std::nullopt;
    }

    qint64 offsetSeconds = 0;
    // After seconds and fraction only "Z", a signed offset or nothing may follow; nothing and "Z"
    // both mean UTC.
    if (pos < text.size()) {
        const QChar sign = text.at(pos);
        if (sign == u'Z') {
            ++pos;
        } else if (sign == u'+' || sign == u'-') {
            const int offsetHours = digits(text, pos + 1, 2);
            if (offsetHours < 0)
                return std::nullopt;
            // "+05" ends here with zero minutes; "+0530" and "+05:30" both go on to read two
            // minute digits, the colon being optional.
            pos += 3;
            int offsetMinutes = 0;
            if (pos < text.size()) {
                if (text.at(pos) == u':')
                    ++pos;
                offsetMinutes = digits(text, pos, 2);
                if (offsetMinutes < 0)
                    return std::nullopt;
                pos += 2;
            }
            if (offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    // Any character left over, such as a second designator, refuses the whole text.
    if (pos != text.size())
        return std::nullopt;

    // Worked: "2025-03-01T08:15:30.250+02:00" has offsetSeconds 7200, so the time part is (29730 -
    // 7200) * 1000 = 22530000 ms, 06:15:30 UTC, plus 250 ms from the fraction.
    const qint64 ms = (date.toJulianDay() - kUnixEpochJulianDay) * kMsPerDay +
                      ((hour * 60 + minute) * 60 + second - offsetSeconds) * 1000 +
                      qint64(std::llround(fraction * 1000));
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

namespace rowjson {

QJsonValue date(const QDateTime &moment, DateCoding coding)
{
    // An invalid moment cannot be written in either coding, so it stops the row's encoding.
    if (!moment.isValid())
        throw RowEncodingError(QStringLiteral("a date is not valid"));
    // The year is checked in UTC, the form the text is written in, so that it fits
    // backendDateText's four digits.
    if (coding == DateCoding::backend) {
        const int year = moment.toUTC().date().year();
        if (year < 1 || year > 9999)
            throw RowEncodingError(QStringLiteral("a date is outside the years 1 to 9999"));
        return backendDateText(moment);
    }
    // The queue file form: a plain number of seconds, no text and no range check beyond validity.
    return toSecondsSinceReferenceDate(moment);
}

namespace {

QDateTime readDate(const QJsonValue &value, const QString &key, DateCoding coding)
{
    // A backend date must be a string that parseBackendDate accepts; a reference date must be a
    // JSON number whose moment is valid. Wrong type and bad content throw different messages.
    if (coding == DateCoding::backend) {
        if (!value.isString())
            throw json::DecodeError(QStringLiteral("\"%1\": not a date text").arg(key));
        if (const auto moment = parseBackendDate(value.toString()))
            return *moment;
        throw json::DecodeError(QStringLiteral("\"%1\": not an ISO 8601 date").arg(key));
    }
    if (!value.isDouble())
        throw json::DecodeError(QStringLiteral("\"%1\": not a number of seconds").arg(key));
    QDateTime moment = fromSecondsSinceReferenceDate(value.toDouble());
    if (!moment.isValid())
        throw json::DecodeError(QStringLiteral("\"%1\": date out of range").arg(key));
    return moment;
}

} // namespace

QDateTime requiredDate(const QJsonObject &o, const QString &key, DateCoding coding)
{
    const auto it = o.constFind(key);
    // A null value counts the same as a missing key.
    if (it == o.constEnd() || it->isNull())
        throw json::DecodeError(QStringLiteral("\"%1\": missing").arg(key));
    return readDate(*it, key, coding);
}

std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &key, DateCoding coding)
{
    const auto it = o.constFind(key);
    // Null or absent gives nothing, but a present value of the wrong form still throws through
    // readDate.
    if (it == o.constEnd() || it->isNull())
        return std::nullopt;
    return readDate(*it, key, coding);
}

QJsonValue number(double value, const QString &key)
{
    // JSON has no form for NaN or infinity, so such a value stops the whole row's encoding, naming
    // the field.
    if (!std::isfinite(value))
        throw RowEncodingError(QStringLiteral("\"%1\": the number is not finite").arg(key));
    return value;
}

QJsonObject numberMap(const QMap<QString, double> &map, const QString &key)
{
    // key is the map's field name, used in the error message; one non-finite entry throws for the
    // whole map.
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), number(it.value(), key));
    return object;
}

std::optional<QMap<QString, double>> optionalNumberMap(const QJsonObject &o, const QString &key)
{
    // Absent gives nothing; once present every entry must be a number, and one that is not fails
    // the whole map, naming both the field and the entry.
    const std::optional<QJsonObject> object = json::optionalObject(o, key);
    if (!object)
        return std::nullopt;
    QMap<QString, double> map;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        if (!it->isDouble())
            throw json::DecodeError(QStringLiteral("\"%1\": \"%2\" is not a number").arg(key, it.key()));
        map.insert(it.key(), it->toDouble());
    }
    return map;
}

QMap<QString, QString> requiredTextMap(const QJsonObject &o, const QString &key)
{
    // The object must be present, and every value in it must be a text.
    const QJsonObject object = json::requiredObject(o, key);
    QMap<QString, QString> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it->isString())
            throw json::DecodeError(QStringLiteral("\"%1\": \"%2\" is not a text").arg(key, it.key()));
        map.insert(it.key(), it->toString());
    }
    return map;
}

} // namespace rowjson

} // namespace tamlo
