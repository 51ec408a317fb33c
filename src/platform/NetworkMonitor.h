#pragma once

#include <QObject>

namespace tamlo {

// Whether the computer has a usable network path. Components that retry when the
// network comes back (the sign-in upkeep, the upload queue) watch it. Lives on the
// main thread and reports there.
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NetworkMonitor() override;

    // A usable path exists. True while nothing is known, so that work is tried
    // rather than held back.
    virtual bool isOnline() const = 0;

signals:
    // The state changed; online is the new isOnline().
    void onlineChanged(bool online);
};

} // namespace tamlo
