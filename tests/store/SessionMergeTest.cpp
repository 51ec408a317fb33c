/*
 * Tests sessionWindowCutoff and the free function mergeSessions, which combines local and cloud
 * session lists by id. It also drops sessions before the 65-day cutoff and orders the result
 * newest first. With MergePolicy::newerSyncWins, the cloud copy replaces a local one only when its
 * lastSyncedAt is strictly later, or when only the cloud copy has one.
 */
#include "StoreTestSupport.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

// A function, not a constant: a constant would be computed before the test main
// pins the time zone.
QDateTime now()
{
    return localTime(2026, 5, 10, 9, 0);
}

// Builds a session with a chosen id and sync time, so the same id can be given to a local and a
// cloud copy.
FocusSession synced(const QDateTime &start, std::optional<QDateTime> syncedAt, const QUuid &id = newUuid())
{
    FocusSession session = makeSession(start);
    session.id = id;
    session.lastSyncedAt = std::move(syncedAt);
    return session;
}

} // namespace

TEST(SessionWindow, CutoffIs65CalendarDaysAtTheSameClockTime)
{
    // Across the change to summer time the wall-clock time stays 09:00.
    EXPECT_EQ(sessionWindowCutoff(now()), localTime(2026, 3, 6, 9, 0));
    // The cutoff moves back by calendar days and keeps the 09:00 clock time, whatever the offset
    // changes in between.
    EXPECT_EQ(sessionWindowCutoff(localTime(2026, 3, 10, 9, 0)), localTime(2026, 1, 4, 9, 0));
}

TEST(SessionMerge, CloudWinsOnlyWhenStrictlyNewer)
{
    const QUuid id = newUuid();
    const QDateTime start = now().addDays(-1);
    struct Case
    {
        std::optional<QDateTime> local;
        std::optional<QDateTime> cloud;
        bool cloudWins;
    };
    const QDateTime ten = now().addSecs(-3600);
    const QDateTime five = ten.addSecs(300);
    // Cloud wins for a later sync time (five minutes newer), or when local has none. It loses for
    // an equal time, an earlier one, or when it has none itself.
    for (const Case &c : {Case{ten, five, true}, Case{ten, ten, false}, Case{five, ten, false},
                          Case{ten, std::nullopt, false}, Case{std::nullopt, ten, true}}) {
        FocusSession local = synced(start, c.local, id);
        FocusSession cloud = synced(start, c.cloud, id);
        cloud.primaryApp = QStringLiteral("cloud");
        const auto merged = mergeSessions({local}, {cloud}, now());
        ASSERT_EQ(merged.size(), 1u);
        // Only the cloud copy sets primaryApp, so its presence shows which copy survived;
        // localWins must always keep the local one.
        EXPECT_EQ(merged.front().primaryApp.has_value(), c.cloudWins);
        EXPECT_EQ(mergeSessions({local}, {cloud}, now(), MergePolicy::localWins).front().primaryApp, std::nullopt);
    }
}

TEST(SessionMerge, LaterLocalDuplicateWinsWindowAppliesAndNewestComesFirst)
{
    const QUuid id = newUuid();
    FocusSession earlier = synced(now().addDays(-3), std::nullopt, id);
    FocusSession later = earlier;
    later.primaryApp = QStringLiteral("later");
    const FocusSession atCutoff = synced(sessionWindowCutoff(now()), std::nullopt);
    const FocusSession beforeCutoff = synced(sessionWindowCutoff(now()).addSecs(-1), std::nullopt);
    const FocusSession newest = synced(now().addSecs(-60), std::nullopt);

    // The two local copies share an id and the later one in the list survives. beforeCutoff, one
    // second before the cutoff, is dropped, while atCutoff is kept. The order is newest, then the
    // three-day-old copy, then atCutoff.
    const auto merged = mergeSessions({earlier, atCutoff, later}, {beforeCutoff, newest}, now());
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].id, newest.id);
    EXPECT_EQ(merged[1].primaryApp, QStringLiteral("later"));
    EXPECT_EQ(merged[2].id, atCutoff.id);
    EXPECT_TRUE(mergeSessions({}, {}, now()).empty());
}
