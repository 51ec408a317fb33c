#pragma once

#include "engine/DailySummary.h"
#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "social/GroupSession.h"
#include "tracking/AppCategory.h"
#include "ui/components/StatStrip.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// The dashboard's rules as plain functions: what its page, its current-session card,
// its completed-sessions and flow sections and its checklist show when. The widgets
// only lay out and paint what these say.

// --- The page ----------------------------------------------------------------------

// From this page width on the blocks below the checklist stand in two columns.
inline constexpr double kTwoColumnWidth = 900;
// The page's padding on every side, and the gaps between blocks and columns.
inline constexpr int kPagePadding = 24;
inline constexpr int kBlockSpacing = 16;
inline constexpr int kColumnSpacing = 20;

// The columns for a page width: two of 0.6 and 0.4 of what the paddings and the gap
// leave (900 gives 499.2 and 332.8), or one (both widths 0).
struct DashboardColumns
{
    bool twoColumns = false;
    double left = 0;
    double right = 0;

    friend bool operator==(const DashboardColumns &, const DashboardColumns &) = default;
};
DashboardColumns dashboardColumns(double pageWidth);

// Mean share of active time over today's sessions, 0 to 1: each session gives its
// active seconds over its span, clamped to 0 to 1 (0 when the span is not positive,
// such sessions still counting in the divisor); 0 without sessions.
double sessionEfficiency(const QList<FocusSession> &todaysSessions);

// The strip's four cells: total focus and deep work of the summary (zero while there
// is none), today's session count and the efficiency in percent.
QList<StatStripItem> dashboardStatStrip(const std::optional<DailySummary> &summary,
                                        const QList<FocusSession> &todaysSessions);

// A participant the banner counts: still in the group and not the signed-in person.
// Without a valid identifier of the person every present participant counts.
bool isOtherActiveParticipant(const GroupParticipant &participant, const std::optional<QString> &currentUserId);

// The others of a group that is "active" (present, not the person), in list order;
// none for an absent or ended group.
QList<GroupParticipant> otherActiveParticipants(const std::optional<GroupSession> &group,
                                                const QList<GroupParticipant> &participants,
                                                const std::optional<QString> &currentUserId);
// The names of the first count of them, leaving out absent, empty and blank names.
QStringList participantNames(const QList<GroupParticipant> &others, qsizetype count);

// Whom the co-working banner names: absent (no banner) unless the group is active and
// someone else is in it; otherwise the names of the first two others joined by " & ",
// leaving out those without a name (empty or blank names count as none), or "friends"
// when none of the two has one.
std::optional<QString> coWorkingWho(const std::optional<GroupSession> &group,
                                    const QList<GroupParticipant> &participants,
                                    const std::optional<QString> &currentUserId);
// "Co-working with " and who.
QString coWorkingText(const QString &who);

// --- The current-session card and the flow section ------------------------------------

// A level's label, its colour and the level bar's fill (levelBarFill: the level's
// number over 4).
struct LevelPresentation
{
    QString label;
    QColor color;
    double fill = 0;
};
LevelPresentation levelPresentation(FocusLevel level);

// The last row of the card and the flow section's clock line: the countdown while
// there is time left to the next level, else the peak state at deep 3, else nothing.
enum class NextLevelLine { none, countdown, peakState };
NextLevelLine nextLevelLine(FocusLevel level, const std::optional<double> &timeToNextLevel);
// "Next level in " and the countdown's clock.
QString nextLevelText(double secondsLeft);
inline constexpr auto kPeakState = "Peak State";
// Follows the last application's name while the product itself is in front.
inline constexpr auto kPausedMark = "· paused";

// The activity and place line. The activity shows while there is a name (its dot
// while there is a category; paused and in the secondary colour while the product
// itself is in front); the place while there is one.
struct ActivityLine
{
    std::optional<QString> activity;
    std::optional<QColor> dot;
    bool paused = false;
    std::optional<QString> place;

    friend bool operator==(const ActivityLine &, const ActivityLine &) = default;
};
ActivityLine activityLine(const std::optional<QString> &displayName, const std::optional<AppCategory> &category,
                          bool isInTamlo, const std::optional<QString> &place);

// --- Completed sessions ----------------------------------------------------------------

inline constexpr int kCompletedCardLimit = 5;
// How many cards the unfolded list shows and the line under them ("N more" from six
// sessions on).
struct CompletedListLayout
{
    int cards = 0;
    std::optional<QString> moreText;

    friend bool operator==(const CompletedListLayout &, const CompletedListLayout &) = default;
};
CompletedListLayout completedListLayout(qsizetype sessionCount);

// --- The getting-started checklist ---------------------------------------------------

struct ChecklistItem
{
    QString title;
    bool isComplete = false;

    friend bool operator==(const ChecklistItem &, const ChecklistItem &) = default;
};

// What the four items are ticked off by.
struct ChecklistFacts
{
    bool hasSessionToday = false;         // a session started on the current day
    bool hasViewedInsights = false;       // the onboarding manager's flag
    qsizetype placeOverrideCount = 0;     // labelled places
    std::optional<qsizetype> friendCount; // absent without a friend service
    bool localMode = false;               // no account service, so no friends
};
// The four items; in local mode the three that need no account.
QList<ChecklistItem> checklistItems(const ChecklistFacts &facts);
int completedCount(const QList<ChecklistItem> &items);
// "2/4".
QString checklistProgressText(const QList<ChecklistItem> &items);

} // namespace tamlo
