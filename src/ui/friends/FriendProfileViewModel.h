#pragma once

#include "engine/FocusLevel.h"
#include "social/ActivityFeedItem.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendProfile.h"
#include "social/ReactionType.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tamlo {

namespace friends {

// Bars of the level row; a level lights as many as its number.
inline constexpr int kLevelBars = 4;

// The "Current activity" card of a friend who is online (focusing or idle).
struct CurrentActivity
{
    bool focusing = false; // green dot and the level row; gray dot otherwise
    QString statusLine;    // the activity text, or "Idle"
    bool statusIsIdle = false;
    FocusLevel level = FocusLevel::idle;
    int litBars = 0;   // the level's number
    QString levelName; // "Sustained deep focus"

    friend bool operator==(const CurrentActivity &, const CurrentActivity &) = default;
};
// Nothing for no status or an offline friend.
std::optional<CurrentActivity> currentActivity(const std::optional<FriendLiveActivity> &activity);

} // namespace friends

// The friend profile sheet without its widgets: what it shows of the friend, the
// two confirmations and the outcome of removing or blocking. It calls no service:
// reactions, removal and blocking go to its presenter's callbacks. A removal or block
// that failed keeps the sheet open with the error; one that worked closes it.
class FriendProfileViewModel : public QObject
{
    Q_OBJECT
public:
    // What a removal or block came to: nothing when it worked, else the error text.
    using Outcome = std::function<void(std::optional<QString> error)>;
    struct Callbacks
    {
        std::function<void(const QUuid &feedItemId, ReactionType type)> onToggleReaction;
        std::function<void(Outcome)> onRemoveFriend;
        std::function<void(Outcome)> onBlockUser;
    };
    enum class Confirmation { none, remove, block };

    FriendProfileViewModel(FriendProfile profile, Callbacks callbacks, QObject *parent = nullptr);

    // --- What the presenter passes in (again whenever it changes)
    void setLiveActivity(std::optional<FriendLiveActivity> activity);
    // The feed as the presenter holds it; the sheet keeps the friend's own first five.
    void setFeedItems(const QList<ActivityFeedItem> &feed);

    // --- What the sheet shows
    const FriendProfile &profile() const { return m_profile; }
    QString initials() const;
    // The building status line: present and not empty.
    std::optional<QString> buildingStatus() const;
    std::optional<friends::CurrentActivity> currentActivity() const;
    const QList<ActivityFeedItem> &recentFeedItems() const { return m_recentFeedItems; }
    Confirmation confirmation() const { return m_confirmation; }
    // A removal or block waits for its answer; the actions are disabled meanwhile.
    bool isWorking() const { return m_isWorking; }
    const std::optional<QString> &errorText() const { return m_errorText; }

    // --- Actions
    void toggleReaction(const QUuid &feedItemId, ReactionType type);
    void askToRemove();
    void askToBlock();
    void cancelConfirmation();
    // Closes the confirmation and runs the confirmed action.
    void confirm();
    void close();

signals:
    void changed();
    // The sheet is to close.
    void dismissed();

private:
    void finish(std::optional<QString> error);

    FriendProfile m_profile;
    Callbacks m_callbacks;
    std::optional<FriendLiveActivity> m_liveActivity;
    QList<ActivityFeedItem> m_recentFeedItems;
    Confirmation m_confirmation = Confirmation::none;
    bool m_isWorking = false;
    std::optional<QString> m_errorText;
};

} // namespace tamlo
