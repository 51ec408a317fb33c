/*
 * Tests each session-insight builder of NotificationManager separately, together with the
 * BannerTerms helpers behind them: the fourteen-day cut-off, median and mean, and category
 * wording. The fixture freezes the clock at a fixed evening and places sessions whole days earlier
 * at 10:00, so the recent window and the per-place and per-category groups can be set exactly.
 * Builders get the finished session plus a history that normally contains it, and the tables show
 * it never counts among its own comparisons. Texts are picked through the scripted random source,
 * so each case names the draw it expects.
 */
#include "insights/BannerTerms.h"
#include "insights/NotificationManager.h"

#include "FakeClock.h"
#include "ManualScheduler.h"
#include "ScopedTimeZone.h"
#include "insights/BannerSessions.h"

#include <gtest/gtest.h>

using namespace tamlo;
using test::bannerSession;
using test::localTime;

namespace {

const QString kLibrary = QStringLiteral("Library");

class SessionInsights : public ::testing::Test
{
protected:
    // A session started days before now at 10:00.
    FocusSession daysAgo(int days, double seconds, std::optional<QString> place = std::nullopt,
                         std::optional<AppCategory> category = std::nullopt,
                         std::optional<double> timeToDeep1 = std::nullopt)
    {
        // addDays keeps the local wall-clock time, so every helper session starts at 10:00
        // whatever the day.
        return bannerSession(localTime(2026, 3, 20, 10).addDays(-days), seconds, std::move(place), category,
                             timeToDeep1);
    }

    // The placeholder lets tables expect a missing banner as an ordinary string.
    static QString messageOf(const std::optional<InsightNotification> &banner)
    {
        return banner ? banner->message : QStringLiteral("<none>");
    }

    test::FakeClock clock{localTime(2026, 3, 20, 18)};
    test::ManualScheduler scheduler{clock};
    test::ScriptedRandom random;
    NotificationManager manager{clock, scheduler, [this](int count) { return random(count); }};
};

} // namespace

TEST(BannerTerms, FourteenDaysAreCalendarDays)
{
    // Summer time starts on 29 March in Berlin: 14 days before 5 April 12:00 is 22
    // March 12:00 local time, 13 days and 23 hours earlier.
    const test::ScopedTimeZone berlin;
    const QDateTime now = localTime(2026, 4, 5, 12);
    EXPECT_EQ(fourteenDaysBefore(now), localTime(2026, 3, 22, 12));
    // 14 × 86400 − 3600 = 1,206,000 s, so subtracting a fixed fourteen days of seconds would land
    // an hour off.
    EXPECT_DOUBLE_EQ(secondsBetween(fourteenDaysBefore(now), now), 14 * 86400 - 3600);
}

TEST(BannerTerms, MedianTakesTheUpperMiddleOfAnEvenCount)
{
    // Sorted, the six values read 600, 1200, 1800, 2400, 3000, 3600; the two middles are 1800 and
    // 2400 and the upper one is taken. Empty input gives 0 for both median and mean instead of
    // failing.
    EXPECT_DOUBLE_EQ(medianOf({600, 3600, 1200, 3000, 1800, 2400}), 2400);
    EXPECT_DOUBLE_EQ(medianOf({5, 1, 3}), 3);
    EXPECT_DOUBLE_EQ(medianOf({}), 0);
    EXPECT_DOUBLE_EQ(meanOf({}), 0);
    EXPECT_EQ(categoryText(AppCategory::contentCreation), QStringLiteral("content creation"));
    EXPECT_EQ(categoryText(AppCategory::ai), QStringLiteral("ai"));
}

TEST_F(SessionInsights, LocationComparesMeanLengthsHereAndElsewhere)
{
    struct Case
    {
        double here;
        double elsewhere;
        const char *message;
    };
    // The place average has to reach 1.25 times the elsewhere one: 3000 / 2400 = 1.25 passes, 2999
    // / 2000 ≈ 1.5 passes, 2999 / 2400 ≈ 1.2496 fails. Minutes are cut, not rounded: 2999 s shows
    // as 49m and 2000 s as 33m.
    const Case cases[] = {
        {3000, 2400, "You tend to go longer at Library than at other places (50m vs 40m average)."},
        {2999, 2000, "You tend to go longer at Library than at other places (49m vs 33m average)."},
        {2999, 2400, "<none>"}, // just under 1.25 times, and the session never reached deep1
    };
    for (const Case &c : cases) {
        // The finished session lasts only 1000 s; counted with the Library sessions it would pull
        // the place average to 2500 s in the first case, 2500 / 2400 ≈ 1.04, and no banner would
        // come.
        const FocusSession session = daysAgo(0, 1000, kLibrary);
        QList<FocusSession> history{session};
        for (int day = 1; day <= 3; ++day) {
            history.append(daysAgo(day, c.here, kLibrary));
            // Home and Café together make up other places: every place but the session's own is
            // pooled.
            history.append(daysAgo(day, c.elsewhere, day == 1 ? QStringLiteral("Home") : QStringLiteral("Café")));
        }
        const std::optional<InsightNotification> banner = manager.locationPatternInsight(session, history);
        EXPECT_EQ(messageOf(banner), QString::fromUtf8(c.message)) << c.here;
        if (banner) {
            EXPECT_EQ(banner->title, QStringLiteral("Location pattern"));
            EXPECT_EQ(banner->type, NotificationType::sessionInsight);
            EXPECT_EQ(banner->timestamp, clock.now());
        }
    }
}

