// The friend profile sheet: what it shows for each live status, its confirmations
// and the outcome of removing or blocking (a failure keeps it open with the error);
// and the feed view's reaction pills.
#include "ui/friends/FriendProfileView.h"

#include "AsyncWait.h"
#include "FakeClock.h"
#include "ManualScheduler.h"
#include "ViewTest.h"
#include "ui/components/TextLabel.h"
#include "ui/friends/ActivityFeedView.h"
#include "ui/friends/FriendProfileViewModel.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

using namespace tamlo;
using namespace tamlo::friends;

namespace {

// Fixed ids, so the recent activity can tell Omar's items from Lena's.
const QUuid kOmarId = QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e"));
const QUuid kLenaId = QUuid::fromString(QStringLiteral("c3a1e0f2-7b64-4d2a-8e19-5f0b3c2d1a98"));
// The fake clock starts at this instant and live() stamps its updates with it, so every live
// status reads as fresh.
const QDateTime kProfileNow = QDateTime::fromString(QStringLiteral("2026-03-04T14:05:00Z"), Qt::ISODate);

FriendProfile omar()
{
    return FriendProfile{kOmarId, QStringLiteral("Omar Haddad"), QStringLiteral("omar2345"), QString()};
}

// Each live status has Terminal as its app and 1500 elapsed seconds, which the status line shows
// as 25m.
FriendLiveActivity live(ActivityStatus status, FocusLevel level, std::optional<QString> category)
{
    FriendLiveActivity a;
    a.userId = kOmarId;
    a.status = status;
    a.focusLevel = level;
    a.currentCategory = std::move(category);
    a.currentApp = QStringLiteral("Terminal");
    a.elapsedSeconds = 1500;
    a.updatedAt = kProfileNow;
    return a;
}

ActivityFeedItem feedItem(const QUuid &actor, int n)
{
    ActivityFeedItem i;
    // Deriving the id from the actor and n keeps every item distinct.
    i.id = QUuid::createUuidV5(actor, QString::number(n));
    i.actorUserId = actor;
    i.eventType = QStringLiteral("session_completed");
    i.createdAt = kProfileNow;
    i.actorDisplayName = QStringLiteral("Omar Haddad");
    return i;
}

TEST(FriendProfile, CurrentActivityForEachStatus)
{
    // No activity and an offline status both give nothing to show.
    EXPECT_EQ(currentActivity(std::nullopt), std::nullopt);
    EXPECT_EQ(currentActivity(live(ActivityStatus::offline, FocusLevel::deep2, QStringLiteral("Coding"))),
              std::nullopt);

    const struct
    {
        const char *what;
        FriendLiveActivity activity;
        CurrentActivity shown;
    } cases[] = {
        {"idle",
         live(ActivityStatus::idle, FocusLevel::idle, std::nullopt),
         {false, "Idle", true, FocusLevel::idle, 0, "Idle"}},
        {"focusing at deep 2",
         live(ActivityStatus::focusing, FocusLevel::deep2, QStringLiteral("Coding")),
         {true, "Coding in Terminal · 25m", false, FocusLevel::deep2, 3, "Sustained deep focus"}},
        {"focusing at idle",
         live(ActivityStatus::focusing, FocusLevel::idle, QStringLiteral("Coding")),
         {true, "Coding in Terminal · 25m", false, FocusLevel::idle, 0, "Idle"}},
        {"focusing without a category",
         live(ActivityStatus::focusing, FocusLevel::deep3, std::nullopt),
         {true, "Idle", true, FocusLevel::deep3, 4, "Extended deep focus"}},
    };
    // Tracing the cases: idle reads Idle with no bars. Focusing with a category reads category in
    // app · minutes, with deep 2 lighting three bars and the label for its level. Focusing without
    // a category falls back to the Idle text yet keeps its level, so deep 3 still lights four
    // bars.
    for (const auto &c : cases)
        EXPECT_EQ(currentActivity(c.activity), c.shown) << c.what;
}

// What the page hands the sheet, with the outcomes the test decides.
struct Presenter
{
    std::optional<QString> removeError;
    std::optional<QString> blockError;
    // When set, answer keeps the outcome in pending instead of running it, so a test can hold the
    // action open.
    bool answerLater = false;
    // Each callback records its name here, so tests check which actions ran and in what order.
    QStringList calls;
    FriendProfileViewModel::Outcome pending;

    FriendProfileViewModel::Callbacks callbacks()
    {
        // The toggle callback records the kind and the item id as one text.
        return {[this](const QUuid &id, ReactionType type) {
                    calls.append(QStringLiteral("toggle ") + rawValue(type) + u' ' + id.toString());
                },
                [this](FriendProfileViewModel::Outcome outcome) {
                    calls.append(QStringLiteral("remove"));
                    answer(std::move(outcome), removeError);
                },
                [this](FriendProfileViewModel::Outcome outcome) {
                    calls.append(QStringLiteral("block"));
                    answer(std::move(outcome), blockError);
                }};
    }

