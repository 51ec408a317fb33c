/*
 * Tests the conversion between a local FocusSession and the FocusSessionDTO row it is stored as on
 * the backend, in both directions. rowOf builds a row for the fixed user and device with a fake
 * clock, whose time becomes the row's creation and update dates. roundTrip also encodes the row
 * into the backend's JSON text and decodes it again, as a fetch would, so only what the row
 * carries survives.
 */
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QDateTime kRowStart(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());
const QString kDevice = QStringLiteral("4C3B2A19-0000-4000-8000-00000000D001");

FocusSessionDTO rowOf(const FocusSession &session, const Clock &clock)
{
    return FocusSessionDTO::fromFocusSession(session, kJaneId, kDevice, clock);
}

FocusSession roundTrip(const FocusSession &session, const Clock &clock)
{
    // Through the backend's text form, as a fetch brings it back.
    const FocusSessionDTO row = rowOf(session, clock);
    return FocusSessionDTO::fromJson(row.toJson(DateCoding::backend), DateCoding::backend).toFocusSession();
}

} // namespace

TEST(SessionRowConversion, RecordToRowFieldByField)
{
    FakeClock clock(kRowStart.addSecs(7200));
    FocusSession session = makeSession(kRowStart);
    session.finalPlaceName = QStringLiteral("Café Einstein");
    const FocusSessionDTO row = rowOf(session, clock);

    EXPECT_EQ(row.id, session.id);
    EXPECT_EQ(row.userId, kJaneId);
    EXPECT_EQ(row.startTime, session.startTime);
    EXPECT_EQ(row.endTime, session.endTime);
    EXPECT_EQ(row.totalDuration, 1920.5);
    EXPECT_EQ(row.deepFocusDuration, 1800);
    EXPECT_TRUE(row.reachedDeep1);
    EXPECT_TRUE(row.reachedDeep2);
    EXPECT_FALSE(row.reachedDeep3);
    // deep1ReachedTime is the start plus the time to the first deep level: 754500 ms after the
    // start, that is 754.5 s.
    EXPECT_EQ(row.deep1ReachedTime, kRowStart.addMSecs(754500));
    EXPECT_EQ(row.categoryTimes, (QMap<QString, double>{{QStringLiteral("Coding"), 1800}}));
    EXPECT_EQ(row.appUsageBreakdown, session.appUsageBreakdown);
    // The row's location comes from finalPlaceName, and no per-location times are sent.
    EXPECT_EQ(row.location, QStringLiteral("Café Einstein"));
    EXPECT_EQ(row.locationTimes, std::nullopt);
    EXPECT_EQ(row.breakTime, 90);
    EXPECT_EQ(row.breakCount, 2);
    EXPECT_EQ(row.syncedFromDevice, kDevice);
    // Creation and update dates both take the clock's current time.
    EXPECT_EQ(row.createdAt, clock.now());
    EXPECT_EQ(row.updatedAt, clock.now());
}

TEST(SessionRowConversion, LevelsComeBackFromTheThreeFlags)
{
    FakeClock clock(kRowStart.addSecs(7200));
    struct Case
    {
        FocusLevel level;
        std::optional<double> timeToDeep1;
        bool deep1, deep2, deep3;
        FocusLevel back;
    };
    // reachedDeep1 follows whether timeToDeep1 is set, not the level, while deep2 and deep3 follow
    // the level. Reading back takes the highest flag set, or warmUp when none is set. So deep1
    // without a time and idle both come back as warmUp, and warmUp with a time comes back as
    // deep1.
    const Case cases[] = {
        {FocusLevel::deep2, 600, true, true, false, FocusLevel::deep2},
        {FocusLevel::deep3, std::nullopt, false, true, true, FocusLevel::deep3},
        {FocusLevel::deep1, std::nullopt, false, false, false, FocusLevel::warmUp},
        {FocusLevel::warmUp, 600, true, false, false, FocusLevel::deep1},
        {FocusLevel::idle, std::nullopt, false, false, false, FocusLevel::warmUp},
    };
    for (const Case &c : cases) {
        FocusSession session = makeSession(kRowStart);
        session.maxLevel = c.level;
        session.timeToDeep1 = c.timeToDeep1;
        const FocusSessionDTO row = rowOf(session, clock);
        EXPECT_EQ(row.reachedDeep1, c.deep1) << caseName(c.level).toStdString();
        EXPECT_EQ(row.reachedDeep2, c.deep2) << caseName(c.level).toStdString();
        EXPECT_EQ(row.reachedDeep3, c.deep3) << caseName(c.level).toStdString();
        const FocusSession back = row.toFocusSession();
        EXPECT_EQ(back.maxLevel, c.back) << caseName(c.level).toStdString();
        EXPECT_EQ(back.timeToDeep1, c.timeToDeep1);
    }
}

