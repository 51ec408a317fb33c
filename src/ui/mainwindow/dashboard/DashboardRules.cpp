/*
 * Turns model facts into plain values and strings for the dashboard: page width into columns,
 * sessions and the summary into stat cells, a group and its participants into the banner's names,
 * a focus level into its label and next-level line, and checklist facts into items. Nothing here
 * keeps state, so each call depends only on its arguments. coWorkingWho chains
 * otherActiveParticipants, which tests each participant with isOtherActiveParticipant, and then
 * participantNames. checklistProgressText counts through completedCount.
 */
#include "ui/mainwindow/dashboard/DashboardRules.h"

#include "engine/FocusLevelRules.h"
#include "engine/TextFormatting.h"
#include "ui/components/Theme.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tamlo {

DashboardColumns dashboardColumns(double pageWidth)
{
    // Written as a negated >= so that a NaN width also falls to the one-column default; a width of
    // exactly 900 gives two columns.
    if (!(pageWidth >= kTwoColumnWidth))
        return {};
    // Both side paddings and the one column gap come off before the 0.6/0.4 split.
    const double content = pageWidth - 2 * kPagePadding - kColumnSpacing;
    return {true, 0.6 * content, 0.4 * content};
}

double sessionEfficiency(const QList<FocusSession> &todaysSessions)
{
    if (todaysSessions.isEmpty())
        return 0;
    double sum = 0;
    for (const FocusSession &session : todaysSessions) {
        // msecsTo is negative when the end lies before the start, and such spans are skipped by
        // the next test.
        const double span = double(session.startTime.msecsTo(session.endTime)) / 1000.0;
        if (!(span > 0))
            continue;
        const double ratio = session.activeDuration / span;
        // Not a number and negative ratios give nothing.
        sum += ratio > 0 ? std::min(ratio, 1.0) : 0.0;
    }
    // Skipped sessions still count in the divisor. For example, a 30-minute session with 15 active
    // minutes plus one with a zero span gives (0.5 + 0) / 2 = 0.25.
    return sum / double(todaysSessions.size());
}

QList<StatStripItem> dashboardStatStrip(const std::optional<DailySummary> &summary,
                                        const QList<FocusSession> &todaysSessions)
{
    // Without a summary both durations show as zero while the session count and efficiency still
    // come from the list.
    const double total = summary ? summary->totalFocusTime : 0;
    const double deep = summary ? summary->deepWorkTime : 0;
    return {
        StatStripItem(QStringLiteral("clock.fill"), Theme::accent(), formatDuration(total),
                      QStringLiteral("Total Focus")),
        StatStripItem(QStringLiteral("flame.fill"), SystemColors::orange(), formatDuration(deep),
                      QStringLiteral("Deep Work")),
        StatStripItem(QStringLiteral("number"), Theme::teal(), QString::number(todaysSessions.size()),
                      QStringLiteral("Sessions")),
        StatStripItem(QStringLiteral("arrow.triangle.2.circlepath"), Theme::positive(),
                      formatPercent(sessionEfficiency(todaysSessions) * 100), QStringLiteral("Efficiency")),
    };
}

bool isOtherActiveParticipant(const GroupParticipant &participant, const std::optional<QString> &currentUserId)
{
    // Any leftAt value means the participant has left, whoever they are.
    if (participant.leftAt)
        return false;
    // An absent or unparsable identifier gives a null QUuid, and with a null identifier no
    // participant is treated as the signed-in person.
    const QUuid me = currentUserId ? QUuid::fromString(*currentUserId) : QUuid();
    return me.isNull() || participant.userId != me;
}

QList<GroupParticipant> otherActiveParticipants(const std::optional<GroupSession> &group,
                                                const QList<GroupParticipant> &participants,
                                                const std::optional<QString> &currentUserId)
{
    QList<GroupParticipant> others;
    // Only the exact status string "active" counts; any other status, or no group, yields an empty
    // list.
    if (!group || group->status != QLatin1String("active"))
        return others;
    for (const GroupParticipant &participant : participants) {
        if (isOtherActiveParticipant(participant, currentUserId))
            others << participant;
    }
    return others;
}

