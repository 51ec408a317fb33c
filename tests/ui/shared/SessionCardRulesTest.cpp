// The session cards' rules as tables: badges and efficiency of a finished session,
// its border and deep work, the running session's bar, activity rows and outlook,
// and what today's sessions card lists.
#include "ui/shared/SessionCardRules.h"

#include "engine/FocusEngineInterface.h"
#include "engine/FocusLevelRules.h"
#include "engine/TextFormatting.h"

#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/shared/TodayRules.h"

#include "SessionFixtures.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

// Every fixture session starts at this one local time, so its wall length is simply end minus this
// moment.
const QDateTime kNine(QDate(2026, 3, 10), QTime(9, 0), Qt::LocalTime);

// The wall length in seconds becomes milliseconds for the end time. A wall of zero or less puts
// the end at or before the start, which the efficiency rows rely on. Each call gets a fresh id.
FocusSession session(double active, double wall, std::optional<double> timeToDeep1, FocusLevel level,
                     bool fragmented = false)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = kNine;
    s.endTime = kNine.addMSecs(qint64(wall * 1000));
    s.activeDuration = active;
    s.timeToDeep1 = timeToDeep1;
    s.maxLevel = level;
    s.wasFragmented = fragmented;
    return s;
}

using B = SessionBadgeType;

} // namespace

// The deep-work text is active seconds minus the time to deep 1. For example, 3600 − 240 = 3360 s
// gives "56m", and 1800 − 299 = 1501 s still gives "25m". It is absent when there is no time to
// deep 1 or the difference is zero or negative. Quick start needs deep 1 in under 300 s. Peak
// performance comes with deep 3, and Focused appears only in the unfragmented deep-3 row.
// Fragmented sessions get an orange border at deep 2. Warm-up gets gray at 0.2 opacity instead of
// 0.3.
TEST(SessionCard, BadgesBorderAndDeepWork)
{
    const struct
    {
        const char *name;
        FocusSession session;
        std::vector<SessionBadgeType> badges;
        QColor border;
        std::optional<QString> deepWork;
    } rows[]{
        {"unfragmented deep 3, deep within five minutes: all three",
         session(3600, 3600, 240, FocusLevel::deep3),
         {B::peakPerformance, B::quickStart, B::focused},
         withOpacity(SystemColors::pink(), 0.3),
         "56m"},
        {"deep 1 at exactly 300 s: no quick start",
         session(1800, 1800, 300, FocusLevel::deep1),
         {},
         withOpacity(SystemColors::blue(), 0.3),
         "25m"},
        {"deep 1 at 299 s: quick start",
         session(1800, 1800, 299, FocusLevel::deep1),
         {B::quickStart},
         withOpacity(SystemColors::blue(), 0.3),
         "25m"},
        {"fragmented deep 2: orange, one badge",
         session(3000, 3600, 900, FocusLevel::deep2, true),
         {B::fragmented},
         withOpacity(SystemColors::orange(), 0.3),
         "35m"},
        {"fragmented deep 3: pink, peak and fragmented",
         session(3000, 3600, 900, FocusLevel::deep3, true),
         {B::peakPerformance, B::fragmented},
         withOpacity(SystemColors::pink(), 0.3),
         "35m"},
        {"warm-up without deep focus: gray, nothing",
         session(600, 600, std::nullopt, FocusLevel::warmUp),
         {},
         withOpacity(SystemColors::gray(), 0.2),
         std::nullopt},
        {"active time equal to the time to deep 1: no deep work",
         session(900, 900, 900, FocusLevel::deep1),
         {},
         withOpacity(SystemColors::blue(), 0.3),
         std::nullopt},
        {"active time below the time to deep 1: no deep work",
         session(800, 900, 900, FocusLevel::deep1),
         {},
         withOpacity(SystemColors::blue(), 0.3),
         std::nullopt},
    };
    // The row name is streamed into each failure so a broken row can be told apart in the single
    // test.
    for (const auto &row : rows) {
        const SessionCardPresentation card = sessionCardPresentation(row.session);
        EXPECT_EQ(card.badges, row.badges) << row.name;
        EXPECT_EQ(card.border, row.border) << row.name;
        EXPECT_EQ(card.deepWork, row.deepWork) << row.name;
    }
    // Each badge type maps on its own to a label, a symbol name and a colour.
    EXPECT_EQ(badgeLabel(B::peakPerformance), "Peak Performance");
    EXPECT_EQ(badgeSymbol(B::fragmented), "arrow.triangle.branch");
    EXPECT_EQ(badgeColor(B::quickStart), SystemColors::yellow());
}