TEST_F(SessionInsights, LocationNeedsThreeSessionsOnEachSideByExactPlaceText)
{
    // Three Library sessions of 3000 s against 1200 s elsewhere give a ratio of 2.5, so only the
    // number of counted sessions decides each call.
    const auto history = [&](const FocusSession &session, const QList<std::optional<QString>> &elsewhere) {
        QList<FocusSession> sessions{session};
        for (int day = 1; day <= 3; ++day)
            sessions.append(daysAgo(day, 3000, kLibrary));
        for (const std::optional<QString> &place : elsewhere)
            sessions.append(daysAgo(4, 1200, place));
        return sessions;
    };
    const FocusSession atLibrary = daysAgo(0, 1000, kLibrary);
    const std::optional<QString> home = QStringLiteral("Home");
    const std::optional<QString> empty = QString();

    EXPECT_TRUE(manager.locationPatternInsight(atLibrary, history(atLibrary, {home, home, home})));
    // Empty and absent places never count as elsewhere.
    EXPECT_FALSE(manager.locationPatternInsight(atLibrary, history(atLibrary, {home, home, empty, std::nullopt})));
    // Place texts compare exactly: "library" is another place.
    EXPECT_TRUE(manager.locationPatternInsight(atLibrary, history(atLibrary, {home, home, QStringLiteral("library")})));
    // The finished session is not one of its own comparisons.
    QList<FocusSession> twoOthers = history(atLibrary, {home, home, home});
    // Index 0 is the finished session, so this removes one of the three Library sessions; adding
    // the finished session again shows that a second copy of it does not stand in for the missing
    // one.
    twoOthers.removeAt(1);
    EXPECT_FALSE(manager.locationPatternInsight(atLibrary, twoOthers + QList<FocusSession>{atLibrary}));
    // A session at the empty place gets nothing.
    const FocusSession nowhere = daysAgo(0, 1000, QString());
    EXPECT_FALSE(manager.locationPatternInsight(nowhere, history(nowhere, {home, home, home})));
}

TEST_F(SessionInsights, LocationThenComparesTheTimeToDeepFocus)
{
    struct Case
    {
        const char *what;
        std::optional<double> sessionEntry;
        double hereEntry;
        double elsewhereEntry;
        int elsewhereReached;
        const char *message;
    };
    // Lengths are 2000 s on both sides, so the length rule cannot fire. The place's mean entry has
    // to be at most 0.8 of elsewhere: 600 / 750 = 0.8 passes, 601 fails. The session itself has to
    // have reached deep1, and one elsewhere session with an entry time is too few. 750 s shows as
    // 12m, cut from 12.5.
    const Case cases[] = {
        {"0.8 times exactly", 900, 600, 750, 3,
         "You ramp into deep focus faster at Library than at other places (10m vs 12m average)."},
        {"slower than 0.8 times", 900, 601, 750, 3, "<none>"},
        {"the session never reached deep1", std::nullopt, 300, 750, 3, "<none>"},
        {"one session elsewhere reached deep1", 900, 300, 750, 1, "<none>"},
    };
    for (const Case &c : cases) {
        const FocusSession session = daysAgo(0, 1000, kLibrary, std::nullopt, c.sessionEntry);
        QList<FocusSession> history{session};
        for (int day = 1; day <= 3; ++day) {
            history.append(daysAgo(day, 2000, kLibrary, std::nullopt, c.hereEntry));
            history.append(daysAgo(day, 2000, QStringLiteral("Home"), std::nullopt,
                                   day <= c.elsewhereReached ? std::optional<double>(c.elsewhereEntry) : std::nullopt));
        }
        EXPECT_EQ(messageOf(manager.locationPatternInsight(session, history)), QString::fromUtf8(c.message)) << c.what;
    }
}

