#pragma once

#include "engine/FocusLevel.h"
#include "social/FriendLiveActivity.h"
#include "social/GroupSession.h"
#include "social/GroupSessionHistoryItem.h"
#include "tracking/AppCategory.h"
#include "ui/friends/FriendsPageRules.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The rules of the co-working card, the co-work history and the member cards as
// plain functions: titles, dates, clocks and what each card shows.
namespace tamlo::friends {

// Avatars an avatar stack draws before its "+n" circle.
inline constexpr int kStackedAvatars = 3;
// Rows of the co-work history.
inline constexpr int kHistoryRowLimit = 5;
// Category shares the own member card lists.
inline constexpr int kCategoryShareRows = 3;

// The letters of overlapping avatars and the number of the others not drawn.
struct AvatarStack
{
    QStringList initials; // the first three
    int overflow = 0;     // shown as "+n" when above 0

    QString overflowText() const { return QStringLiteral("+%1").arg(overflow); }
    friend bool operator==(const AvatarStack &, const AvatarStack &) = default;
};
AvatarStack avatarStack(const QStringList &names);

// --- The co-work history

// The other participants' names: "Group session", "A & B", "A, B + 2 more". Without a
// known person everyone counts as another participant.
QString groupSessionTitle(const QList<GroupHistoryParticipant> &participants, const std::optional<QUuid> &me);
// "Today 3:05 PM", "Yesterday 3:05 PM", "Mar 4, 3:05 PM", in the local time zone.
QString historyDateText(const QDateTime &date, const QDateTime &now);

struct HistoryRow
{
    QUuid id;
    AvatarStack avatars;
    QString title;
    QString detail; // "Today 3:05 PM · 1h 12m"
    int participantCount = 0;
    bool hasDivider = false; // every row but the last shown

    friend bool operator==(const HistoryRow &, const HistoryRow &) = default;
};
// The first five sessions.
QList<HistoryRow> historyRows(const QList<GroupSessionHistoryItem> &history, const std::optional<QUuid> &me,
                              const QDateTime &now);

// --- The co-working card

// A running clock of the seconds since start: "0:59", "1:02:05"; never negative.
QString clockSince(const QDateTime &start, const QDateTime &now);
// "In group 1m 30s"; a join time in the future (another clock's) reads "In group 0m 0s".
QString inGroupText(const QDateTime &joinedAt, const QDateTime &now);
// "2 people in session", the person included.
QString peopleInSessionText(int presentCount);
// The avatars of the present participants ("?" without a name).
AvatarStack sessionAvatars(const QList<GroupParticipant> &present);
// The group card's pills: "2 focusing", "1 idle", each only above 0.
QStringList groupStatusTexts(const GroupFigures &figures);

// How far a level's bar is filled: 0, 0.25, 0.5, 0.75, 1.
double focusLevelFill(FocusLevel level);

// A category's share of the running session.
struct CategoryShare
{
    AppCategory category = AppCategory::other;
    QString text; // "Coding 62%"

    friend bool operator==(const CategoryShare &, const CategoryShare &) = default;
};
// The three largest shares, largest first; equal shares keep the category order.
QList<CategoryShare> categoryShareRows(const QMap<AppCategory, double> &percentages);

// The person's own card.
struct OwnMemberCard
{
    bool sessionActive = false; // green dot, else yellow
    QString clock;
    std::optional<QString> appCategory; // with appName, while the tracker has an application
    QString appName;
    FocusLevel level = FocusLevel::idle;
    QList<CategoryShare> shares;
    std::optional<QString> location;
    std::optional<QString> inGroup;

    friend bool operator==(const OwnMemberCard &, const OwnMemberCard &) = default;
};

// Another participant's card, from their live status.
struct MemberCard
{
    QString name; // "User" without one
    LiveStatusDot dot = LiveStatusDot::gray;
    bool live = false;                   // the status says focusing, however old
    QString clock;                       // live: their session's clock
    std::optional<QString> category;     // live with a category
    std::optional<QString> app;          // "in Terminal", with a category
    FocusLevel level = FocusLevel::idle; // live: the level line and bar
    std::optional<QString> location;     // any status with a place
    QString inGroup;

    friend bool operator==(const MemberCard &, const MemberCard &) = default;
};
MemberCard memberCard(const GroupParticipant &participant, const std::optional<FriendLiveActivity> &activity,
                      const QDateTime &now);

} // namespace tamlo::friends
