#pragma once

#include "AsyncWait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>

namespace tamlo::test {

// Runs the event loop until nothing is queued and no request of the network
// access managers below owner (a backend client) is on its way: five quiet turns
// in a row, since a finished reply often queues the next request.
inline void settleNetwork(const QObject &owner)
{
    int quiet = 0;
    spinUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bool busy = false;
        for (const QNetworkAccessManager *network : owner.findChildren<QNetworkAccessManager *>()) {
            for (const QNetworkReply *reply : network->findChildren<QNetworkReply *>())
                busy = busy || !reply->isFinished();
        }
        quiet = busy ? 0 : quiet + 1;
        return quiet >= 5;
    });
}

} // namespace tamlo::test
