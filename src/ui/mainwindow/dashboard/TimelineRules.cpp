/*
 * Turns today's saved sessions and the running session into the focus-depth timeline's 288
 * five-minute buckets, and derives the card's texts from them. buildTimelineBuckets first turns
 * saved sessions into millisecond spans. It then lifts each bucket by taking the deepest level
 * among the spans and the live session that overlap it. nearestBucketLevel and timelineHourSummary
 * read that bucket list back. bestSessionWindow and peakLevel work on the sessions directly. The
 * remaining functions map levels and moments to text and hold no state.
 */
#include "ui/mainwindow/dashboard/TimelineRules.h"

#include "engine/TextFormatting.h"
#include "ui/components/SpokenText.h"
#include "ui/shared/TodayRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tamlo {

namespace {

// 300 000 ms. It is kept as an integer so that every bucket bound is an exact millisecond sum from
// the day start rather than calendar arithmetic.
constexpr qint64 kBucketMs = kTimelineBucketSeconds * 1000;

// A saved session in milliseconds since 1970, so the 288 × sessions overlap tests
// compare integers rather than local date-times.
struct SessionSpan
{
    qint64 start;
    qint64 end;
    std::optional<double> timeToDeep1;
    FocusLevel maxLevel;
};

// The comparison is on raw values, so a larger raw value counts as deeper. On a tie a is kept.
FocusLevel deeper(FocusLevel a, FocusLevel b)
{
    return rawValue(a) >= rawValue(b) ? a : b;
}

// This is a strict overlap of half-open ranges. A session ending exactly at 10:05:00 does not
// touch the 10:05 bucket, and a zero-length span overlaps nothing, because max(start, bucketStart)
// then equals min(end, bucketEnd).
bool overlaps(qint64 start, qint64 end, qint64 bucketStart, qint64 bucketEnd)
{
    return std::max(start, bucketStart) < std::min(end, bucketEnd);
}

} // namespace

// The local calendar date of now is found first and then its first moment, so a now given in UTC
// still maps to the local midnight.
QDateTime timelineDayStart(const QDateTime &now)
{
    return now.toLocalTime().date().startOfDay();
}

std::vector<FocusDepthBucket> buildTimelineBuckets(const QList<FocusSession> &todaysSessions,
                                                   const std::optional<RunningTimelineSession> &running,
                                                   const QDateTime &now)
{
    const QDateTime dayStart = timelineDayStart(now);
    // All later bucket bounds are offsets from this one instant.
    const qint64 dayStartMs = dayStart.toMSecsSinceEpoch();
    std::vector<SessionSpan> spans;
    spans.reserve(size_t(todaysSessions.size()));
    for (const FocusSession &session : todaysSessions) {
        // A session that started yesterday belongs to yesterday's curve, even where
        // it ran past midnight.
        const qint64 start = session.startTime.toMSecsSinceEpoch();
        if (start >= dayStartMs)
            spans.push_back({start, session.endTime.toMSecsSinceEpoch(), session.timeToDeep1, session.maxLevel});
    }
    // Once the running session is saved it counts as a saved session only.
    const bool liveCounts = running && running->start.isValid() &&
                            std::none_of(todaysSessions.begin(), todaysSessions.end(),
                                         [&](const FocusSession &s) { return s.startTime == running->start; });
    // This value is read only when liveCounts is true, so the 0 is never used as a time.
    const qint64 liveStart = liveCounts ? running->start.toMSecsSinceEpoch() : 0;
    const qint64 nowMs = now.toMSecsSinceEpoch();

    std::vector<FocusDepthBucket> buckets;
    buckets.reserve(kTimelineBucketCount);
    // Bucket i spans [dayStart + i·300 s, dayStart + (i+1)·300 s). For example, i = 120 starts at
    // 10:00 on a day without a clock change, and its middle is 10:02:30.
    for (int i = 0; i < kTimelineBucketCount; ++i) {
        const qint64 bucketStart = dayStartMs + i * kBucketMs;
        const qint64 bucketEnd = bucketStart + kBucketMs;
        const qint64 middle = bucketStart + kBucketMs / 2;
        FocusLevel level = FocusLevel::idle;
        for (const SessionSpan &span : spans) {
            if (!overlaps(span.start, span.end, bucketStart, bucketEnd))
                continue;
            // Example: a span starting 9:00:00 with timeToDeep1 = 600 s. The 9:05 bucket's middle,
            // 9:07:30, lies 450 s in, so it is warm-up. The 9:10 bucket's middle lies 750 s in, so
            // it takes the session's max level. Without timeToDeep1, every bucket the span
            // overlaps is warm-up.
            const bool beforeDeep1 = !span.timeToDeep1 || (middle - span.start) / 1000.0 < *span.timeToDeep1;
            level = deeper(level, beforeDeep1 ? FocusLevel::warmUp : span.maxLevel);
        }
        // The live span ends at now, so buckets after now stay idle. Its level replaces a saved
        // span's level only when it is deeper.
        if (liveCounts && overlaps(liveStart, nowMs, bucketStart, bucketEnd))
            level = deeper(level, running->level);
        // The bucket times advance by fixed absolute steps from dayStart, not by clock time.
        buckets.push_back({dayStart.addMSecs(i * kBucketMs), level});
    }
    return buckets;
}

