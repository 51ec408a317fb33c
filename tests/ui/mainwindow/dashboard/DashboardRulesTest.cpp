// The dashboard's plain rules: columns, efficiency and the strip, the co-working
// banner's who, the level presentation and next-level line, the activity line, the
// completed list's truncation and the checklist's items.
#include "ui/mainwindow/dashboard/DashboardRules.h"

#include "ui/components/Theme.h"

#include "ViewTest.h"

#include <QTimeZone>
#include <QUuid>

#include <cmath>
#include <limits>

using namespace tamlo;

namespace {

// Adds nothing to ViewTest: the rules are plain functions, and the shared setup supplies what the
// theme colours need.
class DashboardRules : public test::ViewTest
{};

// One fixed UTC instant, shared by every session, participant and group, so no result depends on
// the machine's time zone.
const QDateTime kNine(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());

// Span and active time are set independently, so cases can make active time exceed, undercut or
// contradict the span. The span is built in milliseconds, so a negative span gives an end before
// the start.
FocusSession session(double spanSeconds, double activeSeconds)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = kNine;
    s.endTime = kNine.addMSecs(qint64(spanSeconds * 1000));
    s.activeDuration = activeSeconds;
    return s;
}

// A participant has left only when `leftAt` is set; here that is always kNine.
GroupParticipant participant(const QString &userId, std::optional<QString> name, bool left = false)
{
    GroupParticipant p;
    p.userId = QUuid::fromString(userId);
    p.displayName = std::move(name);
    if (left)
        p.leftAt = kNine;
    return p;
}

// The status is a free string; only "active" and "ended" are used here.
GroupSession group(const QString &status = QStringLiteral("active"))
{
    GroupSession g;
    g.id = QUuid::createUuid();
    g.status = status;
    g.createdAt = kNine;
    return g;
}

// kMe is written in upper case without braces, while the others are lower case with braces. The
// "only me" case expects it still to match the participant parsed from the same text.
const QString kMe = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString kAna = QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000002}");
const QString kBen = QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000003}");
const QString kCleo = QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000004}");

} // namespace

TEST_F(DashboardRules, TwoColumnsFromNineHundredPoints)
{
    // 900 is the first width with two columns. 900 − 68 = 832 is split 3:2, giving 499.2 and
    // 332.8. Any width below 900, or NaN, gives the default-constructed value.
    EXPECT_EQ(dashboardColumns(900), (DashboardColumns{true, 499.2, 332.8}));
    EXPECT_EQ(dashboardColumns(899), DashboardColumns{});
    EXPECT_EQ(dashboardColumns(899.99), DashboardColumns{});
    const DashboardColumns wide = dashboardColumns(1400);
    EXPECT_TRUE(wide.twoColumns);
    EXPECT_DOUBLE_EQ(wide.left + wide.right, 1400 - 68);
    EXPECT_DOUBLE_EQ(wide.left / wide.right, 1.5);
    EXPECT_FALSE(dashboardColumns(std::numeric_limits<double>::quiet_NaN()).twoColumns);
}

// Efficiency is the mean of each session's active/span ratio, clamped to [0, 1]. A zero, negative
// or NaN case contributes 0 but still counts in the divisor. For example, ratios 0.25, 0.5 and
// 0.75 average to 0.5. An empty list gives 0.
TEST_F(DashboardRules, EfficiencyCountsZeroSpanSessionsInTheDivisor)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        QList<FocusSession> sessions;
        double efficiency;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"fully active", {session(600, 600)}, 1},
        {"half", {session(600, 300)}, 0.5},
        {"whole plus zero span", {session(600, 600), session(0, 0)}, 0.5},
        {"zero span with active time", {session(0, 100)}, 0},
        {"negative span", {session(-60, 30)}, 0},
        {"more active than span", {session(600, 900)}, 1},
        {"negative active time", {session(600, -60)}, 0},
        {"active time not a number", {session(600, nan), session(600, 600)}, 0.5},
        {"three", {session(100, 25), session(100, 50), session(100, 75)}, 0.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(sessionEfficiency(c.sessions), c.efficiency) << c.name;
}