TEST_F(SessionInsights, ActivityComparesTheCategoryWithTheOthers)
{
    struct Case
    {
        double same;
        double others;
        AppCategory category;
        const char *message;
    };
    // Against other categories, a ratio of 2500 / 2000 = 1.25 or more reads as longer and 1500 /
    // 2000 = 0.75 or less as shorter bursts; 2490 and 1510 fall just inside and give nothing. 2500
    // s shows as 41m, cut from 41.67.
    const Case cases[] = {
        {2500, 2000, AppCategory::coding,
         "Your coding sessions run longer than your other activities (41m vs 33m average)."},
        {1500, 2000, AppCategory::contentCreation,
         "You tend to do content creation in shorter bursts (averaging 25 minutes)."},
        {2490, 2000, AppCategory::coding, "<none>"},
        {1510, 2000, AppCategory::coding, "<none>"},
    };
    for (const Case &c : cases) {
        const FocusSession session = daysAgo(0, 100, std::nullopt, c.category);
        QList<FocusSession> history{session};
        for (int day = 1; day <= 3; ++day) {
            history.append(daysAgo(day, c.same, std::nullopt, c.category));
            history.append(daysAgo(day, c.others, std::nullopt, AppCategory::research));
            history.append(daysAgo(day, 9000)); // no category: in neither group
        }
        const std::optional<InsightNotification> banner = manager.activityPatternInsight(session, history);
        EXPECT_EQ(messageOf(banner), QString::fromUtf8(c.message)) << c.same;
        if (banner) {
            EXPECT_EQ(banner->title, QStringLiteral("Activity pattern"));
        }
    }
}

TEST_F(SessionInsights, SessionLengthComparesWithTheRecentMedian)
{
    // Recent durations of 10 to 60 minutes: the median is 40, so 50 minutes are needed.
    QList<FocusSession> recent;
    // Days 1 to 6 hold 10 to 60 minutes, so the upper median is 2400 s and 1.25 times that is 3000
    // s. The two 60 s sessions 15 and 20 days old are outside the window; counted, the upper
    // median of eight would fall to 1800 s and 2999 s would pass.
    for (int minutes = 10; minutes <= 60; minutes += 10)
        recent.append(daysAgo(minutes / 10, minutes * 60.0));
    const QList<FocusSession> old{daysAgo(15, 60), daysAgo(20, 60)};

    struct Case
    {
        double seconds;
        int draw;
        const char *message;
    };
    const Case cases[] = {
        {2999, 0, "<none>"},
        {3000, 0, "This session ran longer than most of your recent focus sessions."},
        {3000, 1, "You don't usually go this long \u2014 something here worked."},
        {3000, 2, "Longer than your typical 40-minute sessions."},
    };
    for (const Case &c : cases) {
        // The draw picks one of three texts; the third quotes the recent median in whole minutes.
        random.draws = {c.draw};
        const FocusSession session = daysAgo(0, c.seconds);
        const std::optional<InsightNotification> banner =
            manager.sessionLengthInsight(session, old + recent + QList<FocusSession>{session});
        EXPECT_EQ(messageOf(banner), QString::fromUtf8(c.message)) << c.seconds << " " << c.draw;
        if (banner) {
            EXPECT_EQ(banner->title, QStringLiteral("Session insight"));
        }
    }
}

TEST_F(SessionInsights, SessionLengthNeedsFiveOtherRecentSessions)
{
    const FocusSession session = daysAgo(0, 20000);
    QList<FocusSession> history{session};
    // Four earlier recent sessions are too few; a day-15 one does not count, while one starting
    // exactly fourteen calendar days ago makes five.
    for (int day = 1; day <= 4; ++day)
        history.append(daysAgo(day, 600));
    EXPECT_FALSE(manager.sessionLengthInsight(session, history)) << "five including the finished one";
    history.append(daysAgo(15, 600));
    EXPECT_FALSE(manager.sessionLengthInsight(session, history)) << "the fifth is older than 14 days";
    // A session that started exactly 14 calendar days ago is recent.
    history.append(bannerSession(fourteenDaysBefore(clock.now()), 600));
    EXPECT_TRUE(manager.sessionLengthInsight(session, history));
}

