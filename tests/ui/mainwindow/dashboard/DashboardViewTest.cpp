// The dashboard page against fakes: today's refreshes (throttled clock, history,
// appearing), the columns by width, the current-session card and flow section
// following the engine, the completed list, and the checklist with its persistence.
#include "ui/mainwindow/dashboard/DashboardView.h"
#include "ui/mainwindow/dashboard/GettingStartedChecklistCard.h"

#include "engine/TextFormatting.h"
#include "location/UserPlaceOverrideStore.h"
#include "platform/Locations.h"
#include "platform/UserDefaults.h"
#include "ui/components/DashFlameVisualization.h"
#include "ui/components/Motion.h"
#include "ui/components/StatStrip.h"
#include "ui/components/TextLabel.h"
#include "ui/shared/CollapsibleSessionCard.h"
#include "ui/shared/SessionWidgets.h"

#include "FakeAppTracker.h"
#include "FakeAuthManager.h"
#include "FakeFocusEngine.h"
#include "FakeFriendService.h"
#include "ManualScheduler.h"
#include "MotionClock.h"
#include "ScopedTimeZone.h"
#include "TestEnvironment.h"
#include "ViewTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QMetaProperty>
#include <QPointer>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QDateTime kMorning(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());

FocusSession sessionAt(const QDateTime &start, double minutes, FocusLevel level = FocusLevel::deep1)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = start;
    session.endTime = start.addSecs(qint64(minutes * 60));
    session.activeDuration = minutes * 60;
    session.maxLevel = level;
    return session;
}

class Dashboard : public ViewTest
{
protected:
    Dashboard()
    {
        engine.clock.set(kMorning);
        clock.set(kMorning);
        services.focusViewModel = &engine;
        services.appTracker = &tracker;
        services.authManager = &auth;
        services.onboardingManager = onboarding.get();
    }

    std::unique_ptr<DashboardView> makePage(int width = 1000)
    {
        auto page = std::make_unique<DashboardView>(services);
        page->resize(width, 680);
        page->show();
        return page;
    }

    // A running session of that many elapsed seconds; its weighted active seconds,
    // which the clock does not show, are fewer (half of its time at half weight).
    void runSession(FocusLevel level, double elapsed, std::optional<double> toNext)
    {
        engine.setSessionActive(true);
        engine.setFocusLevel(level);
        engine.setTimeToNextLevel(toNext);
        engine.setActiveSeconds(elapsed * 0.75);
        engine.setElapsedSeconds(elapsed);
        redrawn();
    }

    // The page redraws once for the values the engine published in one turn.
    static void redrawn() { QCoreApplication::processEvents(); }

    ScopedTimeZone berlin; // kMorning is 10:00 there, and the tests' days are Berlin's
    TestEnvironment env;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeFocusEngine engine;
    FakeAppTracker tracker;
    FakeAuthManager auth;
    std::unique_ptr<OnboardingManager> onboarding = std::make_unique<OnboardingManager>(env.defaults());
    DashboardServices services{clock, scheduler};
};

} // namespace

TEST_F(Dashboard, ClockRefreshesTodayAtMostOncePerFiveSeconds)
{
    auto page = makePage();
    DashboardViewModel &model = *page->model();
    const int afterAppearing = model.todayRefreshCount();
    EXPECT_GE(afterAppearing, 1);

    // The first value after a quiet spell refreshes at once; the next ones within five
    // seconds wait for one refresh at the end of the window.
    engine.setElapsedSeconds(1);
    EXPECT_EQ(model.todayRefreshCount(), afterAppearing + 1);
    for (int second = 2; second <= 5; ++second) {
        clock.advance(1);
        scheduler.advance(0);
        engine.setElapsedSeconds(second);
    }
    EXPECT_EQ(model.todayRefreshCount(), afterAppearing + 1);
    scheduler.advance(1);
    EXPECT_EQ(model.todayRefreshCount(), afterAppearing + 2);
    // A minute of ticks: twelve refreshes at most.
    for (int second = 6; second < 66; ++second) {
        scheduler.advance(1);
        engine.setElapsedSeconds(second);
    }
    EXPECT_LE(model.todayRefreshCount() - afterAppearing - 2, 12);
    EXPECT_GE(model.todayRefreshCount() - afterAppearing - 2, 11);

    // A change of the history is not throttled.
    const int before = model.todayRefreshCount();
    engine.setSessionHistory({sessionAt(kMorning, 10)});
    EXPECT_EQ(model.todayRefreshCount(), before + 1);

    // Off screen nothing refreshes, and no wait is left behind.
    page->hide();
    const int hidden = model.todayRefreshCount();
    engine.setElapsedSeconds(100);
    engine.setSessionHistory({});
    scheduler.advance(10);
    EXPECT_EQ(model.todayRefreshCount(), hidden);
}

