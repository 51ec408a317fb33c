/*
 * Tests the pure rules behind the focus-depth timeline. `buildTimelineBuckets` turns saved
 * sessions and an optional running one into 288 five-minute levels from local midnight.
 * `nearestBucketLevel` answers a hover. `bestSessionWindow` and `peakLevel` feed the summary
 * labels, and the text helpers name hours and levels. The helpers `at`, `session` and `levelAt`
 * build the inputs and read one bucket by its start, so each table case streams its name into any
 * failure.
 */
#include "ui/mainwindow/dashboard/TimelineRules.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace tamlo;

namespace {

// Local times of a plain Tuesday unless a case names its day.
const QDate kDay(2026, 3, 10);

// Times longer than five characters are read with seconds, so "09:00:00" and "09:00" both parse.
// Times have no zone, so they are local to whatever zone the test has set, on `kDay` unless a day
// is given.
QDateTime at(const QString &hhmmss, QDate day = kDay)
{
    return QDateTime(day, QTime::fromString(hhmmss, hhmmss.size() > 5 ? "HH:mm:ss" : "HH:mm"));
}

// Only the fields the rules read are set. `activeDuration` defaults to 0, which matters only to
// the best-window cases.
FocusSession session(QDateTime start, QDateTime end, std::optional<double> timeToDeep1, FocusLevel maxLevel,
                     double activeDuration = 0)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = std::move(start);
    s.endTime = std::move(end);
    s.timeToDeep1 = timeToDeep1;
    s.maxLevel = maxLevel;
    s.activeDuration = activeDuration;
    return s;
}

// This is an exact match on the bucket's start. A missing start records a failure but returns
// idle, so the remaining expectations of the case still run and report.
FocusLevel levelAt(const std::vector<FocusDepthBucket> &buckets, const QDateTime &bucketStart)
{
    for (const FocusDepthBucket &bucket : buckets) {
        if (bucket.time == bucketStart)
            return bucket.level;
    }
    ADD_FAILURE() << "no bucket starts at " << bucketStart.toString().toStdString();
    return FocusLevel::idle;
}

} // namespace

// The day is covered even though `now` is mid-afternoon: 24 × 12 = 288 buckets, the last starting
// at 23:55.
TEST(TimelineBuckets, AnEmptyDayIs288IdleBucketsFromMidnight)
{
    const std::vector<FocusDepthBucket> buckets = buildTimelineBuckets({}, std::nullopt, at("15:20"));
    ASSERT_EQ(buckets.size(), 288u);
    EXPECT_EQ(buckets.front().time, at("00:00"));
    EXPECT_EQ(buckets[1].time, at("00:05"));
    EXPECT_EQ(buckets.back().time, at("23:55"));
    for (const FocusDepthBucket &bucket : buckets) {
        EXPECT_EQ(bucket.level, FocusLevel::idle);
        EXPECT_EQ(bucket.levelValue(), 0);
    }
}

