#pragma once

#include "social/FriendLiveActivity.h"
#include "social/FriendProfile.h"
#include "social/GroupSession.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// The dashboard friends panel's rules: which body it shows, the friends in their
// order with live status and age, the online badge and the co-working banner.

// One row: the friend's live status, or an offline placeholder for a friend without
// one. A placeholder has no update time: it sorts after the real offline rows and
// shows no age.
struct FriendsPanelEntry
{
    FriendLiveActivity activity;
    bool isPlaceholder = false;

    friend bool operator==(const FriendsPanelEntry &, const FriendsPanelEntry &) = default;
};

enum class FriendsPanelBody { friendList, noFriends, signInPrompt, needsAccountService };
// The list needs both the friend and the activity service and a friend; an empty
// friend list shows the no-friends state; anything else asks to sign in, or in local
// mode (nothing to sign in to) says that friends need an account service.
FriendsPanelBody friendsPanelBody(bool hasFriendService, bool hasActivityService, bool hasFriends,
                                  bool localMode = false);

// What the friends panel and the Friends tab say in local mode.
inline constexpr auto kFriendsNeedAccountService = "Friends need an account service";

// "3 online": live rows that are focusing or idle; none when there are none.
std::optional<QString> onlineBadgeText(const QHash<QUuid, FriendLiveActivity> &activities);

// Whether a goes before b: focusing, idle, offline; within a status the later update
// first, and placeholders last (keeping the friend list's order among equals).
bool friendActivityOrder(const FriendsPanelEntry &a, const FriendsPanelEntry &b);
// One entry per friend, each friend's live row or a placeholder, stably sorted by
// friendActivityOrder.
QList<FriendsPanelEntry> friendActivityList(const QList<FriendProfile> &friends,
                                            const QHash<QUuid, FriendLiveActivity> &activities);

// The age of a moment: "now" under a minute (a moment ahead of now included), else
// whole minutes "12m", hours "3h" or days "2d".
QString relativeTimeShort(const QDateTime &moment, const QDateTime &now);
// The row's time column; none for a placeholder.
std::optional<QString> friendRowAge(const FriendsPanelEntry &entry, const QDateTime &now);

// The line under the name: the activity while focusing with a category, "Idle" while
// online otherwise, else "Offline" (dimmed).
struct FriendStatusLine
{
    QString text;
    bool dimmed = false;
    QString spoken; // what screen readers say: "Coding in Xcode, 10 minutes"

    friend bool operator==(const FriendStatusLine &, const FriendStatusLine &) = default;
};
FriendStatusLine friendStatusLine(const FriendLiveActivity &activity);

// "Join" shows on a focusing friend while the person's own session runs and the
// person is in no group.
bool showsJoin(const FriendLiveActivity &activity, bool isSessionActive, bool isInGroup);

// Whom the banner names, absent while there is no banner: the names among the first
// three others; "friends" without any; one or two joined by " & "; three as the
// first, " + ", the number of others less one, and " others".
std::optional<QString> friendsGroupWho(const std::optional<GroupSession> &group,
                                       const QList<GroupParticipant> &participants,
                                       const std::optional<QString> &currentUserId);
// "Focusing with " and who.
QString friendsGroupText(const QString &who);

// A row for screen readers: "Ana, Coding in VS Code · 25m, 5m".
QString friendRowAccessibleText(const FriendsPanelEntry &entry, const QDateTime &now);

} // namespace tamlo