TEST_F(Dashboard, TwoColumnsFromNineHundredWide)
{
    auto page = makePage(900);
    EXPECT_TRUE(page->isTwoColumns());
    // Flow card left of the completed sessions, side by side.
    const QWidget *flow = page->flowSection()->parentWidget();
    const QWidget *completed = page->completedSessions()->parentWidget();
    EXPECT_LT(flow->mapTo(page.get(), QPoint()).x(), completed->mapTo(page.get(), QPoint()).x());
    EXPECT_NEAR(flow->width(), 499, 1);
    EXPECT_NEAR(completed->width(), 332, 1);

    page->resize(899, 680);
    EXPECT_FALSE(page->isTwoColumns());
    QCoreApplication::processEvents();
    EXPECT_EQ(flow->mapTo(page.get(), QPoint()).x(), completed->mapTo(page.get(), QPoint()).x());
    EXPECT_LT(flow->mapTo(page.get(), QPoint()).y(), completed->mapTo(page.get(), QPoint()).y());
}

// Counts the changes of parent of the widgets it watches.
class ParentChanges : public QObject
{
public:
    explicit ParentChanges(const QList<QWidget *> &widgets)
    {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange)
            ++count;
        return false;
    }
};

// The columns are made once: resizing within one mode moves no block and only sets
// the columns' widths; a change of mode moves the blocks of the right column, once.
TEST_F(Dashboard, ResizingMovesBlocksOnlyWhenTheModeChanges)
{
    auto page = makePage(900);
    QWidget *left = page->statStrip()->parentWidget();
    const QPointer<QWidget> leftColumn = left;
    const QPointer<QWidget> rightColumn = page->friendsCard()->parentWidget();
    ASSERT_NE(leftColumn, rightColumn);
    ParentChanges moves({page->flowSection()->parentWidget(), page->statStrip(), page->currentSessionCard(),
                         page->completedSessions()->parentWidget(), page->timelineCard(), page->friendsCard()});

    const struct
    {
        const char *what;
        int from;
        int to;
        bool twoColumns;
        int moves;
    } steps[] = {
        {"wider in two columns", 901, 1300, true, 0},
        {"to one column", 899, 899, false, 3},
        {"narrower in one column", 898, 600, false, 0},
        {"back to two columns", 900, 900, true, 3},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        moves.count = 0;
        const int direction = step.to < step.from ? -1 : 1;
        for (int width = step.from; width != step.to + direction; width += direction)
            page->resize(width, 680);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->isTwoColumns(), step.twoColumns);
        EXPECT_EQ(moves.count, step.moves);
        ASSERT_TRUE(leftColumn && rightColumn);
        EXPECT_EQ(page->statStrip()->parentWidget(), left);
        EXPECT_EQ(page->friendsCard()->parentWidget(), step.twoColumns ? rightColumn.data() : left);
        if (step.twoColumns) {
            EXPECT_EQ(left->width(), int(std::floor(page->columns().left)));
        }
    }
}

