/*
 * Pure rules behind the Friends page: each function reads only its arguments and the constants,
 * takes the current time as a parameter, and keeps no state, so results follow from inputs alone.
 * Grapheme counting is shared by the initials and both friend-code checks. The freshness test
 * gates the status dot, the focusing list and the group counts. The participant filters build on
 * one another: the other present participants come from the present ones, and both the co-working
 * card test and the group figures use that narrower list. The reaction toggle edits its item in
 * place and is its own inverse.
 */
#include "ui/friends/FriendsPageRules.h"

#include "ui/components/SpokenText.h"

#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/Uuid.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tamlo::friends {

namespace {

// The text cut into grapheme clusters.
QStringList characters(const QString &text)
{
    QStringList out;
    // The finder starts at position 0; toNextBoundary returns -1 once the text is used up, ending
    // the loop.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // The guard keeps zero-length pieces out, so an empty text gives an empty list.
        if (end > start)
            out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

} // namespace

int characterCount(const QString &text)
{
    // An e followed by a combining accent is one character here, though it is two QChars.
    return int(characters(text).size());
}

QString initials(const QString &name)
{
    // Only the plain space splits words, so a tab stays inside a word.
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString letters;
    // SkipEmptyParts makes both words non-empty, so value(0) always finds a character. Example:
    // "ada lovelace" gives "AL".
    if (words.size() >= 2)
        letters = characters(words[0]).value(0) + characters(words[1]).value(0);
    else
        letters = characters(name).mid(0, 2).join(QString());
    // Characters without case, such as emoji, pass through unchanged.
    return letters.toUpper();
}

bool isLiveStatusFresh(const FriendLiveActivity &activity, const QDateTime &now)
{
    return activity.isCurrent(now);
}

LiveStatusDot liveStatusDot(const std::optional<FriendLiveActivity> &activity, const QDateTime &now)
{
    // Staleness is checked before the status is read, so an old "focusing" status shows gray.
    if (!activity || !isLiveStatusFresh(*activity, now))
        return LiveStatusDot::gray;
    switch (activity->status) {
    case ActivityStatus::focusing:
        return LiveStatusDot::green;
    case ActivityStatus::idle:
        return LiveStatusDot::yellow;
    case ActivityStatus::offline:
        break;
    }
    // Offline and any value outside the three listed statuses end up gray.
    return LiveStatusDot::gray;
}

QString liveStatusWords(LiveStatusDot dot)
{
    switch (dot) {
    case LiveStatusDot::green:
        return QStringLiteral("Focusing");
    case LiveStatusDot::yellow:
        return QStringLiteral("Idle");
    case LiveStatusDot::gray:
        break;
    }
    // Gray covers offline, missing and stale statuses alike.
    return QStringLiteral("Offline");
}

StatusLine friendStatusLine(const FriendProfile &profile, const std::optional<FriendLiveActivity> &activity)
{
    if (activity) {
        // The spoken form uses an empty category when none is set, and passes the elapsed seconds
        // as a double.
        if (const std::optional<QString> text = activity->activityText())
            return {StatusLine::Kind::activity, *text,
                    spokenActivity(activity->currentCategory.value_or(QString()), activity->currentApp,
                                   double(activity->elapsedSeconds))};
        if (activity->isOnline())
            return {StatusLine::Kind::online, QStringLiteral("Online"), QStringLiteral("Online")};
    }
    // With no activity, or one that is neither described nor online, the written and spoken lines
    // are both the code.
    return {StatusLine::Kind::friendCode, profile.friendCode, profile.friendCode};
}

QList<FriendLiveActivity> focusingFriends(const QHash<QUuid, FriendLiveActivity> &activities, const QDateTime &now)
{
    QList<FriendLiveActivity> out;
    for (const FriendLiveActivity &activity : activities) {
        // Both tests are needed: a focusing status that has gone stale is left out.
        if (activity.status == ActivityStatus::focusing && isLiveStatusFresh(activity, now))
            out.append(activity);
    }
    // Longest session first; equal ones by name and then identifier, so the card
    // does not reshuffle them between redraws.
    std::sort(out.begin(), out.end(), [](const FriendLiveActivity &a, const FriendLiveActivity &b) {
        // Example: 600 seconds sorts before 300. At equal seconds, "Ana" sorts before "Ben", and
        // equal names fall back to the identifier, which gives a strict order.
        if (a.elapsedSeconds != b.elapsedSeconds)
            return a.elapsedSeconds > b.elapsedSeconds;
        if (a.displayName != b.displayName)
            return a.displayName < b.displayName;
        return a.userId < b.userId;
    });
    return out;
}

QString relativeTime(const QDateTime &createdAt, const QDateTime &now, const QString &recent)
{
    const double age = secondsBetween(createdAt, now);
    // Written as a negated comparison, so a negative age and a NaN age also return the recent
    // text, because any comparison with NaN is false.
    if (!(age >= 60))
        return recent;
    // The value is truncated toward zero. For example, 90 s gives "1m ago", 7199 s gives "1h ago",
    // and exactly 86400 s gives "1d ago".
    const auto whole = [age](double unit) { return QString::number(truncToInt64(age / unit)); };
    if (age < 3600)
        return whole(60) + QStringLiteral("m ago");
    if (age < 86400)
        return whole(3600) + QStringLiteral("h ago");
    return whole(86400) + QStringLiteral("d ago");
}

QString displayedFriendCode(const QString &myFriendCode)
{
    return myFriendCode.isEmpty() ? kFriendCodePlaceholder : myFriendCode;
}

bool canAddFriend(const QString &typedCode, bool isLoading)
{
    // Counts the text as typed, without trimming, so "abcd1234 " has nine characters and disables
    // Add even though sending would trim it.
    return !isLoading && characterCount(typedCode) == kFriendCodeLength;
}

std::optional<QString> friendCodeToSend(const QString &typedCode)
{
    // " ABCD1234 " becomes "abcd1234", which has eight characters and is sent.
    const QString code = typedCode.toLower().trimmed();
    if (characterCount(code) != kFriendCodeLength)
        return std::nullopt;
    return code;
}

AddFriendOutcome addFriendOutcome(const std::optional<SendFriendRequestResponse> &reply)
{
    // No reply gives the default outcome: no new message, and the field is kept.
    if (!reply)
        return {};
    AddFriendOutcome outcome;
    // Any other status leaves the message absent, so the page keeps whatever line it already
    // shows. A missing display name reads as "them".
    if (reply->status == SendFriendRequestResponse::kAutoAccepted)
        outcome.resultMessage =
            QStringLiteral("You're now friends with %1!").arg(reply->displayName.value_or(QStringLiteral("them")));
    else if (reply->status == SendFriendRequestResponse::kRequestSent)
        outcome.resultMessage = QStringLiteral("Request sent!");
    // A refused request keeps the typed code, so it can be corrected.
    outcome.clearsInput = !reply->error.has_value();
    return outcome;
}

void toggleReaction(ActivityFeedItem &item, ReactionType type)
{
    // Removing with no stored count assumes 1, so the count reaches 0 and the entry is dropped. A
    // zero or negative count is never stored.
    if (item.myReactions.contains(type)) {
        item.myReactions.remove(type);
        const int count = item.reactionCounts.value(type, 1) - 1;
        if (count <= 0)
            item.reactionCounts.remove(type);
        else
            item.reactionCounts.insert(type, count);
    } else {
        item.myReactions.insert(type);
        // Example: counts {like: 3}; adding gives 4, and toggling again gives 3.
        item.reactionCounts.insert(type, item.reactionCounts.value(type, 0) + 1);
    }
}

std::optional<QUuid> currentUserUuid(const std::optional<QString> &currentUserId)
{
    return currentUserId ? parseUuid(*currentUserId) : std::nullopt;
}

QList<GroupParticipant> presentParticipants(const QList<GroupParticipant> &participants)
{
    QList<GroupParticipant> out;
    std::copy_if(participants.begin(), participants.end(), std::back_inserter(out),
                 [](const GroupParticipant &p) { return !p.leftAt; });
    return out;
}

QList<GroupParticipant> otherPresentParticipants(const QList<GroupParticipant> &participants,
                                                 const std::optional<QUuid> &me)
{
    QList<GroupParticipant> out = presentParticipants(participants);
    if (me)
        out.removeIf([&](const GroupParticipant &p) { return p.userId == *me; });
    return out;
}

std::optional<QDateTime> ownJoinTime(const QList<GroupParticipant> &participants, const std::optional<QUuid> &me)
{
    if (!me)
        return std::nullopt;
    for (const GroupParticipant &p : participants) {
        // An entry for the person that has left is skipped, so a later rejoin entry is the one
        // found.
        if (!p.leftAt && p.userId == *me)
            return p.joinedAt;
    }
    return std::nullopt;
}

bool showsCoworkingCard(const std::optional<GroupSession> &group, const QList<GroupParticipant> &participants,
                        const std::optional<QUuid> &me)
{
    return group && group->status == GroupSession::kActive && !otherPresentParticipants(participants, me).isEmpty();
}

GroupFigures groupFigures(const QList<GroupParticipant> &otherPresent,
                          const QHash<QUuid, FriendLiveActivity> &activities, bool sessionActive, double elapsedSeconds,
                          const QDateTime &now)
{
    GroupFigures figures;
    // The person is always counted exactly once: as focusing while their session runs, otherwise
    // as idle.
    if (sessionActive) {
        figures.focusingCount = 1;
        // Fractions are truncated and negatives clamped to 0. For example, 125.9 becomes 125.
        figures.combinedFocusSeconds = std::max<qint64>(0, truncToInt64(elapsedSeconds));
    } else {
        figures.idleCount = 1;
    }
    for (const GroupParticipant &p : otherPresent) {
        const auto entry = activities.constFind(p.userId);
        // A participant with no activity entry counts as idle.
        const bool focusing = entry != activities.constEnd() && entry->status == ActivityStatus::focusing;
        if (focusing)
            figures.combinedFocusSeconds += std::max<qint64>(0, entry->elapsedSeconds);
        // Example: own session of 100 s; A focusing and current at 200 s; B focusing but stale at
        // 50 s; C with no entry. The result is 350 s combined, 2 focusing and 2 idle.
        if (focusing && isLiveStatusFresh(*entry, now))
            ++figures.focusingCount;
        else
            ++figures.idleCount;
    }
    return figures;
}

} // namespace tamlo::friends