// Efficiency is active seconds over wall seconds, capped at 100%. A wall of zero or less gives
// "0%" in orange. The colour uses the unrounded ratio, green from 0.8 and yellow from 0.6, so
// 799/1000 reads "80%" yet is yellow. The 20-hour row gives 36000/72000 = 0.5, which is "50%" in
// orange.
TEST(SessionCard, EfficiencyTextAndColour)
{
    const struct
    {
        const char *name;
        double active;
        double wall;
        const char *text;
        QColor color;
    } rows[]{
        {"end not after the start", 600, 0, "0%", SystemColors::orange()},
        {"end before the start", 600, -60, "0%", SystemColors::orange()},
        {"active longer than the wall time", 1200, 600, "100%", SystemColors::green()},
        {"exactly 0.8", 800, 1000, "80%", SystemColors::green()},
        {"just under 0.8", 799, 1000, "80%", SystemColors::yellow()},
        {"exactly 0.6", 600, 1000, "60%", SystemColors::yellow()},
        {"just under 0.6", 599, 1000, "60%", SystemColors::orange()},
        {"a 20-hour session, half active", 36000, 72000, "50%", SystemColors::orange()},
    };
    for (const auto &row : rows) {
        const SessionCardPresentation card =
            sessionCardPresentation(session(row.active, row.wall, std::nullopt, FocusLevel::deep1));
        EXPECT_EQ(card.efficiency, QString::fromLatin1(row.text)) << row.name;
        EXPECT_EQ(card.efficiencyColor, row.color) << row.name;
    }
}

TEST(SessionCard, LinesFromTheRecord)
{
    // Active time is 3000 s but the wall is 3600 s, so the duration line shows the wall length.
    FocusSession s = session(3000, 3600, 900, FocusLevel::deep2);
    s.appUsageBreakdown = QMap<QString, double>{{"Editor", 2400}, {"Terminal", 900}, {"Chat", 300}, {"Mail", 100}};
    s.primaryCategory = AppCategory::writing;
    s.location = QStringLiteral("Office");
    const SessionCardPresentation card = sessionCardPresentation(s);
    // The wall-clock length, end minus start, beside the times.
    EXPECT_EQ(card.duration, "1h 0m");
    // The category comes from the breakdown, not from the recorded primaryCategory of writing.
    EXPECT_EQ(card.category, AppCategory::coding);
    EXPECT_EQ(card.topApp, "Editor");
    EXPECT_EQ(card.levelName, displayName(FocusLevel::deep2));
    EXPECT_EQ(card.levelColor, focusLevelColor(FocusLevel::deep2));
    // The shares are taken over all 3700 recorded seconds, and only the three largest keys are
    // kept. Editor has 2400/3700 ≈ 64.9%, which rounds to 65%, Terminal 24% and Chat 8%. Mail, the
    // fourth at about 2.7%, is left out.
    EXPECT_EQ(card.appUsage, QStringList({"Editor: 65%", "Terminal: 24%", "Chat: 8%"}));
    EXPECT_EQ(card.place, "Office");
    // What a screen reader says of the card: the length in words, commas between
    // the facts rather than bullets.
    EXPECT_EQ(card.spokenName(), card.timeRange + ", 1 hour");
    // The summary joins category, level name, top application and "at" the place with commas,
    // skipping whatever is absent, as the bare session below shows.
    EXPECT_EQ(card.summaryText(), "Coding, " + displayName(FocusLevel::deep2) + ", Editor, at Office");

    // A final place name wins over the recorded location.
    s.finalPlaceName = QStringLiteral("Library");
    EXPECT_EQ(sessionCardPresentation(s).place, "Library");

    // Nothing recorded, no category: no category, application or usage block.
    const SessionCardPresentation bare = sessionCardPresentation(session(60, 60, std::nullopt, FocusLevel::idle));
    EXPECT_FALSE(bare.category);
    EXPECT_FALSE(bare.topApp);
    EXPECT_FALSE(bare.place);
    EXPECT_TRUE(bare.appUsage.isEmpty());
    EXPECT_EQ(bare.summaryText(), displayName(FocusLevel::idle));
}