TEST(TimelineBuckets, SessionsLiftTheBucketsTheyOverlap)
{
    using L = FocusLevel;
    struct Expect
    {
        QString bucket;
        FocusLevel level;
    };
    struct Case
    {
        const char *name;
        QList<FocusSession> sessions;
        std::optional<RunningTimelineSession> running;
        QDateTime now;
        std::vector<Expect> expects;
    };
    // Levels are judged at each bucket's middle. For the 9:00 session with deep 1 after 600 s, the
    // 9:05 bucket's middle is 9:07:30, 450 s in, so it reads warm-up. The 9:10 middle is 750 s in,
    // so it reads the session's peak, deep 2. The second case puts the 9:05 middle exactly at 450
    // s and gets the peak.
    const std::vector<Case> cases = {
        {"deep 1 after 600 s: warm-up until the middle passes it",
         {session(at("09:00:00"), at("10:00"), 600, L::deep2)},
         std::nullopt,
         at("12:00"),
         {{"08:55", L::idle},
          {"09:00", L::warmUp},
          {"09:05", L::warmUp},
          {"09:10", L::deep2},
          {"09:55", L::deep2},
          {"10:00", L::idle}}},
        {"a middle exactly at deep 1 shows the peak",
         {session(at("09:00:00"), at("10:00"), 450, L::deep2)},
         std::nullopt,
         at("12:00"),
         {{"09:00", L::warmUp}, {"09:05", L::deep2}}},
        {"ending at a bucket's start or starting at its end touches nothing",
         {session(at("10:20"), at("10:30"), std::nullopt, L::deep1),
          session(at("10:40"), at("10:50"), std::nullopt, L::deep1)},
         std::nullopt,
         at("12:00"),
         {{"10:15", L::idle},
          {"10:20", L::warmUp},
          {"10:25", L::warmUp},
          {"10:30", L::idle},
          {"10:35", L::idle},
          {"10:40", L::warmUp}}},
        {"a session of no length touches no bucket",
         {session(at("11:02"), at("11:02"), 0, L::deep3)},
         std::nullopt,
         at("12:00"),
         {{"11:00", L::idle}}},
        {"without a deep-1 moment a session stays at warm-up",
         {session(at("11:00"), at("12:00"), std::nullopt, L::deep3)},
         std::nullopt,
         at("13:00"),
         {{"11:30", L::warmUp}}},
        {"two sessions in one bucket: the higher wins",
         {session(at("13:00"), at("13:03"), 0, L::deep1), session(at("13:01"), at("13:30"), 0, L::deep3),
          session(at("12:30"), at("13:02"), 0, L::warmUp)},
         std::nullopt,
         at("14:00"),
         {{"13:00", L::deep3}, {"12:55", L::warmUp}}},
        {"the running session since 14:02 lifts its whole span up to now",
         {},
         RunningTimelineSession{at("14:02"), L::deep1},
         at("14:31"),
         {{"13:55", L::idle}, {"14:00", L::deep1}, {"14:15", L::deep1}, {"14:30", L::deep1}, {"14:35", L::idle}}},
        {"a running session already saved counts as saved only",
         {session(at("14:02"), at("14:31"), std::nullopt, L::deep1)},
         RunningTimelineSession{at("14:02"), L::deep3},
         at("14:31"),
         {{"14:00", L::warmUp}, {"14:30", L::warmUp}}},
        {"a saved session from 23:50 yesterday lifts nothing today",
         {session(at("23:50", kDay.addDays(-1)), at("00:20"), 0, L::deep2)},
         std::nullopt,
         at("08:00"),
         {{"00:00", L::idle}, {"00:15", L::idle}}},
        {"the same session still running lifts today from midnight to now",
         {},
         RunningTimelineSession{at("23:50", kDay.addDays(-1)), L::deep1},
         at("00:20"),
         {{"00:00", L::deep1}, {"00:15", L::deep1}, {"00:20", L::idle}}},
    };
    // Expected buckets are resolved on the date of `now`, so the cases that cross midnight read
    // today's buckets, not yesterday's.
    for (const Case &c : cases) {
        const std::vector<FocusDepthBucket> buckets = buildTimelineBuckets(c.sessions, c.running, c.now);
        ASSERT_EQ(buckets.size(), 288u) << c.name;
        for (const Expect &expect : c.expects)
            EXPECT_EQ(levelAt(buckets, at(expect.bucket, c.now.date())), expect.level)
                << c.name << " @" << expect.bucket.toStdString();
    }
}