TEST(SessionRowConversion, RowToRecordReadsTheLargestEntries)
{
    FocusSessionDTO row = FocusSessionDTO::fromJson(sessionRowJson(newUuid(), kJaneId, kRowStart), DateCoding::backend);
    row.reachedDeep1 = false;
    // The deep3 flag alone yields deep3, even with deep1 cleared.
    row.reachedDeep3 = true;
    row.categoryTimes = {{QStringLiteral("Coding"), 100}, {QStringLiteral("Writing"), 300}};
    row.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Pages"), 250}, {QStringLiteral("Xcode"), 50}};
    row.deep1ReachedTime = row.startTime.addMSecs(754500);
    row.location = QStringLiteral("Library");

    // The primary category and app are the largest entries: writing (300) wins over coding (100),
    // and the 250 app entry wins over the 50 one.
    const FocusSession session = row.toFocusSession();
    EXPECT_EQ(session.maxLevel, FocusLevel::deep3);
    EXPECT_EQ(session.primaryCategory, AppCategory::writing);
    EXPECT_EQ(session.primaryApp, QStringLiteral("Pages"));
    // The 754500 ms between the start and deep1ReachedTime give 754.5 s.
    EXPECT_EQ(session.timeToDeep1, 754.5);
    EXPECT_EQ(session.location, QStringLiteral("Library"));
    // The row's single location fills both the location and the final place name.
    EXPECT_EQ(session.finalPlaceName, QStringLiteral("Library"));
    EXPECT_EQ(session.lastSyncedAt, row.updatedAt);
    // The active duration is taken from the row's deep-focus duration.
    EXPECT_EQ(session.activeDuration, row.deepFocusDuration);
    EXPECT_EQ(session.breakTime, 0);
    EXPECT_EQ(session.breakCount, 0);

    // A category name that isn't known gives no primary category, and an empty app map gives no
    // primary app.
    row.categoryTimes = {{QStringLiteral("Gardening"), 500}};
    row.appUsageBreakdown = QMap<QString, double>{};
    EXPECT_EQ(row.toFocusSession().primaryCategory, std::nullopt);
    EXPECT_EQ(row.toFocusSession().primaryApp, std::nullopt);
    // A break count beyond int's range is clamped to int's largest value.
    row.breakCount = std::numeric_limits<qint64>::max();
    EXPECT_EQ(row.toFocusSession().breakCount, std::numeric_limits<int>::max());
}

TEST(SessionRowConversion, RoundTripKeepsWhatTheRowCarries)
{
    FakeClock clock(kRowStart.addSecs(7200));
    FocusSession session = makeSession(kRowStart);
    session.finalPlaceName = QStringLiteral("Office");
    session.location = QStringLiteral("Home");
    session.wasFragmented = true;
    session.detectedPlaceName = QStringLiteral("Somewhere");
    session.primaryApp = QStringLiteral("Slack"); // not the largest entry
    session.lastSyncedAt = kRowStart.addSecs(60);

    const FocusSession back = roundTrip(session, clock);
    // The expected record differs only where the row drops or derives a field. Fragmentation and
    // the detected place are not carried. The primary app is recomputed from the largest entry.
    // The location is replaced by the final place name. lastSyncedAt becomes the row's update
    // date, which is the clock's time.
    FocusSession expected = session;
    expected.wasFragmented = false;
    expected.detectedPlaceName.reset();
    expected.primaryApp = QStringLiteral("Xcode");
    expected.location = QStringLiteral("Office");
    expected.lastSyncedAt = clock.now();
    EXPECT_EQ(back, expected);
}

TEST(SessionRowConversion, NothingToCarryStaysAbsent)
{
    FakeClock clock(kRowStart.addSecs(7200));
    FocusSession session = makeSession(kRowStart);
    session.primaryCategory.reset();
    session.appUsageBreakdown.reset();
    session.location.reset();
    // A NaN break time, a zero break time and a negative break count are all left out of the row.
    session.breakTime = std::numeric_limits<double>::quiet_NaN();
    session.breakCount = -1;
    const FocusSessionDTO row = rowOf(session, clock);
    EXPECT_TRUE(row.categoryTimes.isEmpty());
    EXPECT_EQ(row.location, std::nullopt);
    EXPECT_EQ(row.breakTime, std::nullopt);
    EXPECT_EQ(row.breakCount, std::nullopt);
    session.breakTime = 0;
    EXPECT_EQ(rowOf(session, clock).breakTime, std::nullopt);

    // What was absent comes back absent, except the break fields, which come back as 0.
    const FocusSession back = roundTrip(session, clock);
    EXPECT_EQ(back.primaryCategory, std::nullopt);
    EXPECT_EQ(back.primaryApp, std::nullopt);
    EXPECT_EQ(back.appUsageBreakdown, std::nullopt);
    EXPECT_EQ(back.breakTime, 0);
    EXPECT_EQ(back.breakCount, 0);
}
