#include "platform/Log.h"

#include <QRecursiveMutex>

#include <cstdio>

namespace tamlo::log {

namespace {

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
    return userId.left(8);
}

QString maskEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at < 0)
        return QStringLiteral("***");
    return email.left(at > 0 ? 1 : 0) + QStringLiteral("***") + email.mid(at);
}

} // namespace tamlo::log
