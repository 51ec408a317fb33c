#pragma once

#include "social/ActivityFeedItem.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendProfile.h"
#include "social/FriendRequest.h"
#include "social/GroupSession.h"
#include "social/SendFriendRequestResponse.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The rules of the Friends page as plain functions: what each row, card and count
// shows for the services' values and the page's state. The view model applies them;
// the widgets only draw what they return.
namespace tamlo::friends {

// A friend's live status counts as current for this long after its last update.
inline constexpr double kFreshLiveStatusSeconds = kLiveStatusFreshSeconds;
// Friend codes have exactly this many characters.
inline constexpr int kFriendCodeLength = 8;
// Shown in place of a friend code that has not loaded.
inline const QString kFriendCodePlaceholder = QStringLiteral("--------");
// How long the short confirmations stay, in seconds.
inline constexpr double kCopiedMarkSeconds = 2.0;
inline constexpr double kRequestResultSeconds = 3.0;
inline constexpr double kSavedMarkSeconds = 1.5;

// User-perceived characters (grapheme clusters): an emoji or a flag is one.
int characterCount(const QString &text);

// The letters of an avatar: the first characters of the first two words (split at
// spaces, empty pieces dropped), or the first two characters of a one-word name as
// given, spaces included; upper case.
QString initials(const QString &name);

// No more than 180 seconds since updatedAt; an update from the future is current.
bool isLiveStatusFresh(const FriendLiveActivity &activity, const QDateTime &now);

// The status dot of a friend: green while focusing, yellow while idle, gray when
// offline, without a status or when the status is no longer current.
enum class LiveStatusDot { green, yellow, gray };
LiveStatusDot liveStatusDot(const std::optional<FriendLiveActivity> &activity, const QDateTime &now);
// The dot in words, for screen readers: "Focusing", "Idle", "Offline".
QString liveStatusWords(LiveStatusDot dot);

// The line under a friend's name: the activity text while focusing in a category,
// "Online" while focusing or idle, otherwise the friend's code. The status's age plays
// no part (the dot shows it).
struct StatusLine
{
    enum class Kind { activity, online, friendCode };
    Kind kind = Kind::friendCode;
    QString text;
    QString spoken; // what screen readers say: "Coding in Xcode, 10 minutes"

    friend bool operator==(const StatusLine &, const StatusLine &) = default;
};
StatusLine friendStatusLine(const FriendProfile &profile, const std::optional<FriendLiveActivity> &activity);

// The friends focusing now with a current status, longest session first.
QList<FriendLiveActivity> focusingFriends(const QHash<QUuid, FriendLiveActivity> &activities, const QDateTime &now);

// The age of a request: "just now" (or recent) under a minute and for dates in the
// future, then "5m ago", "3h ago", "2d ago" (whole units, no space).
QString relativeTime(const QDateTime &createdAt, const QDateTime &now,
                     const QString &recent = QStringLiteral("just now"));

// The friend code as the card shows it.
QString displayedFriendCode(const QString &myFriendCode);

// Add is enabled for exactly eight characters as typed, while no request is under way.
bool canAddFriend(const QString &typedCode, bool isLoading);
// The code a request is sent with: lower case, trimmed; nothing unless eight characters.
std::optional<QString> friendCodeToSend(const QString &typedCode);

// What a friend request's reply does to the card: the result line to show (absent:
// leave it as it is) and whether the code field is emptied.
struct AddFriendOutcome
{
    std::optional<QString> resultMessage;
    bool clearsInput = false;

    friend bool operator==(const AddFriendOutcome &, const AddFriendOutcome &) = default;
};
AddFriendOutcome addFriendOutcome(const std::optional<SendFriendRequestResponse> &reply);

// Gives or takes back the person's reaction on a feed item, as the page shows it
// before the backend answers. Applying it twice restores the item.
void toggleReaction(ActivityFeedItem &item, ReactionType type);

// The person's identifier read as a UUID; nothing when absent or not a UUID.
std::optional<QUuid> currentUserUuid(const std::optional<QString> &currentUserId);

// The participants who have not left, in their order.
QList<GroupParticipant> presentParticipants(const QList<GroupParticipant> &participants);
// The present participants other than the person (all of them when the person is unknown).
QList<GroupParticipant> otherPresentParticipants(const QList<GroupParticipant> &participants,
                                                 const std::optional<QUuid> &me);
// When the person joined: the first present participant that is the person.
std::optional<QDateTime> ownJoinTime(const QList<GroupParticipant> &participants, const std::optional<QUuid> &me);
// The co-working card shows for an "active" group with someone else present.
bool showsCoworkingCard(const std::optional<GroupSession> &group, const QList<GroupParticipant> &participants,
                        const std::optional<QUuid> &me);

// The figures of the group card.
struct GroupFigures
{
    qint64 combinedFocusSeconds = 0; // focusing others (however old their status) plus the own running session
    int focusingCount = 0;           // the own running session plus others focusing with a current status
    int idleCount = 0;               // everyone else

    friend bool operator==(const GroupFigures &, const GroupFigures &) = default;
};
GroupFigures groupFigures(const QList<GroupParticipant> &otherPresent,
                          const QHash<QUuid, FriendLiveActivity> &activities, bool sessionActive, double elapsedSeconds,
                          const QDateTime &now);

} // namespace tamlo::friends