TEST_F(Dashboard, CurrentSessionCardFollowsTheRunningSession)
{
    auto page = makePage();
    CurrentSessionSection *card = page->currentSessionCard();
    EXPECT_FALSE(card->isVisibleTo(page.get()));
    EXPECT_FALSE(page->flowSection()->showsSession());
    EXPECT_EQ(page->flowSection()->lineTexts(), (QStringList{"Idle", "Start focusing to track your flow"}));

    runSession(FocusLevel::warmUp, 59.9, 20 * 60);
    engine.setEffectiveDisplay(QStringLiteral("Code"), AppCategory::coding);
    redrawn();
    EXPECT_TRUE(card->isVisibleTo(page.get()));
    EXPECT_EQ(card->levelLabel()->text(), QStringLiteral("Warming up"));
    EXPECT_EQ(card->clockLabel()->text(), QStringLiteral("0:59"));
    EXPECT_EQ(card->activityTexts(), QStringList{"Code"});
    EXPECT_EQ(card->nextLevelTexts(), QStringList{"Next level in 20:00"});
    EXPECT_EQ(page->flowSection()->flame()->level(), FocusLevel::warmUp);
    EXPECT_EQ(page->flowSection()->flame()->accessibleDescription(), QStringLiteral("Warming up"));

    // The product in front, a place, deep 3 with no time left: paused and peak state.
    engine.setInTamlo(true);
    engine.setSessionLocation(QStringLiteral("Home office"), std::nullopt);
    runSession(FocusLevel::deep3, 3600, std::nullopt);
    EXPECT_EQ(card->levelLabel()->text(), QStringLiteral("Extended deep focus"));
    EXPECT_EQ(card->clockLabel()->text(), QStringLiteral("1:00:00"));
    EXPECT_EQ(card->activityTexts(), (QStringList{"Code", "· paused", "·", "Home office"}));
    EXPECT_EQ(card->nextLevelTexts(), QStringList{"Peak State"});
    EXPECT_EQ(page->flowSection()->lineTexts(), (QStringList{"Extended deep focus", "1:00:00", "·", "Peak State"}));

    // Level idle in a session: an empty bar; the session ends: the card goes.
    runSession(FocusLevel::idle, 3601, std::nullopt);
    EXPECT_EQ(card->levelBar()->fillWidth(), 0);
    EXPECT_TRUE(card->nextLevelTexts().isEmpty());
    engine.setSessionActive(false);
    redrawn();
    EXPECT_FALSE(card->isVisibleTo(page.get()));
    EXPECT_FALSE(page->flowSection()->showsSession());
}

// "· paused" follows the application's name at the row's spacing, with a place and
// without one (always so in local mode).
TEST_F(Dashboard, PausedFollowsTheApplicationsName)
{
    auto page = makePage();
    runSession(FocusLevel::warmUp, 60, 20 * 60);
    engine.setEffectiveDisplay(QStringLiteral("Code"), AppCategory::coding);
    engine.setInTamlo(true);
    const auto labelReading = [&](const QString &text) -> const TextLabel * {
        for (const TextLabel *label : page->currentSessionCard()->findChildren<TextLabel *>())
            if (label->text() == text && label->isVisibleTo(page.get()))
                return label;
        return nullptr;
    };
    for (const std::optional<QString> &place : {std::optional<QString>(), std::optional(QStringLiteral("Home"))}) {
        SCOPED_TRACE(place.value_or(QStringLiteral("no place")).toStdString());
        engine.setSessionLocation(place, std::nullopt);
        redrawn();
        const TextLabel *name = labelReading(QStringLiteral("Code"));
        const TextLabel *paused = labelReading(QStringLiteral("· paused"));
        ASSERT_TRUE(name && paused);
        // The name is as wide as its text, and "· paused" stands 4 after it.
        EXPECT_EQ(name->width(), QFontMetrics(name->font()).boundingRect(name->text()).width());
        EXPECT_EQ(paused->x(), name->x() + name->width() + 4);
    }
}

// Both level bars fill the level's number over 4, whatever the time within the level.
TEST_F(Dashboard, TheLevelBarsFillAQuarterPerLevel)
{
    auto page = makePage();
    const struct
    {
        FocusLevel level;
        double elapsed;
        double fill;
    } cases[] = {
        {FocusLevel::warmUp, 12, 0.25}, {FocusLevel::warmUp, 1900, 0.25}, {FocusLevel::deep1, 2100, 0.5},
        {FocusLevel::deep1, 3500, 0.5}, {FocusLevel::deep2, 3700, 0.75},  {FocusLevel::deep2, 7000, 0.75},
        {FocusLevel::deep3, 7300, 1.0}, {FocusLevel::idle, 7301, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elapsed);
        runSession(c.level, c.elapsed, std::nullopt);
        for (LevelBar *bar : {page->currentSessionCard()->levelBar(), page->flowSection()->levelBar()}) {
            EXPECT_DOUBLE_EQ(bar->targetFill(), c.fill);
            EXPECT_DOUBLE_EQ(bar->fillWidth(), bar->width() * c.fill);
        }
    }
}

