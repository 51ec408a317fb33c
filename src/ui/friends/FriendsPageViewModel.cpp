/*
 * Backs the Friends page. It listens to the friend, group, activity, focus and tracker services,
 * and it publishes one changed signal after which the view reads its getters again. Friend data is
 * read live from the friend service. Group state, friend activities and the feed are copied into
 * members by refreshFromServices and takeFeed, and the getters build rows and cards from those
 * copies with the rules in friends::. Loading is a chain of callbacks started by appear and
 * numbered by m_load, so a later appear or disappear abandons an older chain. Actions forward to
 * services, and their callbacks hold a QPointer so a destroyed page is skipped. Short-lived marks
 * are cleared by scheduler timers. Reactions are applied before the backend answers and flipped
 * back on failure if the feed has not been replaced since (m_feedGeneration).
 */
#include "ui/friends/FriendsPageViewModel.h"

#include "engine/FocusEngineInterface.h"
#include "engine/TextFormatting.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "social/FriendServiceInterface.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "social/SocialAccountInterface.h"
#include "tracking/AppTrackerInterface.h"
#include "ui/friends/FriendProfileActions.h"

#include <QMetaObject>

namespace tamlo {

using namespace friends;

FriendsPageViewModel::FriendsPageViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_friendService(&services.friendService)
    , m_groupSessionService(services.groupSessionService)
    , m_activityService(services.activityService)
    , m_focusViewModel(services.focusViewModel)
    , m_appTracker(services.appTracker)
    , m_account(services.account)
    , m_clipboard(services.clipboard)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
{
    // Connections are made at construction, so changes that arrive before the first appear still
    // redraw the page.
    observeServices();
}

FriendsPageViewModel::~FriendsPageViewModel() = default;

void FriendsPageViewModel::observeServices()
{
    // The friend service is read live: each of its changes redraws the page.
    FriendServiceInterface *friendService = m_friendService;
    // The getters read these values straight from the service, so a plain redraw is enough.
    for (const auto signal :
         {&FriendServiceInterface::friendsChanged, &FriendServiceInterface::pendingRequestsChanged,
          &FriendServiceInterface::myFriendCodeChanged, &FriendServiceInterface::myBuildingStatusChanged,
          &FriendServiceInterface::shareLocationChanged, &FriendServiceInterface::isLoadingChanged,
          &FriendServiceInterface::errorMessageChanged})
        connect(friendService, signal, this, &FriendsPageViewModel::changed);

    // The group and activity services are copied, on the turn after each change.
    if (m_groupSessionService) {
        for (const auto signal :
             {&GroupSessionService::activeGroupChanged, &GroupSessionService::groupParticipantsChanged,
              &GroupSessionService::groupHistoryChanged})
            connect(m_groupSessionService, signal, this, [this] { m_nextTurnRefresh.request(); });
    }
    if (m_activityService) {
        for (const auto signal :
             {&RealtimeActivityService::friendActivitiesChanged, &RealtimeActivityService::recentFeedItemsChanged})
            connect(m_activityService, signal, this, [this] { m_nextTurnRefresh.request(); });
    }

    // The running session and the application in front only show in the co-working card.
    const auto coworkingChanged = [this] {
        // Focus and tracker changes, such as the ticking elapsed seconds, redraw the page only
        // while the co-working card shows.
        if (showsCoworkingCard())
            emit changed();
    };
    if (m_focusViewModel) {
        for (const auto signal :
             {&FocusEngineInterface::isSessionActiveChanged, &FocusEngineInterface::elapsedSecondsChanged,
              &FocusEngineInterface::focusLevelChanged, &FocusEngineInterface::currentSessionActivityBreakdownChanged,
              &FocusEngineInterface::sessionLocationDisplayStringChanged})
            connect(m_focusViewModel, signal, this, coworkingChanged);
    }
    if (m_appTracker)
        connect(m_appTracker, &AppTrackerInterface::currentAppChanged, this, coworkingChanged);
}

QDateTime FriendsPageViewModel::now() const
{
    // Every time-based rule reads the time through the injected clock.
    return m_clock.now();
}

// --- Lifecycle

void FriendsPageViewModel::appear()
{
    // Raising the load number first makes any chain still running from an earlier appear stop at
    // its next step.
    ++m_load;
    m_hasLoaded = false;
    loadStep(m_load, 0);
}

void FriendsPageViewModel::disappear()
{
    // Only the number changes: the pending callbacks of the running chain see the mismatch and
    // return without touching the page.
    ++m_load;
}

void FriendsPageViewModel::loadStep(quint64 load, int step)
{
    // Stops a chain that belongs to an earlier appear or that a disappear has ended.
    if (load != m_load)
        return;
    // Each step waits for the one before; a later appear or a disappear ends the load.
    const auto next = [self = QPointer(this), load, step] {
        if (self)
            self->loadStep(load, step + 1);
    };
    // Steps load the friends, then the group history, then the feed, and finally copy everything.
    // A missing service breaks out to the direct call below. For example, with no group service,
    // step 1 goes straight on to step 2.
    switch (step) {
    case 0:
        if (m_friendService) {
            m_friendService->loadAll(next);
            return;
        }
        break;
    case 1:
        if (m_groupSessionService) {
            m_groupSessionService->loadGroupHistory(next);
            return;
        }
        break;
    case 2:
        if (m_activityService) {
            m_activityService->fetchFeed(next);
            return;
        }
        break;
    default:
        refreshFromServices();
        // Seeds the status field from the service, replacing any text typed before loading
        // finished. A missing status gives an empty field.
        m_buildingStatusInput = m_friendService ? m_friendService->myBuildingStatus().value_or(QString()) : QString();
        // Taking the feed raises the feed generation, so reaction rollbacks requested against the
        // old feed are dropped.
        takeFeed();
        m_hasLoaded = true;
        emit changed();
        return;
    }
    loadStep(load, step + 1);
}

void FriendsPageViewModel::takeFeed()
{
    m_feedItems = m_activityService ? m_activityService->recentFeedItems() : QList<ActivityFeedItem>();
    // Any reaction request still waiting now sees a different generation and will not flip the
    // fresh items.
    ++m_feedGeneration;
}

void FriendsPageViewModel::refreshFromServices()
{
    // Without a group service, the group state is emptied so the page shows no group.
    if (m_groupSessionService) {
        m_activeGroup = m_groupSessionService->activeGroup();
        m_groupParticipants = m_groupSessionService->groupParticipants();
        m_groupHistory = m_groupSessionService->groupHistory();
    } else {
        m_activeGroup.reset();
        m_groupParticipants.clear();
        m_groupHistory.clear();
    }
    // Activities are copied, so freshness is judged against the copy until the next refresh.
    m_friendActivities = m_activityService ? m_activityService->friendActivities() : QHash<QUuid, FriendLiveActivity>();
    emit changed();
}

// --- What the page shows

int FriendsPageViewModel::friendsCount() const
{
    return m_friendService ? int(m_friendService->friends().size()) : 0;
}

int FriendsPageViewModel::focusingCount() const
{
    return int(focusingFriends().size());
}

bool FriendsPageViewModel::showsPendingRequests() const
{
    return m_friendService && !m_friendService->pendingRequests().isEmpty();
}

QList<FriendRowPresentation> FriendsPageViewModel::friendRows() const
{
    QList<FriendRowPresentation> rows;
    if (!m_friendService)
        return rows;
    // One moment serves every row, so all dots are judged against the same time.
    const QDateTime moment = now();
    const QList<FriendProfile> &profiles = m_friendService->friends();
    for (const FriendProfile &profile : profiles) {
        FriendRowPresentation row;
        row.profile = profile;
        row.initials = initials(profile.displayName);
        // The status as last read: its age greys the dot, but the line and "Co-work"
        // go by the status alone.
        const std::optional<FriendLiveActivity> activity = liveActivity(profile.id);
        row.dot = liveStatusDot(activity, moment);
        row.statusLine = friendStatusLine(profile, activity);
        if (profile.buildingStatus && !profile.buildingStatus->isEmpty())
            row.buildingStatus = profile.buildingStatus;
        // Co-work is offered only for a friend who is focusing while the person is in no group.
        // During a join it shows as joining on every such row.
        if (activity && activity->status == ActivityStatus::focusing && !m_activeGroup)
            row.coworkButton = m_isJoiningSession ? FriendRowPresentation::CoworkButton::joining
                                                  : FriendRowPresentation::CoworkButton::shown;
        // The last friend's row has no divider, compared by identifier as the list is keyed.
        row.hasDivider = profile.id != profiles.last().id;
        rows.append(row);
    }
    return rows;
}

QList<RequestRowPresentation> FriendsPageViewModel::requestRows() const
{
    QList<RequestRowPresentation> rows;
    if (!m_friendService)
        return rows;
    const QDateTime moment = now();
    const QList<FriendRequest> &requests = m_friendService->pendingRequests();
    for (const FriendRequest &request : requests) {
        RequestRowPresentation row;
        row.id = request.id;
        // A request without a sender name reads "Someone", with "?" as its initials.
        row.senderName = request.senderDisplayName.value_or(QStringLiteral("Someone"));
        row.initials = initials(request.senderDisplayName.value_or(QStringLiteral("?")));
        row.age = relativeTime(request.createdAt, moment);
        // Same divider rule as the friend rows: the last request, by identifier, has none.
        row.hasDivider = request.id != requests.last().id;
        rows.append(row);
    }
    return rows;
}

QList<FriendLiveActivity> FriendsPageViewModel::focusingFriends() const
{
    return friends::focusingFriends(m_friendActivities, now());
}

FriendCodeCardPresentation FriendsPageViewModel::friendCodeCard() const
{
    FriendCodeCardPresentation card;
    card.copyLabel = m_showCopiedToast ? QStringLiteral("Copied!") : QStringLiteral("Copy");
    card.code = displayedFriendCode(m_friendService ? m_friendService->myFriendCode() : QString());
    // With no friend service, loading counts as true, so Add stays disabled.
    card.addEnabled = canAddFriend(m_friendCodeInput, !m_friendService || m_friendService->isLoading());
    if (m_friendService)
        card.errorText = m_friendService->errorMessage();
    card.resultText = m_resultMessage;
    return card;
}

bool FriendsPageViewModel::shareLocation() const
{
    return m_friendService && m_friendService->shareLocation();
}

std::optional<QUuid> FriendsPageViewModel::currentUser() const
{
    // Without an account, or with an identifier that is not a UUID, no one counts as the person,
    // and every present participant counts as someone else.
    return m_account ? currentUserUuid(m_account->currentUserId()) : std::nullopt;
}

bool FriendsPageViewModel::showsCoworkingCard() const
{
    return friends::showsCoworkingCard(m_activeGroup, m_groupParticipants, currentUser());
}

QList<GroupParticipant> FriendsPageViewModel::presentParticipants() const
{
    return friends::presentParticipants(m_groupParticipants);
}

QList<GroupParticipant> FriendsPageViewModel::otherPresentParticipants() const
{
    return friends::otherPresentParticipants(m_groupParticipants, currentUser());
}

std::optional<QDateTime> FriendsPageViewModel::ownJoinTime() const
{
    return friends::ownJoinTime(m_groupParticipants, currentUser());
}

GroupFigures FriendsPageViewModel::groupFigures() const
{
    // Without a focus view model, the person counts as idle with 0 seconds.
    const bool active = m_focusViewModel && m_focusViewModel->isSessionActive();
    const double elapsed = m_focusViewModel ? m_focusViewModel->elapsedSeconds() : 0;
    return friends::groupFigures(otherPresentParticipants(), m_friendActivities, active, elapsed, now());
}

AvatarStack FriendsPageViewModel::sessionAvatars() const
{
    return friends::sessionAvatars(presentParticipants());
}

OwnMemberCard FriendsPageViewModel::ownMemberCard() const
{
    OwnMemberCard card;
    const QDateTime moment = now();
    // The person's session as the engine publishes it, the application the tracker
    // has in front.
    if (m_focusViewModel) {
        card.sessionActive = m_focusViewModel->isSessionActive();
        card.clock = formatClockTime(m_focusViewModel->elapsedSeconds());
        card.level = m_focusViewModel->focusLevel();
        // Category shares are filled only once the session has some activity breakdown.
        if (!m_focusViewModel->currentSessionActivityBreakdown().isEmpty())
            card.shares = categoryShareRows(m_focusViewModel->categoryPercentages());
        card.location = m_focusViewModel->sessionLocationDisplayString();
    } else {
        card.clock = formatClockTime(0);
    }
    if (m_appTracker) {
        if (const std::optional<TrackedApp> app = m_appTracker->currentApp()) {
            card.appCategory = rawValue(app->category);
            // A tracked application with an empty name shows as "Unknown".
            card.appName = app->name.isEmpty() ? QStringLiteral("Unknown") : app->name;
        }
    }
    // The in-group text appears only while the person is a present participant.
    if (const std::optional<QDateTime> joined = ownJoinTime())
        card.inGroup = inGroupText(*joined, moment);
    return card;
}

QList<std::pair<QUuid, MemberCard>> FriendsPageViewModel::memberCards() const
{
    QList<std::pair<QUuid, MemberCard>> cards;
    const QDateTime moment = now();
    for (const GroupParticipant &p : otherPresentParticipants())
        cards.append({p.userId, memberCard(p, liveActivity(p.userId), moment)});
    return cards;
}

QList<HistoryRow> FriendsPageViewModel::historyRows() const
{
    return friends::historyRows(m_groupHistory, currentUser(), now());
}

QList<ActivityRow> FriendsPageViewModel::activityRows() const
{
    return friends::activityRows(m_feedItems);
}

std::optional<FriendLiveActivity> FriendsPageViewModel::liveActivity(const QUuid &userId) const
{
    const auto found = m_friendActivities.constFind(userId);
    if (found == m_friendActivities.constEnd())
        return std::nullopt;
    return *found;
}

// --- Inputs

void FriendsPageViewModel::setFriendCodeInput(const QString &text)
{
    // No validation happens here: the friend-code card applies the length rule when it is read.
    m_friendCodeInput = text;
    emit changed();
}

void FriendsPageViewModel::setBuildingStatusInput(const QString &text)
{
    m_buildingStatusInput = text;
    emit changed();
}

// --- Actions

void FriendsPageViewModel::copyFriendCode()
{
    if (!m_friendService)
        return;
    const QString code = m_friendService->myFriendCode();
    // Before the code has loaded, copying does nothing and shows no mark.
    if (code.isEmpty())
        return;
    m_clipboard.setText(code);
    m_showCopiedToast = true;
    emit changed();
    // Never cancelled: an earlier copy's timer may end a later copy's mark early.
    m_scheduler.singleShot(seconds(kCopiedMarkSeconds), this, [this] {
        m_showCopiedToast = false;
        emit changed();
    });
}

void FriendsPageViewModel::addFriend()
{
    const std::optional<QString> code = friendCodeToSend(m_friendCodeInput);
    // An invalid code sends nothing and changes nothing on the page.
    if (!code || !m_friendService)
        return;
    m_friendService->sendRequest(*code, [self = QPointer(this)](const std::optional<SendFriendRequestResponse> &reply) {
        if (self)
            self->showAddFriendResult(reply);
    });
}

void FriendsPageViewModel::showAddFriendResult(const std::optional<SendFriendRequestResponse> &reply)
{
    const AddFriendOutcome outcome = addFriendOutcome(reply);
    // An absent message keeps the line already shown. The timer below clears the line after three
    // seconds either way.
    if (outcome.resultMessage)
        m_resultMessage = outcome.resultMessage;
    if (outcome.clearsInput)
        m_friendCodeInput.clear();
    emit changed();
    m_scheduler.singleShot(seconds(kRequestResultSeconds), this, [this] {
        m_resultMessage.reset();
        emit changed();
    });
}

void FriendsPageViewModel::saveBuildingStatus()
{
    if (!m_friendService)
        return;
    // Surrounding spaces are trimmed; an empty result is sent as no status.
    const QString text = m_buildingStatusInput.trimmed();
    m_friendService->updateBuildingStatus(
        text.isEmpty() ? std::nullopt : std::optional(text), [self = QPointer(this)](bool saved) {
            // The mark says "saved" only when it was; a refusal shows in the service's
            // error line and the field keeps the text for another try.
            if (!self || !saved)
                return;
            self->m_buildingStatusSaved = true;
            emit self->changed();
            self->m_scheduler.singleShot(seconds(kSavedMarkSeconds), self, [page = self.data()] {
                page->m_buildingStatusSaved = false;
                emit page->changed();
            });
        });
}

void FriendsPageViewModel::setLocationSharing(bool share)
{
    // The switch shows the service's value, never the one asked for: the service shows
    // the new value while it saves and the confirmed one again when the save fails.
    if (m_friendService)
        m_friendService->updatePrivacy(share);
}

void FriendsPageViewModel::joinFriendSession(const QUuid &userId)
{
    // The flag is set before the request so Co-work buttons show joining straight away.
    m_isJoiningSession = true;
    emit changed();
    const auto finish = [self = QPointer(this)] {
        if (!self)
            return;
        self->refreshFromServices();
        self->m_isJoiningSession = false;
        emit self->changed();
    };
    // The join result is ignored: finish copies the group state and clears the flag either way.
    // With no service, the queued call keeps finish running after this method returns, as it would
    // on the service path.
    if (m_groupSessionService)
        m_groupSessionService->joinSession(userId, [finish](bool) { finish(); });
    else
        QMetaObject::invokeMethod(this, finish, Qt::QueuedConnection);
}

void FriendsPageViewModel::acceptRequest(const QUuid &requestId)
{
    if (m_friendService)
        m_friendService->acceptRequest(requestId);
}

void FriendsPageViewModel::rejectRequest(const QUuid &requestId)
{
    if (m_friendService)
        m_friendService->rejectRequest(requestId);
}

void FriendsPageViewModel::removeFriend(const QUuid &friendId)
{
    if (m_friendService)
        m_friendService->removeFriend(friendId);
}

void FriendsPageViewModel::blockUser(const QUuid &friendId)
{
    if (m_friendService)
        m_friendService->blockUser(friendId);
}

void FriendsPageViewModel::showProfile(const QUuid &friendId)
{
    if (!m_friendService)
        return;
    // An identifier not among the friends leaves the selection as it was and emits nothing.
    for (const FriendProfile &profile : m_friendService->friends()) {
        if (profile.id == friendId) {
            m_selectedFriendForProfile = profile;
            emit changed();
            return;
        }
    }
}

void FriendsPageViewModel::closeProfile()
{
    m_selectedFriendForProfile.reset();
    emit changed();
}

void FriendsPageViewModel::removeFriendFromProfile(FriendProfileViewModel::Outcome outcome)
{
    // With no friend selected, the action gets a null QUuid.
    runFriendProfileAction(m_friendService, FriendProfileAction::remove,
                           m_selectedFriendForProfile ? m_selectedFriendForProfile->id : QUuid(), std::move(outcome));
}

void FriendsPageViewModel::blockUserFromProfile(FriendProfileViewModel::Outcome outcome)
{
    runFriendProfileAction(m_friendService, FriendProfileAction::block,
                           m_selectedFriendForProfile ? m_selectedFriendForProfile->id : QUuid(), std::move(outcome));
}

void FriendsPageViewModel::refreshFeed()
{
    // Without a service, the feed is emptied and the generation raised, just as a fresh fetch
    // would do.
    if (!m_activityService) {
        m_feedItems.clear();
        ++m_feedGeneration;
        emit changed();
        return;
    }
    // The feed is replaced only once the fetch reports back, so the old items stay until then.
    m_activityService->fetchFeed([self = QPointer(this)] {
        if (!self)
            return;
        self->takeFeed();
        emit self->changed();
    });
}

void FriendsPageViewModel::leaveCoworkSession()
{
    const auto refresh = [self = QPointer(this)] {
        if (self)
            self->refreshFromServices();
    };
    // The group state is copied again after leaving; without a service, this is queued so it runs
    // after the method returns.
    if (m_groupSessionService)
        m_groupSessionService->leaveGroup(refresh);
    else
        QMetaObject::invokeMethod(this, refresh, Qt::QueuedConnection);
}

void FriendsPageViewModel::flipReaction(const QUuid &feedItemId, ReactionType type)
{
    // Only the first item with that identifier is flipped. An unknown identifier changes nothing
    // and emits nothing.
    for (ActivityFeedItem &item : m_feedItems) {
        if (item.id == feedItemId) {
            friends::toggleReaction(item, type);
            emit changed();
            return;
        }
    }
}

void FriendsPageViewModel::toggleReaction(const QUuid &feedItemId, ReactionType type)
{
    // Applied before the backend answers, so the count and highlight change at once.
    flipReaction(feedItemId, type);
    if (!m_activityService)
        return;
    // Flipping back composes with other toggles of the same reaction made meanwhile,
    // as the backend flips them in turn.
    m_activityService->toggleReaction(
        feedItemId, type, [self = QPointer(this), feedItemId, type, generation = m_feedGeneration](bool applied) {
            // Flips back only on failure, and only while the feed taken when the request was made
            // is still in place. Otherwise, the flip would land on new items that never had the
            // first change.
            if (self && !applied && generation == self->m_feedGeneration)
                self->flipReaction(feedItemId, type);
        });
}

} // namespace tamlo

#include "moc_FriendsPageViewModel.cpp"
