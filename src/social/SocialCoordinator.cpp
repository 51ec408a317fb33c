/*
 * Carries out the coordinator's start, stop and restart; observers and queued tasks hang on
 * m_context, and the generation counter decides whether a start goes on after the friend load.
 */
#include "social/SocialCoordinator.h"

#include "account/AuthManager.h"
#include "account/AuthManagerInterface.h"
#include "platform/Log.h"
#include "platform/NotificationNames.h"
#include "social/FriendService.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"

#include <QMetaObject>

namespace tamlo {

namespace {

// The userInfo key of a change of effective user; a string value there marks a new signed-in
// person.
const QString kNewUserIdKey = QStringLiteral("newUserId");

} // namespace

SocialCoordinator::SocialCoordinator(Services services, FocusEngineInterface *focusViewModel,
                                     AppTrackerInterface *appTracker)
    : SocialCoordinator(
          services.auth, services.notifications,
          [&services] {
              Parts parts;
              parts.friendService = std::make_unique<FriendService>(services.account, services.scheduler);
              parts.activityService = std::make_unique<RealtimeActivityService>(RealtimeActivityService::Services{
                  services.account, services.clock, services.scheduler, services.notifications});
              parts.groupSessionService = std::make_unique<GroupSessionService>(GroupSessionService::Services{
                  services.account, services.clock, services.scheduler, services.notifications});
              return parts;
          }(),
          focusViewModel, appTracker)
{
    // The downcasts hold because the lambda above made exactly these types; the Parts constructor
    // leaves these pointers null.
    m_madeFriendService = static_cast<FriendService *>(m_friendService.get());
    m_madeActivityService = static_cast<RealtimeActivityService *>(m_activityService.get());
    m_madeGroupSessionService = static_cast<GroupSessionService *>(m_groupSessionService.get());
}

SocialCoordinator::SocialCoordinator(const AuthManagerInterface &auth, NotificationCenter &notifications, Parts parts,
                                     FocusEngineInterface *focusViewModel, AppTrackerInterface *appTracker)
    : m_auth(auth)
    , m_notifications(notifications)
    , m_friendService(std::move(parts.friendService))
    , m_activityService(std::move(parts.activityService))
    , m_groupSessionService(std::move(parts.groupSessionService))
    , m_focusViewModel(focusViewModel)
    , m_appTracker(appTracker)
{
    setUpObservers();
    // Queued rather than called, so start runs after construction has returned; a task still
    // pending when the coordinator is destroyed is dropped with m_context.
    if (m_auth.isAuthenticated())
        launch([this] { start(); });
}

SocialCoordinator::~SocialCoordinator()
{
    // Removes only the observers actually added. m_context, declared last, is destroyed first
    // among the members, so queued tasks go before the services they would touch.
    for (auto *token : {&m_signInObserver, &m_userChangeObserver}) {
        if (*token)
            notificationCenter().removeObserver(**token);
    }
}

bool SocialCoordinator::isPublishing() const
{
    // Fakes from Parts leave this null, so it reads false for them.
    return m_madeActivityService && m_madeActivityService->isPublishing();
}

NotificationCenter &SocialCoordinator::notificationCenter() const
{
    return m_notifications;
}

void SocialCoordinator::launch(std::function<void()> task)
{
    QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
}

void SocialCoordinator::setUpObservers()
{
    m_signInObserver = notificationCenter().addObserver(notifications::kDidSignIn, &m_context,
                                                        [this](const Notification &) { launch([this] { start(); }); });
    m_userChangeObserver = notificationCenter().addObserver(
        notifications::kEffectiveUserDidChange, &m_context,
        [this](const Notification &notification) { launch([this, notification] { handleUserChange(notification); }); });
}

void SocialCoordinator::start(Done done)
{
    const auto finish = [](const Done &d) {
        if (d)
            d();
    };
    // QPointer reads null once the engine or tracker is destroyed; both are read once here and
    // handed on as raw pointers.
    FocusEngineInterface *engine = m_focusViewModel;
    AppTrackerInterface *tracker = m_appTracker;
    if (!m_auth.isAuthenticated() || !engine || !tracker || m_isStarted)
        return finish(done);

    // Set before the first wait, so that a second start meanwhile returns at once.
    m_isStarted = true;
    // Example: this start captures 1; a stop during loadAll makes it 2, and a newer start makes it
    // 3, so isCurrent(1) fails either way.
    const quint64 generation = ++m_generation;
    TAMLO_DEBUG(QStringLiteral("[Social] starting the social services"));

    m_activityService->setFocusViewModel(engine);
    m_activityService->setAppTracker(tracker);
    m_activityService->setFriendService(m_friendService.get());

    m_friendService->loadAll([this, generation, done = std::move(done), finish] {
        // A stop (or a stop and a newer start) came while the friends loaded.
        if (!isCurrent(generation))
            return finish(done);
        // done runs only after the group sync ends; the sync's callback checks no generation.
        m_activityService->start();
        m_groupSessionService->start();
        m_friendService->startPolling();
        m_groupSessionService->syncGroupState([done, finish] { finish(done); });
    });
}

void SocialCoordinator::stop()
{
    if (!m_isStarted)
        return;
    m_isStarted = false;
    ++m_generation;
    TAMLO_DEBUG(QStringLiteral("[Social] stopping the social services"));

    m_activityService->stop();
    // Stopping the activity service keeps its published state, so the friends' activities, the
    // feed and the deep-focus flag are emptied here.
    m_activityService->setFriendActivities({});
    m_activityService->setRecentFeedItems({});
    m_activityService->setHasEmittedDeepFocusThisSession(false);
    m_groupSessionService->stop();
    m_friendService->reset();
}

void SocialCoordinator::handleUserChange(const Notification &notification, Done done)
{
    const auto entry = notification.userInfo.constFind(kNewUserIdKey);
    // A missing key or a value of any other type counts as a sign-out.
    const bool newPerson = entry != notification.userInfo.constEnd() && entry->typeId() == QMetaType::QString;
    // Stop comes first because start returns at once while m_isStarted is set; start still checks
    // sign-in itself.
    stop();
    if (newPerson)
        return start(std::move(done));
    if (done)
        done();
}

void SocialCoordinator::goOfflineTask(Done done)
{
    m_activityService->broadcastOffline(std::move(done));
}

} // namespace tamlo
