#pragma once

// What the view benchmarks measure with: painted frames, CPU time and resident memory,
// and their main.
#include "ui/components/ViewKit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <sys/resource.h>

namespace tamlo::bench {

// Counts the paints of the widgets it watches, so a measure can end with a frame.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

    // Runs the event loop until a widget watched paints again.
    void waitForFrame(int before)
    {
        while (paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// CPU share of one core while the event loop runs for that long.
inline double cpuShare(int milliseconds)
{
    const double start = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - start) / (double(wall.elapsed()) / 1000);
}

// A view benchmark's main: offscreen unless a display server is named (a CPU share
// under Xvfb), with the view kit installed as the program installs it.
inline int runViewBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installViewKit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tamlo::bench
