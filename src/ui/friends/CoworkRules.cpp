/*
 * Pure functions that turn social session data into the text and row structs the friends views
 * display. None keeps state. Those that depend on time take now as an argument, so each result
 * depends only on its inputs. historyRows combines avatarStack, groupSessionTitle and
 * historyDateText into rows, and memberCard combines liveStatusDot with inGroupText.
 */
#include "ui/friends/CoworkRules.h"

#include "engine/TextFormatting.h"
#include "platform/Clock.h"

#include <QLocale>

#include <algorithm>

namespace tamlo::friends {

AvatarStack avatarStack(const QStringList &names)
{
    AvatarStack stack;
    // Only the first kStackedAvatars names get initials: 5 names give 3 initials and an overflow
    // of 2.
    for (const QString &name : names.mid(0, kStackedAvatars))
        stack.initials.append(initials(name));
    // max keeps the overflow at 0 when there are three or fewer names.
    stack.overflow = std::max(0, int(names.size()) - kStackedAvatars);
    return stack;
}

// --- The co-work history

QString groupSessionTitle(const QList<GroupHistoryParticipant> &participants, const std::optional<QUuid> &me)
{
    QStringList names;
    for (const GroupHistoryParticipant &p : participants) {
        // The person's own entry is dropped when their id is known; with no id, everyone counts as
        // another participant.
        if (!me || p.userId != *me)
            names.append(p.displayName);
    }
    if (names.isEmpty())
        return QStringLiteral("Group session");
    if (names.size() <= 2)
        return names.join(QStringLiteral(" & "));
    // Four other names A, B, C, D give "A, B + 2 more".
    return QStringLiteral("%1, %2 + %3 more").arg(names[0], names[1]).arg(names.size() - 2);
}

QString historyDateText(const QDateTime &date, const QDateTime &now)
{
    // Both times are compared as local calendar dates, so "Yesterday" means the local day before
    // now's local date.
    const QDateTime local = date.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = formatFixedTimeOfDay(local);
    if (local.date() == today)
        return QStringLiteral("Today ") + time;
    if (local.date() == today.addDays(-1))
        return QStringLiteral("Yesterday ") + time;
    // Older dates use the default locale's month abbreviation, then the fixed time of day.
    return QLocale().toString(local.date(), QStringLiteral("MMM d, ")) + time;
}

QList<HistoryRow> historyRows(const QList<GroupSessionHistoryItem> &history, const std::optional<QUuid> &me,
                              const QDateTime &now)
{
    QList<HistoryRow> rows;
    // mid caps the list at the first five sessions; shorter histories are taken whole.
    const QList<GroupSessionHistoryItem> shown = history.mid(0, kHistoryRowLimit);
    for (const GroupSessionHistoryItem &item : shown) {
        QStringList names;
        for (const GroupHistoryParticipant &p : item.participants)
            names.append(p.displayName);
        // The avatars and the count include every participant, the person too, while the title
        // leaves the person out.
        rows.append({item.id, avatarStack(names), groupSessionTitle(item.participants, me),
                     historyDateText(item.createdAt, now) + QStringLiteral(" · ") + item.durationText(now),
                     int(item.participants.size()), true});
    }
    // Every row is built with a divider, and the last one then has it removed.
    if (!rows.isEmpty())
        rows.last().hasDivider = false;
    return rows;
}

// --- The co-working card

QString clockSince(const QDateTime &start, const QDateTime &now)
{
    // The seconds from start to now go straight to formatClockTime.
    return formatClockTime(secondsBetween(start, now));
}

QString inGroupText(const QDateTime &joinedAt, const QDateTime &now)
{
    // Join times come from the server's clock and may lie ahead of ours.
    return QStringLiteral("In group ") + formatElapsedTime(std::max(0.0, secondsBetween(joinedAt, now)));
}

QString peopleInSessionText(int presentCount)
{
    // presentCount is printed as given, so 1 reads "1 people in session".
    return QStringLiteral("%1 people in session").arg(presentCount);
}

AvatarStack sessionAvatars(const QList<GroupParticipant> &present)
{
    QStringList names;
    for (const GroupParticipant &p : present)
        names.append(p.displayName.value_or(QStringLiteral("?")));
    return avatarStack(names);
}

QStringList groupStatusTexts(const GroupFigures &figures)
{
    QStringList texts;
    if (figures.focusingCount > 0)
        texts.append(QStringLiteral("%1 focusing").arg(figures.focusingCount));
    if (figures.idleCount > 0)
        texts.append(QStringLiteral("%1 idle").arg(figures.idleCount));
    return texts;
}

double focusLevelFill(FocusLevel level)
{
    // The level's raw value is divided by 4: a raw value of 2 fills half the bar.
    return rawValue(level) / 4.0;
}

QList<CategoryShare> categoryShareRows(const QMap<AppCategory, double> &percentages)
{
    QList<std::pair<AppCategory, double>> sorted(percentages.keyValueBegin(), percentages.keyValueEnd());
    // The map yields categories in key order, and stable_sort by descending share keeps that order
    // among equal shares.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QList<CategoryShare> rows;
    // Only the top kCategoryShareRows entries after sorting become rows.
    for (const auto &[category, percent] : sorted.mid(0, kCategoryShareRows))
        rows.append({category, rawValue(category) + QLatin1Char(' ') + formatPercent(percent)});
    return rows;
}

MemberCard memberCard(const GroupParticipant &participant, const std::optional<FriendLiveActivity> &activity,
                      const QDateTime &now)
{
    MemberCard card;
    card.name = participant.displayName.value_or(QStringLiteral("User"));
    card.dot = liveStatusDot(activity, now);
    // Only a focusing status counts as live; the clock, category, app and level are filled only
    // then.
    card.live = activity && activity->status == ActivityStatus::focusing;
    if (card.live) {
        card.clock = formatClockTime(double(activity->elapsedSeconds));
        card.category = activity->currentCategory;
        // The app line appears only alongside a category.
        if (card.category && activity->currentApp)
            card.app = QStringLiteral("in ") + *activity->currentApp;
        card.level = activity->focusLevel;
    }
    // An empty location string is treated the same as no location.
    if (activity && activity->location && !activity->location->isEmpty())
        card.location = activity->location;
    card.inGroup = inGroupText(participant.joinedAt, now);
    return card;
}

} // namespace tamlo::friends