TEST_F(DashboardRules, StripShowsSummaryCountAndEfficiency)
{
    // No summary yet, no sessions: zero minutes, 0 and 0 %.
    const QList<StatStripItem> empty = dashboardStatStrip(std::nullopt, {});
    // Every item lacks a trend, with or without a summary.
    ASSERT_EQ(empty.size(), 4);
    QStringList values, labels, icons;
    for (const StatStripItem &item : empty) {
        values << item.value;
        labels << item.label;
        icons << item.icon;
        EXPECT_FALSE(item.trend);
    }
    EXPECT_EQ(values, (QStringList{"0m", "0m", "0", "0%"}));
    EXPECT_EQ(labels, (QStringList{"Total Focus", "Deep Work", "Sessions", "Efficiency"}));
    EXPECT_EQ(icons, (QStringList{"clock.fill", "flame.fill", "number", "arrow.triangle.2.circlepath"}));
    EXPECT_EQ(empty[0].iconColor, Theme::accent());
    EXPECT_EQ(empty[1].iconColor, SystemColors::orange());

    DailySummary summary;
    // 3 h 25 min 59 s reads "3h 25m": leftover seconds are dropped, never rounded up. Likewise 59
    // min 59 s reads "59m".
    summary.totalFocusTime = 3 * 3600 + 25 * 60 + 59;
    // Deep work is the summary's: the applications' time in the deep-work categories.
    summary.deepWorkTime = 59 * 60 + 59;
    const QList<StatStripItem> full =
        dashboardStatStrip(summary, {session(600, 600), session(0, 0), session(300, 100)});
    EXPECT_EQ(full[0].value, QStringLiteral("3h 25m"));
    EXPECT_EQ(full[1].value, QStringLiteral("59m"));
    EXPECT_EQ(full[2].value, QStringLiteral("3"));
    EXPECT_EQ(full[3].value, QStringLiteral("44%"));
    // The first items of the two separate calls carry different ids.
    EXPECT_NE(full[0].id, empty[0].id);
}

TEST_F(DashboardRules, StripEfficiencyRoundsAnExactHalfToEven)
{
    // 62.5 % reads 62 %, as every other percentage of the program.
    const QList<StatStripItem> strip = dashboardStatStrip(std::nullopt, {session(800, 500)});
    EXPECT_EQ(strip[3].value, QStringLiteral("62%"));
}