QStringList participantNames(const QList<GroupParticipant> &others, qsizetype count)
{
    QStringList names;
    // The first count participants are taken before names are filtered, so a nameless one among
    // them is not replaced by a later one. min keeps first() within the list's size.
    for (const GroupParticipant &participant : others.first(std::min(count, others.size()))) {
        // A name the backend left empty or blank names nobody.
        if (participant.displayName && !participant.displayName->trimmed().isEmpty())
            names << *participant.displayName;
    }
    return names;
}

std::optional<QString> coWorkingWho(const std::optional<GroupSession> &group,
                                    const QList<GroupParticipant> &participants,
                                    const std::optional<QString> &currentUserId)
{
    const QList<GroupParticipant> others = otherActiveParticipants(group, participants, currentUserId);
    if (others.isEmpty())
        return std::nullopt;
    const QStringList names = participantNames(others, 2);
    // One name gives that name, two give "A & B", and others who all lack names give "friends".
    return names.isEmpty() ? QStringLiteral("friends") : names.join(QStringLiteral(" & "));
}

QString coWorkingText(const QString &who)
{
    return QStringLiteral("Co-working with ") + who;
}

LevelPresentation levelPresentation(FocusLevel level)
{
    return {displayName(level), focusLevelColor(level), levelBarFill(level)};
}

NextLevelLine nextLevelLine(FocusLevel level, const std::optional<double> &timeToNextLevel)
{
    // Only a positive remaining time shows the countdown; zero or absent falls through to the deep
    // 3 check.
    if (timeToNextLevel && *timeToNextLevel > 0)
        return NextLevelLine::countdown;
    return level == FocusLevel::deep3 ? NextLevelLine::peakState : NextLevelLine::none;
}

QString nextLevelText(double secondsLeft)
{
    return QStringLiteral("Next level in %1").arg(formatClockTime(secondsLeft));
}

ActivityLine activityLine(const std::optional<QString> &displayName, const std::optional<AppCategory> &category,
                          bool isInTamlo, const std::optional<QString> &place)
{
    ActivityLine line;
    // Without a name the category and the paused flag are ignored, so the dot stays absent and
    // paused stays false; the place is set either way.
    if (displayName) {
        line.activity = displayName;
        if (category)
            line.dot = toQColor(color(*category));
        line.paused = isInTamlo;
    }
    line.place = place;
    return line;
}

CompletedListLayout completedListLayout(qsizetype sessionCount)
{
    CompletedListLayout layout;
    // The clamp keeps the card count between 0 and 5 even for a negative count.
    layout.cards = int(std::clamp<qsizetype>(sessionCount, 0, kCompletedCardLimit));
    // For example, 8 sessions give 5 cards and "3 more"; exactly 5 give no line.
    if (sessionCount > kCompletedCardLimit)
        layout.moreText = QStringLiteral("%1 more").arg(sessionCount - kCompletedCardLimit);
    return layout;
}

QList<ChecklistItem> checklistItems(const ChecklistFacts &facts)
{
    QList<ChecklistItem> items{
        {QStringLiteral("Complete your first focus session"), facts.hasSessionToday},
        {QStringLiteral("Check your first daily insight"), facts.hasViewedInsights},
        {QStringLiteral("Label a second location"), facts.placeOverrideCount >= 2},
    };
    // Local mode drops the friend item, leaving three. An absent friend count counts as no
    // friends.
    if (!facts.localMode)
        items.append({QStringLiteral("Share Tamlo with a friend"), facts.friendCount.value_or(0) > 0});
    return items;
}

int completedCount(const QList<ChecklistItem> &items)
{
    return int(std::count_if(items.cbegin(), items.cend(), [](const ChecklistItem &item) { return item.isComplete; }));
}

QString checklistProgressText(const QList<ChecklistItem> &items)
{
    return QStringLiteral("%1/%2").arg(completedCount(items)).arg(items.size());
}

} // namespace tamlo