// What a session is about: the header names the dominant category (Other passed
// over for any category of at least 5 %) and that category's application with the
// most time; open, the three largest keys' shares of all recorded seconds.
TEST(SessionCard, HeaderAndUsageFromTheBreakdown)
{
    // One row is a breakdown and a recorded primary category, with the category, application and
    // usage lines the card must derive.
    struct Row
    {
        const char *name;
        QMap<QString, double> breakdown; // empty: none recorded
        std::optional<AppCategory> primaryCategory;
        std::optional<AppCategory> category;
        std::optional<QString> app;
        QStringList usage;
    };
    // A worked example from the second row: the total is 6040 s, so Qwerty Zed is 5000/6040 ≈
    // 82.8%, shown as 83%. Xcode is about 16.6%, shown as 17%, which is enough to pass over Other
    // and name coding. Slack is about 0.66%, shown as 1%.
    const Row rows[]{
        {"70 % in an uncategorised tool, 28 % in notes",
         {{"Qwerty Zed", 2100}, {"Alpha Notes", 840}, {"Tamlo", 60}},
         AppCategory::other,
         AppCategory::writing,
         QStringLiteral("Alpha Notes"),
         {"Qwerty Zed: 70%", "Alpha Notes: 28%", "Tamlo: 2%"}},
        {"under 5 % is passed over too",
         {{"Qwerty Zed", 5000}, {"Xcode", 1000}, {"Slack", 40}},
         AppCategory::other,
         AppCategory::coding,
         QStringLiteral("Xcode"),
         {"Qwerty Zed: 83%", "Xcode: 17%", "Slack: 1%"}},
        {"only other: other and its largest key",
         {{"Qwerty Zed", 300}, {"Calculator", 100}},
         AppCategory::other,
         AppCategory::other,
         QStringLiteral("Qwerty Zed"),
         {"Qwerty Zed: 75%", "Calculator: 25%"}},
        {"the primary application, other by its name, in the category the record gives it",
         {{"Qwerty Zed", 300}, {"Calculator", 100}},
         AppCategory::coding,
         AppCategory::coding,
         QStringLiteral("Qwerty Zed"),
         {"Qwerty Zed: 75%", "Calculator: 25%"}},
        {"a system process counts for its category and its share, never as the application",
         {{"Dock Code Helper", 900}, {"Xcode", 100}, {"Qwerty Zed", 50}},
         std::nullopt,
         AppCategory::coding,
         QStringLiteral("Xcode"),
         {"Dock Code Helper: 86%", "Xcode: 10%", "Qwerty Zed: 5%"}},
        {"no breakdown: the primary category and no application",
         {},
         AppCategory::writing,
         AppCategory::writing,
         std::nullopt,
         {}},
        {"nothing recorded: the primary category",
         {{"Xcode", 0}},
         AppCategory::research,
         AppCategory::research,
         std::nullopt,
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FocusSession s = session(3000, 3600, std::nullopt, FocusLevel::warmUp);
        // An empty row leaves the breakdown at its default rather than assigning an empty map.
        if (!row.breakdown.isEmpty())
            s.appUsageBreakdown = row.breakdown;
        s.primaryCategory = row.primaryCategory;
        // The same primary application is set for every row. It is named only where nothing else
        // is picked, as in the rows where the category stays other or comes from the record.
        s.primaryApp = QStringLiteral("Qwerty Zed");
        const SessionCardPresentation card = sessionCardPresentation(s);
        EXPECT_EQ(card.category, row.category);
        EXPECT_EQ(card.topApp, row.app);
        EXPECT_EQ(card.appUsage, row.usage);
    }
    // Read as the card's second line: "Writing • Warming up • Alpha Notes".
    FocusSession zed = session(3000, 3600, std::nullopt, FocusLevel::warmUp);
    zed.appUsageBreakdown = rows[0].breakdown;
    zed.primaryCategory = AppCategory::other;
    EXPECT_EQ(sessionCardPresentation(zed).summaryText(), "Writing, Warming up, Alpha Notes");
}

// One session, one category: an application the name rules do not know, recorded as
// Writing, reads Writing on its card as in today's summary.
TEST(SessionCard, ItsHeaderNamesTheCategoryTodaysSummaryGivesIt)
{
    // The card's header and today's summary must name the same category for one session whose
    // application is unknown to the name rules.
    const FocusSession quill = test::quillSession(kNine.toUTC());
    EXPECT_EQ(sessionCardPresentation(quill).summaryText(), "Writing, Warming up, Quill");
    const std::optional<std::pair<AppCategory, double>> best = bestCategory({quill});
    ASSERT_TRUE(best);
    EXPECT_EQ(summaryCategoryLabel(best->first) + QStringLiteral(" ") + formatDuration(best->second), "Writing 3m");
}

// The tie values 33.5, 66.5 and 99.5 are exact in binary, so each is a true half. Each goes to the
// even neighbour, as printf's "%.0f" does under the default rounding mode. NaN and infinity both
// read "0%".
TEST(SessionCard, PercentagesRoundLikeTheCFormatter)
{
    const struct
    {
        double value;
        const char *text;
    } rows[]{{33.5, "34%"},  {66.5, "66%"},        {0.4, "0%"},     {62.4, "62%"},
             {99.5, "100%"}, {std::nan(""), "0%"}, {INFINITY, "0%"}};
    for (const auto &row : rows)
        EXPECT_EQ(formatPercent(row.value), QString::fromLatin1(row.text)) << row.value;
}

TEST(CurrentSessionCard, BarOutlookAndActivityRows)
{
    // The five raw levels fill the bar in quarter steps, from empty at raw 0 to full at raw 4.
    const double fractions[] = {0, 0.25, 0.5, 0.75, 1};
    for (int raw = 0; raw <= 4; ++raw)
        EXPECT_EQ(levelBarFill(FocusLevel(raw)), fractions[raw]);

    // A positive time to the next level gives nextLevel even at deep 3. Deep 3 with no next time
    // or zero is peakState. Deep 2 with no next time and any negative time give none.
    const struct
    {
        std::optional<double> next;
        FocusLevel level;
        SessionOutlook outlook;
    } outlooks[]{
        {std::nullopt, FocusLevel::deep3, SessionOutlook::peakState},
        {0, FocusLevel::deep3, SessionOutlook::peakState},
        {std::nullopt, FocusLevel::deep2, SessionOutlook::none},
        {120, FocusLevel::deep3, SessionOutlook::nextLevel},
        {1, FocusLevel::idle, SessionOutlook::nextLevel},
        {-5, FocusLevel::warmUp, SessionOutlook::none},
    };
    for (const auto &row : outlooks)
        EXPECT_EQ(sessionOutlook(row.next, row.level), row.outlook) << rawValue(row.level);

    // Largest share first, every category, seconds from the breakdown.
    const QMap<AppCategory, double> breakdown{
        {AppCategory::writing, 300}, {AppCategory::coding, 900}, {AppCategory::leisure, 300}};
    // Rows are sorted by seconds, largest first, and each share is a whole percentage of the
    // elapsed seconds: coding is 900/1500 = 60. Writing and leisure tie at 300 s, and writing
    // comes out first.
    const QList<RunningCategory> rows = runningCategories(breakdown, 1500);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (RunningCategory{AppCategory::coding, 900, 60}));
    EXPECT_EQ(rows[1].category, AppCategory::writing);
    EXPECT_EQ(rows[2].category, AppCategory::leisure);
    // Nothing elapsed: no shares, so no rows (the heading stays).
    EXPECT_TRUE(runningCategories(breakdown, 0).isEmpty());

    // Row 2 names the application the tracker has in front.
    EXPECT_FALSE(currentActivity(std::nullopt));
    TrackedApp editor;
    editor.name = QStringLiteral("Editor");
    editor.category = AppCategory::coding;
    EXPECT_EQ(currentActivity(editor)->category, "Coding");
    EXPECT_EQ(currentActivity(editor)->app, "Editor");
    editor.name.clear();
    EXPECT_EQ(currentActivity(editor)->app, "Unknown");
}

TEST(TodaysSessionsCard, CountsLinkAndBody)
{
    EXPECT_EQ(completedSessionsTitle(6), "Completed Sessions (6)");
    // The link appears only above five sessions, and the count is printed with no grouping
    // separator.
    EXPECT_EQ(viewAllText(5), std::nullopt);
    EXPECT_EQ(viewAllText(6), "View All 6 Sessions");
    EXPECT_EQ(viewAllText(10000), "View All 10000 Sessions");

    const struct
    {
        bool active;
        qsizetype count;
        TodaysSessionsBody body;
    } rows[]{
        {false, 0, {false, false, true}},
        {true, 0, {true, false, false}},
        {false, 3, {false, true, false}},
        {true, 6, {true, true, false}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(todaysSessionsBody(row.active, row.count), row.body) << row.active << " " << row.count;
}