// The strip's deep work is today's summary's: the time of the deep-work applications.
TEST_F(Dashboard, TheStripsDeepWorkIsTheSummarys)
{
    TrackedApp editor;
    editor.name = QStringLiteral("Editor");
    editor.bundleIdentifier = QStringLiteral("editor");
    editor.category = AppCategory::coding;
    editor.totalTime = 1500;
    editor.startTime = kMorning;
    tracker.setTrackedApps({editor});
    engine.setSessionHistory({sessionAt(kMorning.addSecs(-3600), 40)});
    auto page = makePage();
    redrawn();
    EXPECT_EQ(page->statStrip()->cells().at(1)->value(), QStringLiteral("25m"));
}

// A change of level on screen moves the fill on its spring from where it was; the
// level a bar gets while hidden is drawn at once.
TEST_F(Dashboard, TheLevelBarSpringsToANewLevelOnlyOnScreen)
{
    Motion::setAnimationsEnabled(true);
    const auto restore = qScopeGuard([] { Motion::setAnimationsEnabled(false); });
    QWidget host;
    host.resize(400, 20);
    auto *bar = new LevelBar(8, 4, &host);
    bar->setGeometry(0, 0, 400, 8);

    bar->setLevel(FocusLevel::warmUp);
    EXPECT_FALSE(bar->isMoving());
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 400 * levelPresentation(FocusLevel::warmUp).fill);

    host.show();
    bar->setLevel(FocusLevel::deep2);
    EXPECT_TRUE(bar->isMoving());
    EXPECT_DOUBLE_EQ(bar->targetFill(), levelPresentation(FocusLevel::deep2).fill);
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 400 * levelPresentation(FocusLevel::warmUp).fill);
}

// Both clocks of a running session roll their changed digits upwards as the seconds
// count, on screen only; hidden, the new time stands at once.
TEST_F(Dashboard, TheSessionClocksRollTheirDigitsOnlyOnScreen)
{
    MotionClock motion;
    auto page = makePage();
    runSession(FocusLevel::warmUp, 59, 20 * 60);
    RollingText *large = page->currentSessionCard()->clockLabel();
    RollingText *flow = page->flowSection()->clockLabel();
    motion.advance(1);
    ASSERT_EQ(large->text(), QStringLiteral("0:59"));
    EXPECT_FALSE(large->isRolling());

    runSession(FocusLevel::warmUp, 60, 19 * 60);
    EXPECT_EQ(large->text(), QStringLiteral("1:00"));
    EXPECT_EQ(flow->text(), QStringLiteral("1:00"));
    EXPECT_TRUE(large->isRolling());
    EXPECT_TRUE(flow->isRolling());
    EXPECT_EQ(large->rollProgress(), 0);
    motion.advance(0.1);
    EXPECT_GT(large->rollProgress(), 0);
    EXPECT_LT(large->rollProgress(), 1);
    motion.advance(0.3);
    EXPECT_FALSE(large->isRolling());
    EXPECT_FALSE(flow->isRolling());
    EXPECT_EQ(large->rollProgress(), 1);
    EXPECT_EQ(motion.pendingFrames(), 0);

    // The window closed mid-roll, and a second counted while closed.
    runSession(FocusLevel::warmUp, 61, 19 * 60);
    EXPECT_TRUE(large->isRolling());
    page->hide();
    EXPECT_FALSE(large->isRolling());
    runSession(FocusLevel::warmUp, 62, 19 * 60);
    EXPECT_EQ(large->text(), QStringLiteral("1:02"));
    EXPECT_FALSE(large->isRolling());
    EXPECT_FALSE(flow->isRolling());
    EXPECT_EQ(motion.pendingFrames(), 0);
}

// The columns of a clock that changes: units under units, a column present on one
// side only rolls from or to nothing.
TEST(RollingText, ColumnsRollWhereTheCharactersChange)
{
    using R = DigitRoll;
    EXPECT_EQ(digitRolls("0:59", "1:00"),
              (std::vector<R>{{"0", "1", true}, {":", ":", false}, {"5", "0", true}, {"9", "0", true}}));
    EXPECT_EQ(digitRolls("59:59", "1:00:00"), (std::vector<R>{{"", "1", true},
                                                              {"", ":", true},
                                                              {"5", "0", true},
                                                              {"9", "0", true},
                                                              {":", ":", false},
                                                              {"5", "0", true},
                                                              {"9", "0", true}}));
}

