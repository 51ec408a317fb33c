#pragma once

#include <QString>

// The names of the notifications that one library posts and others observe, so that
// an observer needs neither the poster's header nor its library.
namespace tamlo::notifications {

// A sign-in completed (the account). No object, no user information.
inline const QString kDidSignIn = QStringLiteral("AuthManagerDidSignIn");
// The signed-in person changed (the account): user information "previousUserId",
// "newUserId" (null for nobody), "timestamp" and, for a sign-out, "reason".
inline const QString kEffectiveUserDidChange = QStringLiteral("AuthManager.effectiveUserDidChange");
// The store saved a session; the object is the FocusSession.
inline const QString kSessionSaved = QStringLiteral("SessionPersistenceManager.sessionSaved");

} // namespace tamlo::notifications
