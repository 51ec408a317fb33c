/*
 * Turns activity-feed items into the sentences, pills and short rows shown on the Friends page and
 * in the profile sheet. Payload values are read through typed lookups that yield nothing when a
 * key is missing or holds another type of value. Each sentence therefore falls back to a default
 * word or number. The remaining functions pair reaction counts with pills and cut the feed to the
 * profile sheet's and the activity card's limits.
 */
#include "ui/friends/FeedRules.h"

#include "engine/TextFormatting.h"
#include "ui/friends/FriendsPageRules.h"

#include <cmath>

namespace tamlo::friends {

namespace {

std::optional<QString> payloadString(const FeedPayload &payload, const QString &key)
{
    const auto found = payload.constFind(key);
    if (found == payload.constEnd())
        return std::nullopt;
    // A value of another type under the key is treated as absent. For example, a number stored
    // under "primary_app" reads as nothing.
    if (const QString *text = std::get_if<QString>(&found->value))
        return *text;
    return std::nullopt;
}

std::optional<qint64> payloadInt(const FeedPayload &payload, const QString &key)
{
    const auto found = payload.constFind(key);
    if (found == payload.constEnd())
        return std::nullopt;
    if (const qint64 *number = std::get_if<qint64>(&found->value))
        return *number;
    return std::nullopt;
}

// A whole number as that many seconds, a floating-point number as it is.
std::optional<double> payloadSeconds(const FeedPayload &payload, const QString &key)
{
    const auto found = payload.constFind(key);
    if (found == payload.constEnd())
        return std::nullopt;
    // A whole number is widened to `double`, so 1500 and 1500.0 give the same seconds.
    if (const qint64 *number = std::get_if<qint64>(&found->value))
        return double(*number);
    if (const double *number = std::get_if<double>(&found->value))
        return *number;
    return std::nullopt;
}

// "friend_joined" in words: "Friend Joined".
QString typeInWords(const QString &type)
{
    QString words = type;
    words.replace(u'_', u' ');
    bool startOfWord = true;
    for (QChar &c : words) {
        c = startOfWord ? c.toUpper() : c.toLower();
        // Only a letter after a space starts a word, so "friend_JOINED" becomes "Friend Joined".
        startOfWord = c.isSpace();
    }
    return words;
}

QString sessionCompletedText(const FeedPayload &payload)
{
    // A preformatted duration wins. Otherwise `active_duration` is formatted, and with neither the
    // sentence reads "Completed a focus session".
    std::optional<QString> duration = payloadString(payload, QStringLiteral("duration_formatted"));
    if (!duration)
        duration = feedDurationText(payloadSeconds(payload, QStringLiteral("active_duration")));
    QString text = QStringLiteral("Completed a %1 session").arg(duration.value_or(QStringLiteral("focus")));
    // The app is added only inside the category's parentheses, so an app without a category is
    // left out.
    if (const std::optional<QString> category = payloadString(payload, QStringLiteral("primary_category"))) {
        text += QStringLiteral(" (") + *category;
        if (const std::optional<QString> app = payloadString(payload, QStringLiteral("primary_app")))
            text += QStringLiteral(" in ") + *app;
        text += u')';
    }
    return text;
}

} // namespace

QString feedAge(const QDateTime &createdAt, const QDateTime &now)
{
    return relativeTime(createdAt, now, QStringLiteral("now"));
}

std::optional<QString> feedDurationText(std::optional<double> seconds)
{
    // `!(*seconds > 0)` also rejects NaN, which would pass a plain `<= 0` test.
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds))
        return std::nullopt;
    return formatDuration(*seconds);
}

QString eventText(const ActivityFeedItem &item)
{
    if (item.eventType == u"session_completed")
        return sessionCompletedText(item.payload);
    if (item.eventType == u"deep_focus_achieved")
        return QStringLiteral("Reached ") +
               payloadString(item.payload, QStringLiteral("focus_level")).value_or(QStringLiteral("Deep Focus"));
    if (item.eventType == u"streak_milestone")
        return QStringLiteral("Hit a %1-day streak!")
            .arg(payloadInt(item.payload, QStringLiteral("streak_days")).value_or(0));
    return typeInWords(item.eventType);
}

QString ReactionPill::accessibleName() const
{
    // The word alone: a screen reader would say the emoji's own name before it.
    QString name = rawValue(type);
    // A count of 0 leaves the number out, so the name is the reaction word alone.
    if (count > 0)
        name += QStringLiteral(", %1").arg(count);
    if (mine)
        name += QStringLiteral(", yours");
    return name;
}

QList<ReactionPill> reactionPills(const ActivityFeedItem &item)
{
    QList<ReactionPill> pills;
    for (const ReactionType type : allReactionTypes())
        pills.append({type, emoji(type), item.reactionCounts.value(type, 0), item.myReactions.contains(type)});
    return pills;
}

QString actorName(const ActivityFeedItem &item)
{
    return item.actorDisplayName.value_or(QStringLiteral("Friend"));
}

QString actorInitials(const ActivityFeedItem &item)
{
    return initials(item.actorDisplayName.value_or(QStringLiteral("?")));
}

QList<ActivityFeedItem> friendFeedItems(const QList<ActivityFeedItem> &feed, const QUuid &friendId)
{
    QList<ActivityFeedItem> own;
    for (const ActivityFeedItem &item : feed) {
        // Scanning stops as soon as `kProfileFeedLimit` matching items are collected. A shorter
        // match list is returned as is.
        if (own.size() == kProfileFeedLimit)
            break;
        if (item.actorUserId == friendId)
            own.append(item);
    }
    return own;
}

QString feedEventText(const ActivityFeedItem &item)
{
    return item.eventType == u"session_completed" ? QStringLiteral("Completed a session")
                                                  : QStringLiteral("Deep focus achieved");
}

QList<ActivityRow> activityRows(const QList<ActivityFeedItem> &feed)
{
    QList<ActivityRow> rows;
    // `mid` takes at most the first `kActivityRowLimit` items, or fewer if the feed is shorter.
    for (const ActivityFeedItem &item : feed.mid(0, kActivityRowLimit)) {
        ActivityRow row{item.id, actorInitials(item), actorName(item), feedEventText(item), {}};
        // The emojis are those of the first keys, in the order `keys()` returns them.
        for (const ReactionType type : item.reactionCounts.keys().mid(0, kActivityRowEmojiLimit))
            row.emojis.append(emoji(type));
        rows.append(row);
    }
    return rows;
}

} // namespace tamlo::friends
