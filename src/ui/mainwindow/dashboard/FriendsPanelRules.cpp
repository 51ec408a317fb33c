/*
 * Pure functions that turn friend, live-activity and group data into what the friends panel shows:
 * the body to show, the badge, the sorted rows, each row's age, status and spoken text, and the
 * co-working banner text. friendActivityList builds the entries and sorts them with
 * friendActivityOrder, which ranks statuses through statusRank. The row helpers build on each
 * other: friendRowAccessibleText reads friendStatusLine and friendRowAge. None of them keeps
 * state, so a caller can compute them again on every refresh.
 */
#include "ui/mainwindow/dashboard/FriendsPanelRules.h"

#include "ui/components/SpokenText.h"

#include "ui/mainwindow/dashboard/DashboardRules.h"

#include <QStringList>

#include <algorithm>

namespace tamlo {

namespace {

int statusRank(ActivityStatus status)
{
    switch (status) {
    case ActivityStatus::focusing:
        return 0;
    case ActivityStatus::idle:
        return 1;
    case ActivityStatus::offline:
        return 2;
    }
    // A value outside the three known statuses ranks with offline.
    return 2;
}

} // namespace

FriendsPanelBody friendsPanelBody(bool hasFriendService, bool hasActivityService, bool hasFriends, bool localMode)
{
    if (hasFriendService && hasActivityService && hasFriends)
        return FriendsPanelBody::friendList;
    // This test needs no activity service. So a friend service with friends but no activity
    // service falls through to the sign-in prompt, or in local mode to the account-service
    // message.
    if (hasFriendService && !hasFriends)
        return FriendsPanelBody::noFriends;
    return localMode ? FriendsPanelBody::needsAccountService : FriendsPanelBody::signInPrompt;
}

std::optional<QString> onlineBadgeText(const QHash<QUuid, FriendLiveActivity> &activities)
{
    // Every entry in the hash is counted, whether or not it matches a listed friend.
    const auto online = std::count_if(activities.cbegin(), activities.cend(),
                                      [](const FriendLiveActivity &activity) { return activity.isOnline(); });
    if (online == 0)
        return std::nullopt;
    return QString::number(online) + QStringLiteral(" online");
}

bool friendActivityOrder(const FriendsPanelEntry &a, const FriendsPanelEntry &b)
{
    const int rankA = statusRank(a.activity.status);
    const int rankB = statusRank(b.activity.status);
    if (rankA != rankB)
        return rankA < rankB;
    // Only reached within the same status rank. A real row goes before a placeholder of that rank.
    if (a.isPlaceholder != b.isPlaceholder)
        return b.isPlaceholder;
    // When the times are equal, both directions return false, so the stable sort keeps the two
    // rows in the order of the friend list.
    return a.activity.updatedAt > b.activity.updatedAt;
}

QList<FriendsPanelEntry> friendActivityList(const QList<FriendProfile> &friends,
                                            const QHash<QUuid, FriendLiveActivity> &activities)
{
    QList<FriendsPanelEntry> entries;
    entries.reserve(friends.size());
    for (const FriendProfile &profile : friends) {
        // A friend with no live entry in the hash gets a placeholder carrying only the id, the
        // name and offline. Its update time is left invalid.
        const auto live = activities.constFind(profile.id);
        if (live != activities.cend()) {
            entries.append({*live, false});
            continue;
        }
        FriendLiveActivity placeholder;
        placeholder.userId = profile.id;
        placeholder.displayName = profile.displayName;
        placeholder.status = ActivityStatus::offline;
        entries.append({placeholder, true});
    }
    // A stable sort keeps the input order among rows that compare equal.
    std::stable_sort(entries.begin(), entries.end(), friendActivityOrder);
    return entries;
}

QString relativeTimeShort(const QDateTime &moment, const QDateTime &now)
{
    // Whole seconds, truncated. A moment after now gives a negative age, which falls into "now".
    // For example, 150 s gives "2m" and 3725 s gives "1h".
    const qint64 age = moment.msecsTo(now) / 1000;
    if (age < 60)
        return QStringLiteral("now");
    if (age < 3600)
        return QString::number(age / 60) + QLatin1Char('m');
    if (age < 86400)
        return QString::number(age / 3600) + QLatin1Char('h');
    return QString::number(age / 86400) + QLatin1Char('d');
}

std::optional<QString> friendRowAge(const FriendsPanelEntry &entry, const QDateTime &now)
{
    // A real row whose update time is invalid also gets no age.
    if (entry.isPlaceholder || !entry.activity.updatedAt.isValid())
        return std::nullopt;
    return relativeTimeShort(entry.activity.updatedAt, now);
}

FriendStatusLine friendStatusLine(const FriendLiveActivity &activity)
{
    // A missing category is passed on as an empty string.
    if (const std::optional<QString> text = activity.activityText())
        return {*text, false,
                spokenActivity(activity.currentCategory.value_or(QString()), activity.currentApp,
                               double(activity.elapsedSeconds))};
    if (activity.isOnline())
        return {QStringLiteral("Idle"), false, QStringLiteral("Idle")};
    return {QStringLiteral("Offline"), true, QStringLiteral("Offline")};
}

bool showsJoin(const FriendLiveActivity &activity, bool isSessionActive, bool isInGroup)
{
    return activity.status == ActivityStatus::focusing && isSessionActive && !isInGroup;
}

std::optional<QString> friendsGroupWho(const std::optional<GroupSession> &group,
                                       const QList<GroupParticipant> &participants,
                                       const std::optional<QString> &currentUserId)
{
    const QList<GroupParticipant> others = otherActiveParticipants(group, participants, currentUserId);
    if (others.isEmpty())
        return std::nullopt;
    // At most three names are asked for. The count in the three-name case comes from all others,
    // not only from the names. For example, four others give the first name followed by " + 3
    // others".
    const QStringList names = participantNames(others, 3);
    if (names.isEmpty())
        return QStringLiteral("friends");
    if (names.size() <= 2)
        return names.join(QStringLiteral(" & "));
    return names.front() + QStringLiteral(" + ") + QString::number(others.size() - 1) + QStringLiteral(" others");
}

QString friendsGroupText(const QString &who)
{
    return QStringLiteral("Focusing with ") + who;
}

QString friendRowAccessibleText(const FriendsPanelEntry &entry, const QDateTime &now)
{
    QString text = entry.activity.displayName + QStringLiteral(", ") + friendStatusLine(entry.activity).spoken;
    // The spoken age is added only in the cases where the row shows an age. It is built from the
    // exact seconds, not from the rounded column text.
    if (friendRowAge(entry, now))
        text += QStringLiteral(", ") + spokenAge(double(entry.activity.updatedAt.msecsTo(now)) / 1000);
    return text;
}

} // namespace tamlo
