#pragma once

#include "engine/FocusSession.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>

namespace tamlo {

// What the focus engine needs of the account and sync layers when the signed-in
// person changes: whether someone is signed in, and a fetch of their sessions from
// the backend. The sync layer implements it.
class SessionFetchInterface
{
public:
    using FetchCompletion = std::function<void(QList<FocusSession> sessions)>;

    virtual ~SessionFetchInterface() = default;

    // Someone is signed in.
    virtual bool isAuthenticated() const = 0;

    // The signed-in person's sessions that started at or after since, at most limit
    // of them. The completion runs later on the main thread, never after context is
    // destroyed, and gets an empty list on any failure.
    virtual void fetchFocusSessions(const QDateTime &since, int limit, QObject *context,
                                    FetchCompletion completion) = 0;
};

} // namespace tamlo