FocusLevel nearestBucketLevel(const std::vector<FocusDepthBucket> &buckets, const QDateTime &hovered)
{
    if (buckets.empty())
        return FocusLevel::idle;
    // The buckets start 300 s apart: the nearest start is found by division (one
    // time-zone lookup per pointer move instead of 288), a tie going to the earlier.
    const qint64 offset = buckets.front().time.msecsTo(hovered);
    // A moment at or before the first start, including one before midnight, names the first
    // bucket.
    if (offset <= 0)
        return buckets.front().level;
    // Rounding here is half down. An offset of 150 000 ms gives (150 000 + 149 999) / 300 000 = 0,
    // and an offset of 150 001 ms gives 1. Moments past the last bucket are clamped to it.
    const qint64 index = std::min<qint64>((offset + kBucketMs / 2 - 1) / kBucketMs, qint64(buckets.size()) - 1);
    return buckets[size_t(index)].level;
}

std::optional<std::pair<QDateTime, QDateTime>> bestSessionWindow(const QList<FocusSession> &todaysSessions)
{
    const FocusSession *kept = nullptr;
    double keptDeep = 0;
    for (const FocusSession &session : todaysSessions) {
        // Sessions that never reached deep 1, or whose active time does not exceed that moment,
        // are skipped. The negated comparison also skips a session where either value is NaN.
        if (!session.timeToDeep1 || !(session.activeDuration > *session.timeToDeep1))
            continue;
        const double deep = session.activeDuration - *session.timeToDeep1;
        // The comparison is strictly greater, so on equal deep time the entry met first in the
        // list stays.
        if (!kept || deep > keptDeep) {
            kept = &session;
            keptDeep = deep;
        }
    }
    if (!kept)
        return std::nullopt;
    return std::make_pair(kept->startTime, kept->endTime);
}

std::optional<FocusLevel> peakLevel(const QList<FocusSession> &todaysSessions)
{
    std::optional<FocusLevel> peak;
    for (const FocusSession &session : todaysSessions)
        peak = peak ? deeper(*peak, session.maxLevel) : session.maxLevel;
    return peak;
}

QString hourLabel(const QDateTime &moment)
{
    // The hour is read in local time, whatever the moment's own time spec.
    const int hour = moment.toLocalTime().time().hour();
    // Midnight reads 12a and noon 12p. For example, hour 15 gives 3p and hour 9 gives 9a.
    if (hour == 0)
        return QStringLiteral("12a");
    if (hour < 12)
        return QString::number(hour) + QLatin1Char('a');
    if (hour == 12)
        return QStringLiteral("12p");
    return QString::number(hour - 12) + QLatin1Char('p');
}

QString timelineLevelName(FocusLevel level)
{
    switch (level) {
    case FocusLevel::idle:
        return QStringLiteral("Idle");
    case FocusLevel::warmUp:
        return QStringLiteral("Warm Up");
    case FocusLevel::deep1:
        return QStringLiteral("Deep 1");
    case FocusLevel::deep2:
        return QStringLiteral("Deep 2");
    case FocusLevel::deep3:
        return QStringLiteral("Deep 3");
    }
    // This is reached only for a value outside the listed enumerators, which then reads as Idle.
    return QStringLiteral("Idle");
}

std::optional<QString> levelAxisLabel(double value)
{
    const std::optional<FocusLevel> level =
        value == std::floor(value) ? focusLevelFromRawValue(qint64(value)) : std::nullopt;
    if (!level)
        return std::nullopt;
    return timelineLevelName(*level);
}

QString timelineTimeText(const QDateTime &moment)
{
    return formatTimeOfDay(moment);
}

QString bestWindowText(const std::pair<QDateTime, QDateTime> &window)
{
    return QStringLiteral("Best: ") + timelineTimeText(window.first) + QStringLiteral(" \u2013 ") +
           timelineTimeText(window.second);
}

QString peakText(FocusLevel level)
{
    return QStringLiteral("Peak: ") + timelineLevelName(level);
}

QString timelineHourSummary(const std::vector<FocusDepthBucket> &buckets)
{
    QStringList hours;
    // 3600 / 300 = 12 buckets to each hour.
    constexpr size_t perHour = 3600 / kTimelineBucketSeconds;
    // The buckets are walked in groups of 12 from the first. Each group is named by its first
    // bucket's local hour, and a short last group is cut at the list's end.
    for (size_t first = 0; first < buckets.size(); first += perHour) {
        FocusLevel deepest = FocusLevel::idle;
        for (size_t i = first; i < std::min(first + perHour, buckets.size()); ++i)
            deepest = deeper(deepest, buckets[i].level);
        // Hours that stayed idle are left out of the summary entirely, so an empty or all-idle
        // list gives the fallback text.
        if (deepest != FocusLevel::idle)
            hours << spokenHour(buckets[first].time.toLocalTime().time().hour()) + QLatin1Char(' ') +
                         timelineLevelName(deepest);
    }
    return hours.isEmpty() ? QStringLiteral("No focus yet today") : hours.join(QStringLiteral(", "));
}

} // namespace tamlo