TEST_F(Dashboard, CompletedListShowsTodaysFiveNewestAndCountsTheRest)
{
    auto page = makePage();
    CompletedSessionsSection *list = page->completedSessions();
    EXPECT_TRUE(list->showsEmptyState());
    EXPECT_TRUE(list->countText().isEmpty());

    // Twelve today (newest first) and one that started yesterday and ended today.
    QList<FocusSession> history;
    for (int i = 0; i < 12; ++i)
        history << sessionAt(kMorning.addSecs(-60 * 30 * i), 20);
    history << sessionAt(QDateTime(QDate(2026, 3, 9), QTime(22, 30)), 120);
    engine.setSessionHistory(history);
    redrawn();
    EXPECT_FALSE(list->showsEmptyState());
    EXPECT_EQ(list->countText(), QStringLiteral("12"));
    EXPECT_EQ(list->cards().size(), 5);
    EXPECT_EQ(list->moreText(), QStringLiteral("7 more"));
    EXPECT_EQ(page->statStrip()->cells().at(2)->value(), QStringLiteral("12"));

    history = history.mid(0, 6);
    engine.setSessionHistory(history);
    redrawn();
    EXPECT_EQ(list->moreText(), QStringLiteral("1 more"));
    engine.setSessionHistory(history.mid(0, 5));
    redrawn();
    EXPECT_EQ(list->cards().size(), 5);
    EXPECT_TRUE(list->moreText().isEmpty());

    // Folded, nothing shows under the header; the count stays.
    list->header()->click();
    EXPECT_FALSE(page->model()->isCompletedExpanded());
    EXPECT_FALSE(list->cards().first()->isVisibleTo(list));
    EXPECT_EQ(list->countText(), QStringLiteral("5"));
}

TEST_F(Dashboard, ChecklistTicksOffAndStaysDismissed)
{
    FakeFriendService friends;
    services.friendService = &friends;
    services.countPlaceOverrides = [] { return UserPlaceOverrideStore(Locations::current()).allOverrides().size(); };
    auto page = makePage();
    GettingStartedChecklistCard *checklist = page->checklist();
    EXPECT_TRUE(checklist->isVisibleTo(page.get()));
    EXPECT_EQ(checklist->progressText(), QStringLiteral("0/4"));

    // A session that started yesterday does not count; one of today does.
    engine.setSessionHistory({sessionAt(QDateTime(QDate(2026, 3, 9), QTime(22, 0)), 180)});
    redrawn();
    EXPECT_FALSE(checklist->items().at(0).isComplete);
    engine.setSessionHistory({sessionAt(kMorning, 10)});
    redrawn();
    onboarding->setHasViewedInsights(true);
    FriendProfile ana;
    ana.id = QUuid::createUuid();
    ana.displayName = QStringLiteral("Ana");
    friends.setFriends({ana});
    EXPECT_EQ(checklist->progressText(), QStringLiteral("3/4"));

    // The second labelled place, written to the override file, counts from the card's
    // next refresh (here: another session ends).
    QFile file(Locations::current().ensureProductFolder().value() + u'/' +
               QLatin1String(UserPlaceOverrideStore::kFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"a": {"clusterKey": "a", "category": "home", "createdAt": 0},
                   "b": {"clusterKey": "b", "category": "office", "createdAt": 0}})");
    file.close();
    engine.setSessionHistory({sessionAt(kMorning, 10), sessionAt(kMorning.addSecs(3600), 20)});
    redrawn();
    EXPECT_EQ(checklist->progressText(), QStringLiteral("4/4"));
    // All done, the card stays until it is closed.
    EXPECT_TRUE(checklist->isVisibleTo(page.get()));

    checklist->closeButton()->click();
    EXPECT_FALSE(checklist->isVisibleTo(page.get()));
    EXPECT_TRUE(env.defaults().boolValue(OnboardingManager::kIsChecklistDismissedKey));
    // The next start reads the flag back: no card, no empty space.
    onboarding = std::make_unique<OnboardingManager>(env.defaults());
    services.onboardingManager = onboarding.get();
    auto next = makePage();
    EXPECT_FALSE(next->checklist()->isVisibleTo(next.get()));
}

