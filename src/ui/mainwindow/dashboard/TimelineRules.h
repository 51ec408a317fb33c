#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tamlo {

// The focus-depth timeline's rules: today cut into five-minute buckets from local
// midnight, each lifted to the deepest level a session reached in it, and the texts
// the chart, its tooltip, its summary and screen readers show.

inline constexpr int kTimelineBucketCount = 288;
inline constexpr qint64 kTimelineBucketSeconds = 300;
// The x axis runs one day and one minute from midnight, so the last mark is drawn.
inline constexpr qint64 kTimelineAxisSeconds = 86460;
inline constexpr qint64 kTimelineMarkSeconds = 3 * 3600;
inline constexpr int kTimelineMarkCount = 9;
inline constexpr double kTimelineMaxDepth = 4.5;

struct FocusDepthBucket
{
    QDateTime time; // the bucket's start
    FocusLevel level = FocusLevel::idle;

    double levelValue() const { return rawValue(level); }

    friend bool operator==(const FocusDepthBucket &, const FocusDepthBucket &) = default;
};

// The session running now: since when, and its level.
struct RunningTimelineSession
{
    QDateTime start;
    FocusLevel level = FocusLevel::idle;
};

// The start of now's local calendar day.
QDateTime timelineDayStart(const QDateTime &now);

// The 288 buckets from the start of now's day, in fixed steps of 300 seconds (on a
// daylight-saving day they end an hour before or after the next midnight). A saved
// session lifts every bucket it overlaps (strictly) to warm-up, and to its deepest
// level from the first bucket whose middle lies at or after the moment it reached
// deep 1; without that moment it stays at warm-up. The running session lifts every
// bucket from its start up to now to its current level, unless a saved session has
// the same start (it was saved meanwhile). Saved sessions that started before the
// day lift nothing. now is read once, by the caller.
std::vector<FocusDepthBucket> buildTimelineBuckets(const QList<FocusSession> &todaysSessions,
                                                   const std::optional<RunningTimelineSession> &running,
                                                   const QDateTime &now);

// The level of the bucket whose start is nearest to the hovered moment; a tie goes to
// the earlier bucket, so 10:02:30 names the 10:00 bucket. Idle without buckets.
FocusLevel nearestBucketLevel(const std::vector<FocusDepthBucket> &buckets, const QDateTime &hovered);

// The day's best session (most time after reaching deep 1; a tie keeps the one
// listed first, the later start of today's newest-first list): its start and end.
std::optional<std::pair<QDateTime, QDateTime>> bestSessionWindow(const QList<FocusSession> &todaysSessions);
// The deepest level of today's saved sessions; none without sessions.
std::optional<FocusLevel> peakLevel(const QList<FocusSession> &todaysSessions);

// "12a", "3a", "12p", "9p": the clock hour of a moment.
QString hourLabel(const QDateTime &moment);
// The section's own short level names: "Idle", "Warm Up", "Deep 1", "Deep 2", "Deep 3".
QString timelineLevelName(FocusLevel level);
// The y axis' label of a value: a name for 0 to 4, none for any other value.
std::optional<QString> levelAxisLabel(double value);
// A moment as the card writes it: the locale's hour and minute ("9:05 AM", "09:05").
QString timelineTimeText(const QDateTime &moment);
// "Best: 9:05 AM – 10:30 AM" (the times as timelineTimeText writes them) and
// "Peak: Deep 2".
QString bestWindowText(const std::pair<QDateTime, QDateTime> &window);
QString peakText(FocusLevel level);

// The curve in words for screen readers: the deepest level of each clock hour that
// had focus ("9a Warm Up, 10a Deep 2"), or that there was none.
QString timelineHourSummary(const std::vector<FocusDepthBucket> &buckets);

} // namespace tamlo