TEST(TimelineBuckets, ADaylightSavingDayKeepsFixedStepsFromMidnight)
{
    // The time zone is pinned here, and the test's own comments name it Berlin, because the bucket
    // count and clock readings on these two dates depend on its transitions.
    const test::ScopedTimeZone berlin;
    // Berlin's spring forward (23 hours, 276 real five-minute spans): the buckets run an hour
    // into the next day and the marks show the clock hour they fall on.
    const QDate spring(2026, 3, 29);
    const std::vector<FocusDepthBucket> short_ =
        buildTimelineBuckets({session(at("23:30", spring), at("23:45", spring), std::nullopt, FocusLevel::warmUp)},
                             std::nullopt, at("23:50", spring));
    ASSERT_EQ(short_.size(), 288u);
    // 24 fixed steps of 300 s are 7200 s after midnight. With 02:00–03:00 skipped, that elapsed
    // time reads 03:00 on the clock.
    EXPECT_EQ(short_[24].time, at("03:00", spring));
    EXPECT_EQ(
        std::count_if(short_.begin(), short_.end(), [&](const FocusDepthBucket &b) { return b.time.date() == spring; }),
        276);
    EXPECT_EQ(short_.back().time, at("00:55", spring.addDays(1)));
    EXPECT_EQ(short_[270].level, FocusLevel::warmUp); // 23:30 is 22.5 elapsed hours in
    QStringList springMarks;
    for (int i = 0; i < kTimelineMarkCount; ++i)
        springMarks << hourLabel(timelineDayStart(at("12:00", spring)).addSecs(i * kTimelineMarkSeconds));
    // The nine marks sit at fixed elapsed steps from the day start. 12a to 4a is still three real
    // hours, because the clock jumps over 2a to 3a.
    EXPECT_EQ(springMarks.join(' '), "12a 4a 7a 10a 1p 4p 7p 10p 1a");

    // Fall back (25 hours, 300 spans): the 288 buckets stop an hour short of midnight,
    // so the last hour of the day lifts nothing.
    const QDate fall(2026, 10, 25);
    const std::vector<FocusDepthBucket> long_ = buildTimelineBuckets(
        {session(at("23:10", fall), at("23:30", fall), 0, FocusLevel::deep2)}, std::nullopt, at("23:40", fall));
    ASSERT_EQ(long_.size(), 288u);
    EXPECT_EQ(long_.back().time, at("22:55", fall));
    // On the 25-hour day, 22:55 is 65 minutes before the next midnight, so the last bucket ends at
    // 23:00. The 23:10–23:30 session therefore lifts nothing.
    EXPECT_EQ(long_.back().time.secsTo(fall.addDays(1).startOfDay()), 65 * 60);
    EXPECT_TRUE(
        std::all_of(long_.begin(), long_.end(), [](const FocusDepthBucket &b) { return b.level == FocusLevel::idle; }));
    QStringList fallMarks;
    for (int i = 0; i < kTimelineMarkCount; ++i)
        fallMarks << hourLabel(timelineDayStart(at("12:00", fall)).addSecs(i * kTimelineMarkSeconds));
    EXPECT_EQ(fallMarks.join(' '), "12a 2a 5a 8a 11a 2p 5p 8p 11p");
}

TEST(TimelineHover, TheNearestBucketStartNamesTheLevelAndATieGoesEarlier)
{
    // 10:00 warm-up, 10:05 deep 2.
    const std::vector<FocusDepthBucket> buckets =
        buildTimelineBuckets({session(at("10:00"), at("11:00"), 450, FocusLevel::deep2)}, std::nullopt, at("12:00"));
    struct Case
    {
        QString hovered;
        FocusLevel level;
    };
    // 10:02:30 is 150 s from both 10:00 and 10:05, and the tie goes to the earlier bucket.
    // 09:57:29 is nearer 09:55, which is idle.
    const Case cases[] = {{"10:02:29", FocusLevel::warmUp},
                          {"10:02:30", FocusLevel::warmUp},
                          {"10:02:31", FocusLevel::deep2},
                          {"09:57:31", FocusLevel::warmUp},
                          {"09:57:29", FocusLevel::idle}};
    for (const Case &c : cases)
        EXPECT_EQ(nearestBucketLevel(buckets, at(c.hovered)), c.level) << c.hovered.toStdString();
    // With no buckets at all, the answer is idle rather than a failure.
    EXPECT_EQ(nearestBucketLevel({}, at("10:00")), FocusLevel::idle);
}

