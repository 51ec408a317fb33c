#pragma once

#include "engine/FocusEngineInterface.h"
#include "platform/NotificationCenter.h"
#include "social/FriendService.h"
#include "social/SocialCoordinatorInterface.h"
#include "tracking/AppTrackerInterface.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class AuthManagerInterface;
class Clock;
class FriendService;
class FriendServiceInterface;
class GroupSessionService;
class GroupSessionServiceInterface;
class RealtimeActivityService;
class RealtimeActivityServiceInterface;
class Scheduler;
class SocialAccountInterface;

// Owns the three social services (friends, live activity, co-working groups) for the
// life of the program and is the only component that starts and stops them: it
// starts them when a person is signed in, stops them at a sign-out, stops and
// restarts them when the signed-in person changes, and has the live-activity service
// publish "offline" at termination. The services are made once, here, and never
// replaced, so every holder of one keeps a valid reference.
//
// It follows "AuthManager.effectiveUserDidChange" and "AuthManagerDidSignIn"; each
// runs its work in a task of its own on the main thread. A start loads the friends
// first, then starts live activity, the group service and the friends' polling, and
// finally syncs the group. Every start captures a generation and checks it after
// each wait: a stop (sign-out, change of person) while a start waits ends that
// start, so services never run after a sign-out nor twice.
//
// Main thread only.
class SocialCoordinator final : public SocialCoordinatorInterface
{
public:
    using Done = std::function<void()>;

    // What the coordinator and the services it makes work with; all must outlive it.
    struct Services
    {
        const AuthManagerInterface &auth; // whether a person is signed in, read at each start
        SocialAccountInterface &account;  // the services' backend client and person
        const Clock &clock;
        Scheduler &scheduler;
        NotificationCenter &notifications;
    };

    // Services already made (tests hand in fakes); the coordinator owns them.
    struct Parts
    {
        std::unique_ptr<FriendServiceInterface> friendService;
        std::unique_ptr<RealtimeActivityServiceInterface> activityService;
        std::unique_ptr<GroupSessionServiceInterface> groupSessionService;
    };

    // Makes the three services, observes the two notifications and, when a person
    // is signed in already, starts the services in a task of its own. The engine and
    // the tracker are not owned; once either is gone the services no longer start.
    SocialCoordinator(Services services, FocusEngineInterface *focusViewModel, AppTrackerInterface *appTracker);
    // The same with services made by the caller.
    SocialCoordinator(const AuthManagerInterface &auth, NotificationCenter &notifications, Parts parts,
                      FocusEngineInterface *focusViewModel, AppTrackerInterface *appTracker);
    ~SocialCoordinator() override;

    SocialCoordinator(const SocialCoordinator &) = delete;
    SocialCoordinator &operator=(const SocialCoordinator &) = delete;

    // The services the coordinator made (null with the constructor taking Parts),
    // for the windows that show them and call their operations.
    FriendService *friendService() const override { return m_madeFriendService; }
    RealtimeActivityService *activityService() const override { return m_madeActivityService; }
    GroupSessionService *groupSessionService() const override { return m_madeGroupSessionService; }

    // True from a start that passed its checks until the next stop.
    bool isStarted() const override { return m_isStarted; }
    // The live-activity service still sends a status or a feed event.
    bool isPublishing() const override;

    // Starts the services for the signed-in person, unless nobody is signed in, the
    // engine or the tracker is gone, or they run already. done runs when the start
    // has ended (at once when it did nothing, or when a stop ended it early).
    void start(Done done = {});
    // Stops the services and empties their published state; sends nothing.
    void stop();
    // A change of the effective user: a new person's identifier stops and starts
    // again; anything else (a sign-out) only stops. done runs when that has ended.
    void handleUserChange(const Notification &notification, Done done = {});
    // Writes the person's "offline" status; done runs when the write has ended.
    void goOfflineTask(Done done = {});
    // The same without waiting: starts the write and returns (for termination).
    void goOffline() { goOfflineTask(); }
    void goOffline(Done done) override { goOfflineTask(std::move(done)); }

private:
    void setUpObservers();
    // Runs task on the main thread after the current call, unless the coordinator is gone first.
    void launch(std::function<void()> task);
    bool isCurrent(quint64 generation) const { return m_isStarted && generation == m_generation; }
    NotificationCenter &notificationCenter() const;

    const AuthManagerInterface &m_auth;
    NotificationCenter &m_notifications;

    std::unique_ptr<FriendServiceInterface> m_friendService;
    std::unique_ptr<RealtimeActivityServiceInterface> m_activityService;
    std::unique_ptr<GroupSessionServiceInterface> m_groupSessionService;
    FriendService *m_madeFriendService = nullptr;
    RealtimeActivityService *m_madeActivityService = nullptr;
    GroupSessionService *m_madeGroupSessionService = nullptr;

    QPointer<FocusEngineInterface> m_focusViewModel;
    QPointer<AppTrackerInterface> m_appTracker;
    std::optional<NotificationCenter::Token> m_signInObserver;
    std::optional<NotificationCenter::Token> m_userChangeObserver;
    bool m_isStarted = false;
    // Advanced by every start and every stop; a start goes on after a wait only
    // while it is still the current one.
    quint64 m_generation = 0;
    // The context of observers and tasks: nothing of them runs once the coordinator is gone.
    QObject m_context;
};

} // namespace tamlo
