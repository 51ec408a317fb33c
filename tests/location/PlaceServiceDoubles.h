#pragma once

// Loopback doubles of the place-search service and the OpenStreetMap service, and a
// driver that runs network replies and manual-scheduler waits in turn.
#include "AsyncWait.h"
#include "HttpTestServer.h"
#include "ManualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace tamlo::test {

// Runs the event loop until done() holds. When nothing but a scheduled wait can make
// progress (pendingCount() > 0), moves time on by step seconds. The guard only keeps a
// broken test from hanging.
inline bool drive(ManualScheduler &scheduler, const std::function<bool()> &done, double step = 1)
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > 15000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done())
            break;
        if (scheduler.pendingCount() > 0)
            scheduler.advance(step);
        else
            waitForEvents(10);
    }
    return true;
}

// One place as the nearby search writes it.
inline QJsonObject placeJson(const QString &id, const QString &name, const QStringList &types, double latitude,
                             double longitude)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("displayName"), QJsonObject{{QStringLiteral("text"), name}}},
        {QStringLiteral("types"), QJsonArray::fromStringList(types)},
        {QStringLiteral("location"),
         QJsonObject{{QStringLiteral("latitude"), latitude}, {QStringLiteral("longitude"), longitude}}},
    };
}

inline HttpResponse placesReply(const QJsonArray &places)
{
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("places"), places}});
}

} // namespace tamlo::test