TEST(TimelineSummary, BestWindowAndPeak)
{
    using L = FocusLevel;
    // Today's list is newest first.
    const FocusSession later = session(at("14:00"), at("15:00"), 600, L::deep2, 1800);   // 1200 s deep
    // Deep time is `activeDuration` minus `timeToDeep1`: 1500 − 300 = 1200 s here, equal to
    // `later`'s 1800 − 600.
    const FocusSession earlier = session(at("09:05"), at("10:30"), 300, L::deep1, 1500); // 1200 s deep
    const FocusSession longest = session(at("11:00"), at("12:30"), 300, L::deep3, 4000);
    // 900 − 900 = 0 s is not positive. `noDeep` has no deep-1 moment, so neither session
    // qualifies.
    const FocusSession exact = session(at("16:00"), at("17:00"), 900, L::deep1, 900);
    const FocusSession noDeep = session(at("17:00"), at("18:00"), std::nullopt, L::warmUp, 3000);
    struct Case
    {
        const char *name;
        QList<FocusSession> sessions;
        // `nullopt` means no best window is expected, so no text is checked.
        std::optional<QString> best;
    };
    const Case cases[] = {
        {"a tie keeps the later start", {later, earlier}, "Best: 2:00 PM \u2013 3:00 PM"},
        {"more deep time wins", {later, longest, earlier}, "Best: 11:00 AM \u2013 12:30 PM"},
        {"deep time must be positive, deep 1 known", {exact, noDeep}, std::nullopt},
        {"no sessions", {}, std::nullopt},
        {"the tie order follows the list", {earlier, later}, "Best: 9:05 AM \u2013 10:30 AM"},
    };
    for (const Case &c : cases) {
        const auto window = bestSessionWindow(c.sessions);
        ASSERT_EQ(window.has_value(), c.best.has_value()) << c.name;
        if (window) {
            EXPECT_EQ(bestWindowText(*window), *c.best) << c.name;
        }
    }
    // The peak is the highest `maxLevel` among the sessions. An empty list has none, but a session
    // that never left idle still yields a peak.
    EXPECT_EQ(peakLevel({later, longest, earlier}), L::deep3);
    EXPECT_EQ(peakLevel({}), std::nullopt);
    const auto idlePeak = peakLevel({session(at("08:00"), at("08:10"), std::nullopt, L::idle)});
    ASSERT_TRUE(idlePeak);
    EXPECT_EQ(peakText(*idlePeak), "Peak: Idle");
}

TEST(TimelineTexts, HourLabelsLevelNamesAndTheSpokenSummary)
{
    const std::pair<const char *, const char *> hours[] = {
        {"00:00", "12a"}, {"00:59", "12a"}, {"03:00", "3a"}, {"11:30", "11a"},
        {"12:00", "12p"}, {"13:00", "1p"},  {"21:00", "9p"}, {"23:59", "11p"},
    };
    for (const auto &[time, label] : hours)
        EXPECT_EQ(hourLabel(at(time)), label) << time;

    // Only the whole values 0 to 4 name a level. Fractions and values outside that range get no
    // axis label.
    const std::pair<double, std::optional<QString>> axis[] = {
        {0, "Idle"},         {1, "Warm Up"},      {2, "Deep 1"},     {3, "Deep 2"},      {4, "Deep 3"},
        {4.5, std::nullopt}, {1.5, std::nullopt}, {5, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto &[value, name] : axis)
        EXPECT_EQ(levelAxisLabel(value), name) << value;

    // A day with no lifted bucket gets the fixed empty-day sentence instead of an hour list.
    EXPECT_EQ(timelineHourSummary(buildTimelineBuckets({}, std::nullopt, at("10:00"))), "No focus yet today");
    const auto buckets = buildTimelineBuckets({session(at("09:30"), at("11:10"), 1800, FocusLevel::deep2)},
                                              RunningTimelineSession{at("14:02"), FocusLevel::deep1}, at("14:31"));
    // Deep 1 comes 1800 s after 9:30, at 10:00, so the 9 o'clock buckets are warm-up and 10 and 11
    // are deep 2. The running session from 14:02 adds 2 p.m. Hours with no lifted bucket are left
    // out.
    EXPECT_EQ(timelineHourSummary(buckets), "9 a.m. Warm Up, 10 a.m. Deep 2, 11 a.m. Deep 2, 2 p.m. Deep 1");
}