// Lists the names of the other people in an active group: the signed-in user and those who have
// left are skipped. Only the first two others are considered. Their non-blank names are joined
// with " & ". If neither has a name, the result is "friends", even when a later person is named.
// Without an active group, or with nobody else present, there is no text.
TEST_F(DashboardRules, CoWorkingWhoNamesTheFirstTwoOthers)
{
    struct Case
    {
        const char *name;
        std::optional<GroupSession> group;
        QList<GroupParticipant> participants;
        std::optional<QString> me;
        std::optional<QString> who;
    };
    const QString none;
    const Case cases[] = {
        {"no group", std::nullopt, {participant(kAna, "Ana")}, kMe, std::nullopt},
        {"ended group", group(QStringLiteral("ended")), {participant(kAna, "Ana")}, kMe, std::nullopt},
        {"only me", group(), {participant(kMe, "Me")}, kMe, std::nullopt},
        {"only people who left", group(), {participant(kAna, "Ana", true)}, kMe, std::nullopt},
        {"one other", group(), {participant(kMe, "Me"), participant(kAna, "Ana")}, kMe, "Ana"},
        {"three others",
         group(),
         {participant(kAna, "Ana"), participant(kBen, "Ben"), participant(kCleo, "Cleo")},
         kMe,
         "Ana & Ben"},
        {"unnamed first", group(), {participant(kAna, std::nullopt), participant(kBen, "Ben")}, kMe, "Ben"},
        {"two unnamed", group(), {participant(kAna, std::nullopt), participant(kBen, std::nullopt)}, kMe, "friends"},
        {"third named only",
         group(),
         {participant(kAna, std::nullopt), participant(kBen, std::nullopt), participant(kCleo, "Cleo")},
         kMe,
         "friends"},
        // Empty and blank names name nobody: no "Co-working with " or " & Ben".
        {"empty name", group(), {participant(kAna, QString()), participant(kBen, "Ben")}, kMe, "Ben"},
        {"blank names", group(), {participant(kAna, "  "), participant(kBen, "\t")}, kMe, "friends"},
        {"left ones skipped", group(), {participant(kAna, "Ana", true), participant(kBen, "Ben")}, kMe, "Ben"},
        {"nobody signed in", group(), {participant(kMe, "Me")}, std::nullopt, "Me"},
        {"not a uuid", group(), {participant(kMe, "Me")}, QStringLiteral("me"), "Me"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(coWorkingWho(c.group, c.participants, c.me), c.who) << c.name;
    EXPECT_EQ(coWorkingText(QStringLiteral("Ana & Ben")), QStringLiteral("Co-working with Ana & Ben"));
}

TEST_F(DashboardRules, LevelsFillTheBarInQuarters)
{
    // Fill steps by quarters from idle (0) to deep3 (1). The colour is always focusLevelColor's.
    const std::tuple<FocusLevel, const char *, double> cases[] = {
        {FocusLevel::idle, "Idle", 0},
        {FocusLevel::warmUp, "Warming up", 0.25},
        {FocusLevel::deep1, "Deep focus", 0.5},
        {FocusLevel::deep2, "Sustained deep focus", 0.75},
        {FocusLevel::deep3, "Extended deep focus", 1},
    };
    for (const auto &[level, label, fill] : cases) {
        const LevelPresentation presentation = levelPresentation(level);
        EXPECT_EQ(presentation.label, QString::fromLatin1(label));
        EXPECT_DOUBLE_EQ(presentation.fill, fill);
        EXPECT_EQ(presentation.color, focusLevelColor(level));
    }
    EXPECT_EQ(levelPresentation(FocusLevel::warmUp).color, SystemColors::orange());
}

TEST_F(DashboardRules, NextLevelLineCountsDownElsePeakStateAtDeepThree)
{
    // Only deep3 shows the peak line, and only when no time is left or none is known. Any positive
    // time left, at any level, counts down. Other levels with zero, negative or no time show
    // nothing.
    const std::tuple<FocusLevel, std::optional<double>, NextLevelLine> cases[] = {
        {FocusLevel::deep3, std::nullopt, NextLevelLine::peakState},
        {FocusLevel::deep3, 0.0, NextLevelLine::peakState},
        {FocusLevel::deep3, 30.0, NextLevelLine::countdown},
        {FocusLevel::deep2, std::nullopt, NextLevelLine::none},
        {FocusLevel::warmUp, 0.0, NextLevelLine::none},
        {FocusLevel::warmUp, -5.0, NextLevelLine::none},
        {FocusLevel::warmUp, 0.5, NextLevelLine::countdown},
    };
    for (const auto &[level, left, line] : cases)
        EXPECT_EQ(nextLevelLine(level, left), line) << rawValue(level);
    // Fractions of a second are dropped (1200.9 s reads 20:00), and an hours field appears once a
    // full hour is reached.
    EXPECT_EQ(nextLevelText(20 * 60 + 0.9), QStringLiteral("Next level in 20:00"));
    EXPECT_EQ(nextLevelText(3600), QStringLiteral("Next level in 1:00:00"));
}

TEST_F(DashboardRules, ActivityLineShowsNameDotPauseAndPlace)
{
    const QString code = QStringLiteral("Code");
    const QString desk = QStringLiteral("Desk");
    // With no inputs at all, the line equals its default.
    EXPECT_EQ(activityLine(std::nullopt, std::nullopt, false, std::nullopt), ActivityLine{});
    // A category adds a dot coloured from color(category), converted to a QColor.
    EXPECT_EQ(activityLine(code, AppCategory::coding, false, std::nullopt),
              (ActivityLine{code, toQColor(color(AppCategory::coding)), false, std::nullopt}));
    // The product itself in front: the last other application, paused.
    EXPECT_EQ(activityLine(code, AppCategory::coding, true, desk),
              (ActivityLine{code, toQColor(color(AppCategory::coding)), true, desk}));
    // Without a category: no dot. Without a name: the place alone, never "paused".
    EXPECT_EQ(activityLine(code, std::nullopt, false, desk), (ActivityLine{code, std::nullopt, false, desk}));
    // Without a name the line keeps only the place: the dot and "paused" are dropped even when a
    // category is given and the product is in front.
    EXPECT_EQ(activityLine(std::nullopt, AppCategory::coding, true, desk),
              (ActivityLine{std::nullopt, std::nullopt, false, desk}));
}

// While the product itself is in front the name is followed by "· paused".
TEST_F(DashboardRules, TheProductInFrontReadsPaused)
{
    // The mark is stored as UTF-8 because of its middle dot.
    EXPECT_EQ(QString::fromUtf8(kPausedMark), QStringLiteral("· paused"));
    const std::tuple<bool, bool> cases[] = {{false, false}, {true, true}};
    for (const auto &[isInTamlo, paused] : cases)
        EXPECT_EQ(activityLine(QStringLiteral("Code"), AppCategory::coding, isInTamlo, std::nullopt).paused, paused)
            << isInTamlo;
}

TEST_F(DashboardRules, CompletedListShowsFiveCardsAndCountsTheRest)
{
    // At most five cards are shown. The rest are counted in a "N more" line, which is absent when
    // five or fewer exist.
    const std::tuple<qsizetype, int, std::optional<QString>> cases[] = {
        {0, 0, std::nullopt},
        {5, 5, std::nullopt},
        {6, 5, QStringLiteral("1 more")},
        {12, 5, QStringLiteral("7 more")},
    };
    for (const auto &[count, cards, more] : cases)
        EXPECT_EQ(completedListLayout(count), (CompletedListLayout{cards, more})) << count;
}

TEST_F(DashboardRules, ChecklistItemsTickThemselvesOff)
{
    // The titles are fixed and always come in this order.
    const QStringList titles{"Complete your first focus session", "Check your first daily insight",
                             "Label a second location", "Share Tamlo with a friend"};
    struct Case
    {
        const char *name;
        ChecklistFacts facts;
        QList<bool> done;
        const char *progress;
    };
    // The facts are positional. The first two booleans tick the first two items. The place count
    // ticks the third at 2 or more. The fourth item needs the optional fourth fact to be at least
    // 1: an empty value or 0 leaves it open. Progress reads done/4.
    const Case cases[] = {
        {"nothing yet", {}, {false, false, false, false}, "0/4"},
        {"one place", {false, false, 1, 0}, {false, false, false, false}, "0/4"},
        {"two places", {false, false, 2, std::nullopt}, {false, false, true, false}, "1/4"},
        {"friends but no service", {true, true, 3, std::nullopt}, {true, true, true, false}, "3/4"},
        {"no friends yet", {true, false, 0, 0}, {true, false, false, false}, "1/4"},
        {"everything", {true, true, 2, 1}, {true, true, true, true}, "4/4"},
    };
    for (const Case &c : cases) {
        const QList<ChecklistItem> items = checklistItems(c.facts);
        ASSERT_EQ(items.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(items[i].title, titles[i]);
            EXPECT_EQ(items[i].isComplete, c.done[i]) << c.name << " " << i;
        }
        EXPECT_EQ(checklistProgressText(items), QString::fromLatin1(c.progress)) << c.name;
    }
}
