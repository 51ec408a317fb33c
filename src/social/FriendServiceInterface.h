#pragma once

#include "social/FriendProfile.h"

#include <QList>
#include <QObject>

namespace tamlo {

// What the live-activity service reads of the friend service: the friends in the
// service's order and the person's location-sharing choice, each published with its
// change signal. The friend service implements it; tests use a fake.
class FriendServiceInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FriendServiceInterface() override = default;

    virtual const QList<FriendProfile> &friends() const = 0;
    // Friends may see the person's place while they focus.
    virtual bool shareLocation() const = 0;

signals:
    void friendsChanged();
    void shareLocationChanged();
};

} // namespace tamlo