    void answer(FriendProfileViewModel::Outcome outcome, std::optional<QString> error)
    {
        // A missing error means success; with answerLater the outcome waits until the test calls
        // pending itself.
        if (answerLater)
            pending = std::move(outcome);
        else
            outcome(std::move(error));
    }
};

TEST(FriendProfile, ConfirmationsCancelOrRunTheActionAndOnlySuccessCloses)
{
    const struct
    {
        const char *what;
        bool block;
        bool confirm;
        std::optional<QString> error;
        QStringList calls;
        bool dismissed;
    } cases[] = {
        {"remove cancelled", false, false, std::nullopt, {}, false},
        {"block cancelled", true, false, std::nullopt, {}, false},
        {"remove confirmed", false, true, std::nullopt, {"remove"}, true},
        {"block confirmed", true, true, std::nullopt, {"block"}, true},
        {"remove failed", false, true, QStringLiteral("Failed to remove friend"), {"remove"}, false},
        {"block failed", true, true, QStringLiteral("Failed to block user"), {"block"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Presenter presenter;
        (c.block ? presenter.blockError : presenter.removeError) = c.error;
        FriendProfileViewModel model(omar(), presenter.callbacks());
        bool dismissed = false;
        QObject::connect(&model, &FriendProfileViewModel::dismissed, [&dismissed] { dismissed = true; });
        // Asking only opens the confirmation; nothing reaches the presenter until confirm.
        c.block ? model.askToBlock() : model.askToRemove();
        EXPECT_EQ(model.confirmation(),
                  c.block ? FriendProfileViewModel::Confirmation::block : FriendProfileViewModel::Confirmation::remove);
        c.confirm ? model.confirm() : model.cancelConfirmation();
        // Confirm and cancel both close the confirmation, and because the presenter answers at
        // once, the model is no longer working; only a success dismisses, and only a failure
        // leaves error text.
        EXPECT_EQ(model.confirmation(), FriendProfileViewModel::Confirmation::none);
        EXPECT_EQ(presenter.calls, c.calls);
        EXPECT_EQ(dismissed, c.dismissed);
        EXPECT_EQ(model.errorText(), c.error);
        EXPECT_FALSE(model.isWorking());
    }
}

TEST(FriendProfile, WhileARemovalWaitsTheActionsAreOff)
{
    Presenter presenter;
    presenter.answerLater = true;
    FriendProfileViewModel model(omar(), presenter.callbacks());
    model.askToRemove();
    model.confirm();
    // The outcome waits in pending, so the removal is still in progress.
    EXPECT_TRUE(model.isWorking());
    model.askToBlock();
    model.confirm(); // ignored while the removal waits
    EXPECT_EQ(presenter.calls, QStringList{"remove"});
    // Answering with an error ends the wait and leaves the model undismissed with that text.
    presenter.pending(QStringLiteral("Failed to remove friend"));
    EXPECT_FALSE(model.isWorking());
    EXPECT_EQ(model.errorText(), QStringLiteral("Failed to remove friend"));
    // A second try clears the error while it waits.
    model.askToRemove();
    model.confirm();
    // The presenter holds its answer again, so the error is cleared while the new removal waits.
    EXPECT_EQ(model.errorText(), std::nullopt);
}

class ProfileSheet : public test::ViewTest
{
protected:
    // The scheduler runs on this fake clock, so nothing timed fires until a test advances it.
    test::FakeClock clock{kProfileNow};
    test::ManualScheduler scheduler{clock};
    Presenter presenter;
};

TEST_F(ProfileSheet, ShowsTheSectionsForTheFriendsStatusAndTheirOwnEvents)
{
    FriendProfileView sheet(omar(), presenter.callbacks(), clock, scheduler);
    sheet.show();
    // Before any live activity or feed items arrive, both sections are hidden.
    EXPECT_FALSE(sheet.showsCurrentActivity());
    EXPECT_FALSE(sheet.showsRecentActivity());

    sheet.model().setLiveActivity(live(ActivityStatus::focusing, FocusLevel::deep2, QStringLiteral("Coding")));
    QList<ActivityFeedItem> feed;
    for (int n = 0; n < 7; ++n)
        feed.append(feedItem(n == 2 ? kLenaId : kOmarId, n));
    // Seven items, one of them Lena's (n == 2), leave six of Omar's, of which the sheet shows
    // five; with four pills per card that makes 20.
    sheet.model().setFeedItems(feed);
    EXPECT_TRUE(sheet.showsCurrentActivity());
    EXPECT_EQ(sheet.statusLine()->text(), "Coding in Terminal · 25m");
    // Deep 2 lights three bars, as in the current activity test.
    EXPECT_EQ(sheet.levelBars()->litBars(), 3);
    EXPECT_TRUE(sheet.showsRecentActivity());
    EXPECT_EQ(sheet.feed()->feedItems().size(), 5);
    EXPECT_EQ(sheet.feed()->pills().size(), 20);

    // Going offline hides the current activity again.
    sheet.model().setLiveActivity(live(ActivityStatus::offline, FocusLevel::idle, std::nullopt));
    EXPECT_FALSE(sheet.showsCurrentActivity());
}

TEST_F(ProfileSheet, AFailedRemovalKeepsTheSheetOpenWithTheError)
{
    presenter.removeError = QStringLiteral("Failed to remove friend");
    FriendProfileView sheet(omar(), presenter.callbacks(), clock, scheduler);
    sheet.show();
    // The test waits for the window to be exposed before clicking, so the later visibility checks
    // start from a shown sheet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    sheet.removeButton()->click();
    QMessageBox *confirmation = sheet.confirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->text(), "Remove friend?");
    EXPECT_EQ(confirmation->informativeText(), "You will no longer see each other's activity.");
    // The confirmation's buttons are found by their text, so a change of label breaks this lookup.
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : confirmation->buttons()) {
        if (button->text() == u"Remove")
            remove = button;
    }
    ASSERT_TRUE(remove);
    remove->click();
    // Processing events lets the click's work finish before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter.calls, QStringList{"remove"});
    // The removal failed, so the sheet stays visible with its error line shown.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.errorLine()->isHidden());
    EXPECT_EQ(sheet.errorLine()->text(), "Failed to remove friend");

    // Blocking works: the sheet closes.
    sheet.blockButton()->click();
    // No block error is set, so the block succeeds and the sheet closes.
    ASSERT_TRUE(sheet.confirmation());
    EXPECT_EQ(sheet.confirmation()->text(), "Block this user?");
    for (QAbstractButton *button : sheet.confirmation()->buttons()) {
        if (button->text() == u"Block")
            button->click();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter.calls, (QStringList{"remove", "block"}));
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ProfileSheet, CancellingAConfirmationLeavesEverythingAsItWas)
{
    FriendProfileView sheet(omar(), presenter.callbacks(), clock, scheduler);
    sheet.show();
    sheet.blockButton()->click();
    ASSERT_TRUE(sheet.confirmation());
    for (QAbstractButton *button : sheet.confirmation()->buttons()) {
        if (button->text() == u"Cancel")
            button->click();
    }
    QCoreApplication::processEvents();
    // Cancelling closes the confirmation without calling the presenter, and the sheet stays open
    // until its close button is clicked.
    EXPECT_FALSE(sheet.confirmation());
    EXPECT_TRUE(presenter.calls.isEmpty());
    EXPECT_TRUE(sheet.isVisible());
    sheet.closeButton()->click();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ProfileSheet, ATapEnlargesThePillForAMomentAndHandsTheToggleOn)
{
    QStringList toggles;
    // The toggle callback records the kind and the item id, to check what the view hands on.
    ActivityFeedView feed(clock, scheduler, [&toggles](const QUuid &id, ReactionType type) {
        toggles.append(rawValue(type) + u' ' + id.toString());
    });
    // With no items the view shows its empty state.
    EXPECT_TRUE(feed.showsEmptyState());
    ActivityFeedItem first = feedItem(kOmarId, 1);
    first.reactionCounts = {{ReactionType::fire, 2}};
    first.myReactions = {ReactionType::fire};
    feed.setFeedItems({first, feedItem(kOmarId, 2)});
    feed.show();
    EXPECT_FALSE(feed.showsEmptyState());
    const QList<ReactionPillButton *> pills = feed.pills();
    // Two cards with all four kinds each make eight pills, 0 to 3 on the first card and 4 to 7 on
    // the second, so 1 is the first card's clap and 7 the second card's last pill.
    ASSERT_EQ(pills.size(), 8);
    EXPECT_EQ(pills[0]->accessibleName(), "fire, 2, yours");

    pills[1]->click(); // clap on the first card
    EXPECT_EQ(feed.tappedReaction(), std::pair(first.id, ReactionType::clap));
    // The tap enlarges the pill at once, while the toggle only arrives after the events are
    // processed.
    EXPECT_DOUBLE_EQ(pills[1]->scale(), kTappedPillScale);
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles, QStringList{"clap " + first.id.toString()});

    // A second tap within 0.2 s: enlarged at once, and shrunk by the first tap's clear.
    scheduler.advance(0.1);
    pills[7]->click();
    EXPECT_DOUBLE_EQ(pills[7]->scale(), kTappedPillScale);
    EXPECT_DOUBLE_EQ(pills[1]->scale(), 1.0);
    // This brings the time to 0.2 s after the first tap, so the tapped reaction ends although the
    // second tap came only 0.1 s ago.
    scheduler.advance(0.1);
    EXPECT_EQ(feed.tappedReaction(), std::nullopt);
    EXPECT_DOUBLE_EQ(pills[7]->scale(), 1.0);
    QCoreApplication::processEvents();
    // Each tap was handed on, so two toggles were recorded.
    EXPECT_EQ(toggles.size(), 2);

    // New counts for the same cards keep the pills.
    first.reactionCounts[ReactionType::clap] = 1;
    first.myReactions.insert(ReactionType::clap);
    feed.setFeedItems({first, feedItem(kOmarId, 2)});
    // The same pill objects remain, and their accessible names take the new count and the own
    // mark.
    EXPECT_EQ(feed.pills(), pills);
    EXPECT_EQ(pills[1]->accessibleName(), "clap, 1, yours");
}

} // namespace
