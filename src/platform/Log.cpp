/*
 * Writes diagnostic lines either to a replaceable sink or to the standard streams, under one lock.
 * It also formats values for those lines: short user identifiers, masked e-mail addresses, UTC
 * moments, and numbers in a round-trip form.
 */
#include "platform/Log.h"

#include <QRecursiveMutex>

#include <charconv>
#include <cmath>

#include <cstdio>

namespace tamlo::log {

// The value is fixed when this library is compiled, so TAMLO_DEBUG_LOGS must be defined for this
// file.
const bool kDebugEnabled = TAMLO_DEBUG_LOGS != 0;

namespace {

// The lock is recursive, so a sink that logs again on the same thread re-enters emitLine without
// deadlocking.
QRecursiveMutex &sinkMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

Sink &currentSink()
{
    static Sink sink;
    return sink;
}

void emitLine(const QString &line, bool isDebug)
{
    QMutexLocker locker(&sinkMutex());
    // A non-empty sink takes every line. Otherwise debug lines go to stderr and printed lines to
    // stdout, each flushed at once.
    if (const Sink &sink = currentSink()) {
        sink(line, isDebug);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    FILE *stream = isDebug ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void print(const QString &line)
{
    emitLine(line, false);
}

void debug(const QString &line)
{
    emitLine(line, true);
}

void setSink(Sink sink)
{
    QMutexLocker locker(&sinkMutex());
    currentSink() = std::move(sink);
}

QString shortUserId(const QString &userId)
{
    // Identifiers shorter than 8 characters come back whole.
    return userId.left(8);
}

QString maskEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at < 0)
        return QStringLiteral("***");
    // With "@" first, as in "@x.org", no character is kept and the result is "***@x.org".
    // Everything from the "@" on is kept.
    return email.left(at > 0 ? 1 : 0) + QStringLiteral("***") + email.mid(at);
}

QString describe(const QDateTime &moment)
{
    if (!moment.isValid())
        return QStringLiteral("nil");
    // Converting to UTC first makes the fixed " +0000" suffix correct.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString describe(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The sign bit is checked because -0.0 compares equal to 0.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Plain notation between 1e-4 and 2^53, with ".0" on whole numbers; outside it
    // the shortest mantissa with a signed two-digit (or longer) exponent.
    const double magnitude = std::fabs(value);
    char buffer[64];
    // The upper bound is 2^53. Without a precision, to_chars gives the shortest exact form, so
    // 75.0 becomes "75" and then "75.0", and 0.1 becomes "0.1".
    if (magnitude >= 1e-4 && magnitude < 9007199254740992.0) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        QString text = QString::fromLatin1(buffer, result.ptr - buffer);
        if (!text.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
        return text;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer); // "1e+16", "1.5e-05"
    return text;
}

} // namespace tamlo::log