TEST_F(SessionInsights, EntrySpeedMustBeStrictlyFasterThanUsual)
{
    struct Case
    {
        double entry;
        int draw;
        const char *message;
    };
    // The four others with an entry time (300, 600, 900, 600) give a usual entry of 600 s, and the
    // session has to be strictly under 0.8 × 600 = 480 s. 479 s shows as 7 minutes, cut from 7.98.
    const Case cases[] = {
        {480, 0, "<none>"}, // exactly 0.8 times the usual 600
        {479, 0, "You settled into deep focus faster than usual this time."},
        {479, 1, "You got into it quicker than you typically do."},
        {479, 2, "Reached deep focus in 7 minutes \u2014 faster than your usual 10 minutes."},
    };
    const QList<FocusSession> others{daysAgo(1, 2000, std::nullopt, std::nullopt, 300),
                                     daysAgo(2, 2000, std::nullopt, std::nullopt, 600),
                                     daysAgo(3, 2000, std::nullopt, std::nullopt, 900),
                                     daysAgo(4, 2000, std::nullopt, std::nullopt, 600), daysAgo(5, 2000)};
    for (const Case &c : cases) {
        random.draws = {c.draw};
        const FocusSession session = daysAgo(0, 2000, std::nullopt, std::nullopt, c.entry);
        const std::optional<InsightNotification> banner =
            manager.entrySpeedInsight(session, others + QList<FocusSession>{session});
        EXPECT_EQ(messageOf(banner), QString::fromUtf8(c.message)) << c.entry << " " << c.draw;
        if (banner) {
            EXPECT_EQ(banner->title, QStringLiteral("Entry speed"));
        }
    }
}

TEST_F(SessionInsights, EntrySpeedComparesOnlyRecentSessionsThatReachedDeepFocus)
{
    // A 60 s entry beats any usual, so only the count of comparable sessions matters: two recent
    // ones are too few, the day-15 one and the one without an entry time do not count, and a third
    // recent one is enough even with the finished session absent from the list.
    const FocusSession session = daysAgo(0, 2000, std::nullopt, std::nullopt, 60);
    const QList<FocusSession> others{daysAgo(1, 2000, std::nullopt, std::nullopt, 600),
                                     daysAgo(2, 2000, std::nullopt, std::nullopt, 600),
                                     daysAgo(15, 2000, std::nullopt, std::nullopt, 600), daysAgo(3, 2000)};
    EXPECT_FALSE(manager.entrySpeedInsight(session, others + QList<FocusSession>{session}));
    EXPECT_TRUE(manager.entrySpeedInsight(
        session, others + QList<FocusSession>{daysAgo(4, 2000, std::nullopt, std::nullopt, 600)}));
}

TEST_F(SessionInsights, QualityLooksAtTheSessionAlone)
{
    struct Case
    {
        FocusLevel maxLevel;
        bool fragmented;
        const char *title;
    };
    // Deep2 fragmented and deep3 unfragmented both give the quality banner, so fragmentation does
    // not outrank a deep session; deep1 and warm-up get the pattern banner only when fragmented.
    const Case cases[] = {
        {FocusLevel::deep2, true, "Session quality"}, {FocusLevel::deep3, false, "Session quality"},
        {FocusLevel::deep1, true, "Session pattern"}, {FocusLevel::warmUp, true, "Session pattern"},
        {FocusLevel::deep1, false, "<none>"},
    };
    for (const Case &c : cases) {
        FocusSession session = daysAgo(0, 600);
        session.maxLevel = c.maxLevel;
        session.wasFragmented = c.fragmented;
        const std::optional<InsightNotification> banner = manager.sessionQualityInsight(session);
        EXPECT_EQ(banner ? banner->title : QStringLiteral("<none>"), QString::fromUtf8(c.title)) << int(c.maxLevel);
    }

    FocusSession deep = daysAgo(0, 600);
    deep.maxLevel = FocusLevel::deep3;
    random.draws = {1};
    EXPECT_EQ(messageOf(manager.sessionQualityInsight(deep)),
              QStringLiteral("You spent most of this session in sustained deep focus."));
    FocusSession fragmented = daysAgo(0, 600);
    fragmented.wasFragmented = true;
    random.draws = {1};
    EXPECT_EQ(messageOf(manager.sessionQualityInsight(fragmented)),
              QStringLiteral("This session was more fragmented than typical."));
    random.draws = {0};
    EXPECT_EQ(messageOf(manager.sessionQualityInsight(fragmented)),
              QStringLiteral("This session had more interruptions than usual."));
}

TEST_F(SessionInsights, ARandomSourceOutOfRangeStillPicksAText)
{
    FocusSession deep = daysAgo(0, 600);
    deep.maxLevel = FocusLevel::deep3;
    // Draws outside the list's range still land on one of its texts instead of indexing past it; 7
    // gives the same text as draw 1 above, and −3 gives another.
    random.draws = {7};
    EXPECT_EQ(messageOf(manager.sessionQualityInsight(deep)),
              QStringLiteral("You spent most of this session in sustained deep focus."));
    random.draws = {-3};
    EXPECT_EQ(messageOf(manager.sessionQualityInsight(deep)), QStringLiteral("This session stayed mostly deep."));
}