// The card recounts the place overrides whenever the engine publishes, so a second
// place labelled while a session runs ticks off at the next tick; the values of one
// tick, or a round of every published value, cost one count.
TEST_F(Dashboard, ChecklistRecountsThePlacesOncePerEnginePublish)
{
    int counts = 0;
    qsizetype overrides = 1;
    services.countPlaceOverrides = [&] {
        ++counts;
        return overrides;
    };
    auto page = makePage();
    GettingStartedChecklistCard *checklist = page->checklist();
    runSession(FocusLevel::warmUp, 60, 20 * 60);
    EXPECT_FALSE(checklist->items().at(2).isComplete);

    overrides = 2;
    counts = 0;
    runSession(FocusLevel::warmUp, 61, 20 * 60 - 1);
    EXPECT_TRUE(checklist->items().at(2).isComplete);
    EXPECT_EQ(checklist->progressText(), QStringLiteral("1/4"));
    EXPECT_EQ(counts, 1);

    // Each published value alone, then all of them in one turn.
    const QMetaObject &published = FocusEngineInterface::staticMetaObject;
    for (int i = published.propertyOffset(); i < published.propertyCount(); ++i) {
        const QMetaMethod changed = published.property(i).notifySignal();
        ASSERT_TRUE(changed.isValid()) << published.property(i).name();
        SCOPED_TRACE(changed.name().toStdString());
        counts = 0;
        ASSERT_TRUE(changed.invoke(&engine, Qt::DirectConnection));
        redrawn();
        EXPECT_EQ(counts, 1);
    }
    counts = 0;
    for (int i = published.propertyOffset(); i < published.propertyCount(); ++i)
        published.property(i).notifySignal().invoke(&engine, Qt::DirectConnection);
    redrawn();
    EXPECT_EQ(counts, 1);
}

TEST_F(Dashboard, CoWorkingBannerTicksOnlyWhileShown)
{
    auto page = makePage();
    DashboardSocialState social;
    GroupSession group;
    group.id = QUuid::createUuid();
    group.status = QStringLiteral("active");
    group.createdAt = kMorning.addSecs(-65);
    social.activeGroup = group;
    GroupParticipant ben;
    ben.userId = QUuid::createUuid();
    ben.displayName = QStringLiteral("Ben");
    social.groupParticipants = {ben};
    runSession(FocusLevel::deep1, 600, 300);
    page->model()->setSocialState(social);
    redrawn();

    CoWorkingBanner *banner = page->currentSessionCard()->banner();
    ASSERT_TRUE(banner->isVisibleTo(page.get()));
    EXPECT_EQ(banner->text(), QStringLiteral("Co-working with Ben"));
    EXPECT_EQ(banner->clockText(), QStringLiteral("1:05"));
    scheduler.advance(2);
    EXPECT_EQ(banner->clockText(), QStringLiteral("1:07"));

    // Off screen nothing ticks.
    page->hide();
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// Today's finished sessions are the expandable cards of finished sessions: one open
// at a time, the open one kept while the list is folded, each reading its focus time.
TEST_F(Dashboard, CompletedSessionsAreExpandableSessionCards)
{
    auto page = makePage();
    engine.setSessionHistory({sessionAt(kMorning, 20), sessionAt(kMorning.addSecs(-3600), 20)});
    redrawn();
    const QList<QWidget *> cards = page->completedSessions()->cards();
    ASSERT_EQ(cards.size(), 2);
    auto *first = qobject_cast<CollapsibleSessionCard *>(cards[0]);
    auto *second = qobject_cast<CollapsibleSessionCard *>(cards[1]);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isExpanded());

    first->header()->click();
    EXPECT_TRUE(first->isExpanded());
    EXPECT_EQ(page->model()->expandedSessionId(), first->session().id);
    second->header()->click();
    EXPECT_FALSE(first->isExpanded());
    EXPECT_TRUE(second->isExpanded());

    page->completedSessions()->header()->click();
    page->completedSessions()->header()->click();
    EXPECT_TRUE(second->isExpanded());
    // Each card is a keyboard stop that says its times and focus time in words, and
    // a fold that screen readers hear open or closed, as the list's header is.
    EXPECT_TRUE(first->header()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(first->header()->accessibleName().endsWith(", 20 minutes"))
        << first->header()->accessibleName().toStdString();
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(second->header());
    EXPECT_TRUE(card->state().expandable);
    EXPECT_TRUE(card->state().expanded);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->completedSessions()->header());
    EXPECT_TRUE(list->state().expandable);
    EXPECT_TRUE(list->state().expanded);
    page->completedSessions()->header()->click();
    EXPECT_FALSE(list->state().expanded);
}
