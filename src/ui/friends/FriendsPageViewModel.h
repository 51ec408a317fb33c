#pragma once

#include "social/ActivityFeedItem.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendProfile.h"
#include "social/GroupSession.h"
#include "social/GroupSessionHistoryItem.h"
#include "social/SendFriendRequestResponse.h"
#include "ui/components/NextTurnRefresh.h"
#include "ui/friends/CoworkRules.h"
#include "ui/friends/FeedRules.h"
#include "ui/friends/FriendProfileViewModel.h"
#include "ui/friends/FriendsPageRules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

class AppTrackerInterface;
class Clipboard;
class Clock;
class FocusEngineInterface;
class FriendServiceInterface;
class GroupSessionService;
class RealtimeActivityService;
class Scheduler;
class SocialAccountInterface;

// One row of the friends list.
struct FriendRowPresentation
{
    enum class CoworkButton { hidden, shown, joining };

    FriendProfile profile;
    QString initials;
    friends::LiveStatusDot dot = friends::LiveStatusDot::gray;
    friends::StatusLine statusLine;
    std::optional<QString> buildingStatus; // present and not empty
    CoworkButton coworkButton = CoworkButton::hidden;
    bool hasDivider = false; // every row but the last

    friend bool operator==(const FriendRowPresentation &, const FriendRowPresentation &) = default;
};

// One row of the pending requests.
struct RequestRowPresentation
{
    QUuid id;
    QString senderName; // "Someone" without a name
    QString initials;   // of "?" without a name
    QString age;
    bool hasDivider = false;

    friend bool operator==(const RequestRowPresentation &, const RequestRowPresentation &) = default;
};

// The friend-code card.
struct FriendCodeCardPresentation
{
    QString copyLabel; // "Copy" or "Copied!"
    QString code;      // "--------" until loaded
    bool addEnabled = false;
    std::optional<QString> errorText;  // the friend service's last error
    std::optional<QString> resultText; // the last request's outcome

    friend bool operator==(const FriendCodeCardPresentation &, const FriendCodeCardPresentation &) = default;
};

// The Friends page without its widgets: the page's own state, its copies of the
// group and live-activity services' state, the rules of what each section shows,
// and every action of the page. The friend service is read live, never copied.
//
// Loading runs when the page appears (appear) and stops when it disappears; the
// copies follow the group and activity services, renewed on the turn after each of
// their changes. The short confirmations (copy mark, request result, save mark)
// are timers that belong to the page: none is cancelled by a later action of the
// same kind, all end with the page. Nothing that answers after the page is gone
// touches it. Main thread only.
class FriendsPageViewModel : public QObject
{
    Q_OBJECT
public:
    // What the page works with. The friend service is required; the group and
    // activity services and the engine may be absent. Services are not owned and may
    // go first; the others must outlive the page.
    struct Services
    {
        FriendServiceInterface &friendService;
        GroupSessionService *groupSessionService = nullptr;
        RealtimeActivityService *activityService = nullptr;
        FocusEngineInterface *focusViewModel = nullptr;
        const SocialAccountInterface *account = nullptr; // who the person is among participants
        Clipboard &clipboard;
        const Clock &clock;
        Scheduler &scheduler;
        AppTrackerInterface *appTracker = nullptr; // the application in front, for the own member card
    };

    explicit FriendsPageViewModel(Services services, QObject *parent = nullptr);
    ~FriendsPageViewModel() override;

    // --- Lifecycle
    // Loads friends, group history and feed one after the other, then takes the
    // copies, the building status and the feed. A second appear starts over.
    void appear();
    // Abandons a load under way.
    void disappear();
    // The last appear has finished loading.
    bool hasLoaded() const { return m_hasLoaded; }

    // --- The page's state
    const std::optional<GroupSession> &activeGroup() const { return m_activeGroup; }
    const QList<GroupParticipant> &groupParticipants() const { return m_groupParticipants; }
    const QList<GroupSessionHistoryItem> &groupHistory() const { return m_groupHistory; }
    const QHash<QUuid, FriendLiveActivity> &friendActivities() const { return m_friendActivities; }
    bool isJoiningSession() const { return m_isJoiningSession; }
    const QString &friendCodeInput() const { return m_friendCodeInput; }
    bool showCopiedToast() const { return m_showCopiedToast; }
    const std::optional<QString> &resultMessage() const { return m_resultMessage; }
    const std::optional<FriendProfile> &selectedFriendForProfile() const { return m_selectedFriendForProfile; }
    const QString &buildingStatusInput() const { return m_buildingStatusInput; }
    const QList<ActivityFeedItem> &feedItems() const { return m_feedItems; }
    bool buildingStatusSaved() const { return m_buildingStatusSaved; }

