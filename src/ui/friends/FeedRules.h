#pragma once

#include "social/ActivityFeedItem.h"
#include "social/ReactionType.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The rules of the activity feed as plain functions: the sentence of an event, the
// age of an event, the reaction pills, and which items the profile sheet and the
// Friends page's activity card show.
namespace tamlo::friends {

// Events of one friend the profile sheet lists at most.
inline constexpr int kProfileFeedLimit = 5;
// Rows of the Friends page's activity card.
inline constexpr int kActivityRowLimit = 4;
// Emojis an activity row shows at most.
inline constexpr int kActivityRowEmojiLimit = 2;
// How long a tapped reaction pill stays enlarged, and by how much.
inline constexpr double kTappedPillSeconds = 0.2;
inline constexpr double kTappedPillScale = 1.15;

// The age of a feed event: "now" under a minute (and for events in the future), then
// "5m ago", "3h ago", "2d ago".
QString feedAge(const QDateTime &createdAt, const QDateTime &now);

// "25m" or "1h 2m" for a positive number of seconds; nothing for none, zero, a
// negative or a value that is not a number.
std::optional<QString> feedDurationText(std::optional<double> seconds);

// The sentence of an event, built from its type and payload: "Completed a 25m session
// (Coding in Terminal)", "Reached deep3", "Hit a 7-day streak!", and for any other
// type the type in words ("friend_joined" gives "Friend Joined").
QString eventText(const ActivityFeedItem &item);

// One pill of an item's reaction bar.
struct ReactionPill
{
    ReactionType type = ReactionType::fire;
    QString emoji;
    int count = 0;     // 0 shows the emoji alone
    bool mine = false; // the person gave it
    // The pill in words, for screen readers: "🔥 fire, 3, yours".
    QString accessibleName() const;

    friend bool operator==(const ReactionPill &, const ReactionPill &) = default;
};
// The four pills in the order fire, clap, strength, rocket.
QList<ReactionPill> reactionPills(const ActivityFeedItem &item);

// The actor's name on a card ("Friend" without one) and the avatar's letters ("?").
QString actorName(const ActivityFeedItem &item);
QString actorInitials(const ActivityFeedItem &item);

// The friend's own events, in the feed's order, the first five.
QList<ActivityFeedItem> friendFeedItems(const QList<ActivityFeedItem> &feed, const QUuid &friendId);

// The Friends page's activity card names an event in a few words: "Completed a
// session" for a finished session, "Deep focus achieved" for any other event.
QString feedEventText(const ActivityFeedItem &item);

// One row of the Friends page's activity card.
struct ActivityRow
{
    QUuid id;
    QString initials;
    QString name;
    QString eventText;  // feedEventText
    QStringList emojis; // of the first two kinds that have a count entry

    friend bool operator==(const ActivityRow &, const ActivityRow &) = default;
};
// The first four items of the feed.
QList<ActivityRow> activityRows(const QList<ActivityFeedItem> &feed);

} // namespace tamlo::friends