    const Clock &clock() const { return m_clock; }
    Scheduler &scheduler() const { return m_scheduler; }
    QDateTime now() const;

    // --- What the page shows, worked out when asked
    int friendsCount() const;
    int focusingCount() const;
    int sessionsCount() const { return int(m_groupHistory.size()); }
    bool showsPendingRequests() const;
    QList<FriendRowPresentation> friendRows() const;
    QList<RequestRowPresentation> requestRows() const;
    QList<FriendLiveActivity> focusingFriends() const;
    FriendCodeCardPresentation friendCodeCard() const;
    bool shareLocation() const;
    // The co-working card and its figures.
    std::optional<QUuid> currentUser() const;
    bool showsCoworkingCard() const;
    QList<GroupParticipant> presentParticipants() const;
    QList<GroupParticipant> otherPresentParticipants() const;
    std::optional<QDateTime> ownJoinTime() const;
    friends::GroupFigures groupFigures() const;
    friends::AvatarStack sessionAvatars() const;
    friends::OwnMemberCard ownMemberCard() const;
    // One card per other present participant, in the participants' order.
    QList<std::pair<QUuid, friends::MemberCard>> memberCards() const;
    // The co-work history and the activity card.
    QList<friends::HistoryRow> historyRows() const;
    QList<friends::ActivityRow> activityRows() const;
    // A friend's live status as the page last copied it.
    std::optional<FriendLiveActivity> liveActivity(const QUuid &userId) const;

    // --- Inputs the person types
    void setFriendCodeInput(const QString &text);
    void setBuildingStatusInput(const QString &text);

    // --- Actions
    void refreshFromServices();
    void copyFriendCode();
    void addFriend();
    void saveBuildingStatus();
    void setLocationSharing(bool share);
    // "Join" and "Co-work": joins the friend's group, then renews the copies.
    void joinFriendSession(const QUuid &userId);
    void acceptRequest(const QUuid &requestId);
    void rejectRequest(const QUuid &requestId);
    void removeFriend(const QUuid &friendId);
    void blockUser(const QUuid &friendId);
    // A row or "View Profile" opens the friend's profile; closing it clears the choice.
    void showProfile(const QUuid &friendId);
    void closeProfile();
    // The profile sheet's handlers, for the friend it shows: the outcome gets the
    // service's error when the backend did not take the action.
    void removeFriendFromProfile(FriendProfileViewModel::Outcome outcome = {});
    void blockUserFromProfile(FriendProfileViewModel::Outcome outcome = {});
    // Reads the feed again (empties it without an activity service).
    void refreshFeed();
    // Leaves the co-working group, then renews the copies whatever came of it.
    void leaveCoworkSession();
    // Shows the change at once and sends it; takes it back when the backend did not
    // take it, unless the feed was read again meanwhile.
    void toggleReaction(const QUuid &feedItemId, ReactionType type);

signals:
    // Anything the page shows may have changed.
    void changed();

private:
    void observeServices();
    void loadStep(quint64 load, int step);
    void takeFeed();
    void showAddFriendResult(const std::optional<SendFriendRequestResponse> &reply);
    void flipReaction(const QUuid &feedItemId, ReactionType type);

    QPointer<FriendServiceInterface> m_friendService;
    QPointer<GroupSessionService> m_groupSessionService;
    QPointer<RealtimeActivityService> m_activityService;
    QPointer<FocusEngineInterface> m_focusViewModel;
    QPointer<AppTrackerInterface> m_appTracker;
    const SocialAccountInterface *m_account;
    Clipboard &m_clipboard;
    const Clock &m_clock;
    Scheduler &m_scheduler;

    std::optional<GroupSession> m_activeGroup;
    QList<GroupParticipant> m_groupParticipants;
    QList<GroupSessionHistoryItem> m_groupHistory;
    QHash<QUuid, FriendLiveActivity> m_friendActivities;
    bool m_isJoiningSession = false;
    QString m_friendCodeInput;
    bool m_showCopiedToast = false;
    std::optional<QString> m_resultMessage;
    std::optional<FriendProfile> m_selectedFriendForProfile;
    QString m_buildingStatusInput;
    QList<ActivityFeedItem> m_feedItems;
    bool m_buildingStatusSaved = false;

    // Advanced by every appear and disappear; a load goes on only while current.
    quint64 m_load = 0;
    bool m_hasLoaded = false;
    // One copy per turn, whatever number of changes came in it.
    NextTurnRefresh m_nextTurnRefresh{this, [this] { refreshFromServices(); }};
    // Advanced whenever the feed is read again; a failed toggle is taken back only
    // in the feed it was made in.
    quint64 m_feedGeneration = 0;
};

} // namespace tamlo
