// The Friends page's widgets over a fake friend service: what they show, what the
// controls do, keyboard order and the names screen readers read.
#include "ui/friends/FriendsManagementView.h"

#include "AsyncWait.h"
#include "FakeClipboard.h"
#include "FakeClock.h"
#include "FakeFriendService.h"
#include "KeyboardWalk.h"
#include "ManualScheduler.h"
#include "ViewTest.h"
#include "ui/components/ControlButton.h"
#include "ui/components/TextField.h"
#include "ui/components/TextLabel.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/friends/BuildingStatusCard.h"
#include "ui/friends/CountPill.h"
#include "ui/friends/CoworkHistorySection.h"
#include "ui/friends/FocusingFriendsCard.h"
#include "ui/friends/FriendCodeCard.h"
#include "ui/friends/FriendsListSection.h"
#include "ui/friends/PendingRequestsSection.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace tamlo;

namespace {

// Fixed ids let tests compare a row or a profile selection with a known friend; kOmar also serves
// as the UUIDv5 namespace for request ids in request().
const QUuid kOmar = QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e"));
const QUuid kLena = QUuid::fromString(QStringLiteral("c3a1e0f2-7b64-4d2a-8e19-5f0b3c2d1a98"));

// Members are built in declaration order, so the view, declared last, receives clock, scheduler,
// friends and clipboard already constructed; moving view above them would hand it unbuilt objects.
class FriendsView : public test::ViewTest
{
protected:
    // This body runs after every member, the view included, is built, so the seeded code and
    // friends reach the view as changes to the fake, not as its starting state.
    FriendsView()
    {
        friends.setMyFriendCode(QStringLiteral("jane2345"));
        friends.setFriends({FriendProfile{kOmar, QStringLiteral("Omar Haddad"), QStringLiteral("omar2345"),
                                          QStringLiteral("a compiler")},
                            FriendProfile{kLena, QStringLiteral("Lena"), QStringLiteral("lena2345"), std::nullopt}});
    }

    // A fixed size keeps the layout the same from run to run; waiting for exposure and then
    // flushing events means widgets have geometry and count as visible before any click.
    void SetUp() override
    {
        view.resize(780, 900);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
    }

    // Clicks the centre of the widget only once it has a non-empty rect and is visible, then runs
    // queued events so handlers and repaints finish before the caller checks state.
    static void click(QWidget *widget)
    {
        // Rows made a moment ago get their place on the next layout pass.
        ASSERT_TRUE(test::spinUntil([widget] { return !widget->rect().isEmpty() && widget->isVisible(); }));
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }

    // The id is a UUIDv5 of kOmar and the name, so calling request("Kenji") again yields the same
    // id, which is how the accept and decline calls are matched later; createdAt is 300 seconds
    // before the fake clock's now.
    FriendRequest request(const QString &name)
    {
        FriendRequest r;
        r.id = QUuid::createUuidV5(kOmar, name);
        r.senderDisplayName = name;
        r.createdAt = clock.now().addSecs(-300);
        return r;
    }

    test::FakeClock clock;
    test::ManualScheduler scheduler{clock};
    test::FakeFriendService friends;
    test::FakeClipboard clipboard;
    // Timers go through the manual scheduler over the fake clock, so a test moves them on with
    // scheduler.advance instead of waiting in real time.
    FriendsManagementView view{{friends, nullptr, nullptr, nullptr, nullptr, clipboard, clock, scheduler}};
};

// The pills come in the order friends, focusing, sessions; Omar has no live activity, so his row
// reads as offline with his code and offers no co-work button.
TEST_F(FriendsView, ShowsTheCountsTheFriendsAndTheCode)
{
    const QList<CountPill *> pills = view.countPills();
    ASSERT_EQ(pills.size(), 3);
    EXPECT_EQ(pills[0]->accessibleName(), "Friends: 2");
    EXPECT_EQ(pills[1]->accessibleName(), "Focusing: 0");
    EXPECT_EQ(pills[2]->accessibleName(), "Sessions: 0");

    const QList<FriendRow *> rows = view.friendsList()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->accessibleName(), "Omar Haddad");
    EXPECT_EQ(rows[0]->accessibleDescription(), "Offline, omar2345");
    EXPECT_EQ(rows[0]->coworkButton(), nullptr);
    EXPECT_EQ(view.friendsList()->countLabel()->text(), "2");
    EXPECT_FALSE(view.friendsList()->showsEmptyPanel());
    EXPECT_EQ(view.friendCodeCard()->codeLabel()->text(), "jane2345");
    EXPECT_EQ(view.focusingFriendsCard()->emptyLabel()->text(), "No friends focusing right now");
    EXPECT_TRUE(view.focusingFriendsCard()->emptyLabel()->isVisibleTo(&view));
    // No co-work history yet: the panel says how to start one.
    QStringList history;
    // Only labels visible within the view are gathered, so hidden text in the history section
    // cannot satisfy the check.
    for (const TextLabel *label : view.coworkHistory()->findChildren<TextLabel *>())
        if (label->isVisibleTo(&view))
            history << label->text();
    EXPECT_TRUE(history.contains("When a friend is focusing, tap \"Co-work\" to join them"))
        << history.join(" | ").toStdString();

    // No event processing follows, so the list's empty panel and the friends pill must update
    // synchronously when the fake announces the change.
    friends.setFriends({});
    EXPECT_TRUE(view.friendsList()->showsEmptyPanel());
    EXPECT_EQ(pills[0]->accessibleName(), "Friends: 0");
}

// The section is hidden while there are no requests; rows keep the order given, so rows[1] is
// Kenji and rows[0] is Priya.
TEST_F(FriendsView, PendingRequestsShowOnlyWhileThereAreAny)
{
    EXPECT_FALSE(view.pendingRequests()->isVisibleTo(&view));
    friends.setPendingRequests({request(QStringLiteral("Priya")), request(QStringLiteral("Kenji"))});
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.pendingRequests()->isVisibleTo(&view));
    const QList<RequestRow *> rows = view.pendingRequests()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(view.pendingRequests()->badge()->text(), "2");
    click(rows[1]->acceptButton());
    click(rows[0]->declineButton());
    QCoreApplication::processEvents();
    // Only the last two entries of the call log are compared, and in order, so accept must reach
    // the service before decline; ids are written without braces.
    EXPECT_EQ(friends.calls.mid(friends.calls.size() - 2),
              (QStringList{QStringLiteral("acceptRequest ") + request("Kenji").id.toString(QUuid::WithoutBraces),
                           QStringLiteral("rejectRequest ") + request("Priya").id.toString(QUuid::WithoutBraces)}));

    friends.setPendingRequests({});
    EXPECT_FALSE(view.pendingRequests()->isVisibleTo(&view));
}

// Seven typed characters leave Add disabled and the eighth enables it; the upper-case code goes
// out lower-cased as "theo2345".
TEST_F(FriendsView, AddIsEnabledForEightTypedCharactersAndSendsThemInLowerCase)
{
    FriendCodeCard *card = view.friendCodeCard();
    QTest::keyClicks(card->codeField(), QStringLiteral("THEO234"));
    EXPECT_FALSE(card->addButton()->isEnabled());
    QTest::keyClicks(card->codeField(), QStringLiteral("5"));
    EXPECT_TRUE(card->addButton()->isEnabled());

    SendFriendRequestResponse sent;
    sent.status = SendFriendRequestResponse::kRequestSent;
    friends.sendReply = sent;
    click(card->addButton());
    EXPECT_TRUE(friends.calls.contains(QStringLiteral("sendRequest theo2345")));
    // The field clears only after the fake's reply is handled, so the test spins rather than
    // checking at once.
    ASSERT_TRUE(test::spinUntil([card] { return card->codeField()->text().isEmpty(); }));
    EXPECT_TRUE(card->resultLabel()->isVisibleTo(&view));
    EXPECT_EQ(card->resultLabel()->text(), "Request sent!");
    // Three scheduler seconds after the reply, the result label is hidden again.
    scheduler.advance(3);
    EXPECT_FALSE(card->resultLabel()->isVisibleTo(&view));

    // An error set on the service shows on the card even though it has nothing to do with adding.
    friends.setErrorMessage(QStringLiteral("Failed to remove friend"));
    EXPECT_TRUE(card->errorLabel()->isVisibleTo(&view));
    EXPECT_EQ(card->errorLabel()->text(), "Failed to remove friend");
}

// The button reads "Copied!" right after the copy and returns to "Copy" after two scheduler
// seconds.
TEST_F(FriendsView, CopyShowsCopiedForTwoSeconds)
{
    ControlButton *copy = view.friendCodeCard()->copyButton();
    click(copy);
    EXPECT_EQ(clipboard.written, QStringList{QStringLiteral("jane2345")});
    EXPECT_EQ(copy->text(), "Copied!");
    scheduler.advance(2);
    EXPECT_EQ(copy->text(), "Copy");
}

// The switch shows the service's value, not the click: the fake records "updatePrivacy true" but
// stores nothing, so the switch turns on only after setShareLocation(true).
TEST_F(FriendsView, TheLocationSwitchAsksTheServiceAndShowsWhatItHolds)
{
    ToggleSwitch *toggle = view.locationSharingSwitch();
    EXPECT_FALSE(toggle->isOn());
    click(toggle);
    QCoreApplication::processEvents();
    EXPECT_TRUE(friends.calls.contains(QStringLiteral("updatePrivacy true")));
    // The fake took nothing, so the switch stays off.
    EXPECT_FALSE(toggle->isOn());
    friends.setShareLocation(true);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->text(), "Share location with friends");
}

// The service receives the text trimmed ("a tide clock") while the field keeps the spaces as
// typed; a failed save leaves the arrow symbol.
TEST_F(FriendsView, BuildingStatusSavesTheTypedTextAndShowsTheMarkOnlyWhenSaved)
{
    BuildingStatusCard *card = view.buildingStatusCard();
    QTest::keyClicks(card->field(), QStringLiteral(" a tide clock "));
    friends.saveSucceeds = false;
    click(card->saveButton());
    QCoreApplication::processEvents();
    EXPECT_TRUE(friends.calls.contains(QStringLiteral("updateBuildingStatus a tide clock")));
    EXPECT_EQ(card->saveButton()->symbol(), QStringLiteral("arrow.up.circle.fill"));

    friends.saveSucceeds = true;
    click(card->saveButton());
    // A successful save shows the checkmark with the description "Saved", and 1.5 scheduler
    // seconds later the arrow returns.
    ASSERT_TRUE(
        test::spinUntil([card] { return card->saveButton()->symbol() == QStringLiteral("checkmark.circle.fill"); }));
    EXPECT_EQ(card->saveButton()->accessibleDescription(), "Saved");
    scheduler.advance(1.5);
    EXPECT_EQ(card->saveButton()->symbol(), QStringLiteral("arrow.up.circle.fill"));
    EXPECT_EQ(card->field()->text(), " a tide clock ");
}

// Clicking a row selects that friend's profile in the view model; the menu holds four actions with
// a separator at index 1.
TEST_F(FriendsView, RowsOpenTheProfileAndTheirMenuRemovesOrBlocks)
{
    FriendRow *omar = view.friendsList()->rows()[0];
    click(omar);
    ASSERT_TRUE(view.viewModel().selectedFriendForProfile());
    EXPECT_EQ(view.viewModel().selectedFriendForProfile()->id, kOmar);
    // The profile is closed first so that triggering "View Profile" later has to select Omar again
    // on its own.
    view.viewModel().closeProfile();

    const QList<QAction *> actions = omar->menuActions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "View Profile");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Remove Friend");
    EXPECT_EQ(actions[3]->text(), "Block");
    actions[2]->trigger();
    actions[3]->trigger();
    QCoreApplication::processEvents();
    const QString id = kOmar.toString(QUuid::WithoutBraces);
    EXPECT_TRUE(friends.calls.contains(QStringLiteral("removeFriend ") + id));
    EXPECT_TRUE(friends.calls.contains(QStringLiteral("blockUser ") + id));
    actions[0]->trigger();
    EXPECT_EQ(view.viewModel().selectedFriendForProfile()->id, kOmar);
}

// A pending request is added so its two buttons lead the chain; the window is activated so that
// focus can move inside it at all.
TEST_F(FriendsView, TabGoesThroughTheControlsInReadingOrder)
{
    friends.setPendingRequests({request(QStringLiteral("Priya"))});
    QCoreApplication::processEvents();
    view.activateWindow();
    RequestRow *request = view.pendingRequests()->rows()[0];
    const QList<FriendRow *> rows = view.friendsList()->rows();
    FriendCodeCard *code = view.friendCodeCard();
    const QList<QWidget *> expected{request->acceptButton(),
                                    request->declineButton(),
                                    rows[0],
                                    rows[0]->menuButton(),
                                    rows[1],
                                    rows[1]->menuButton(),
                                    code->copyButton(),
                                    code->codeField(),
                                    view.buildingStatusCard()->field(),
                                    view.buildingStatusCard()->saveButton(),
                                    view.activityCard()->refreshButton(),
                                    view.locationSharingSwitch()};
    // Focus is placed on the first stop by hand, and each Tab adds one more stop, expected.size()
    // - 1 presses in all; where focus goes after the location switch is not checked.
    request->acceptButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited{QApplication::focusWidget()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, expected);
}

} // namespace

// Return (or Enter) in the code field does nothing: only Add sends the code.
TEST_F(FriendsView, ReturnInTheCodeFieldSendsNothing)
{
    FriendCodeCard *card = view.friendCodeCard();
    SendFriendRequestResponse sent;
    sent.status = SendFriendRequestResponse::kRequestSent;
    friends.sendReply = sent;
    QTest::keyClicks(card->codeField(), QStringLiteral("theo2345"));
    ASSERT_TRUE(card->addButton()->isEnabled());
    // Return and Enter are checked in turn; after each press nothing may be sent, the typed code
    // stays in the field and no result shows.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(card->codeField(), key);
        QCoreApplication::processEvents();
        EXPECT_FALSE(friends.calls.contains(QStringLiteral("sendRequest theo2345")))
            << friends.calls.join(", ").toStdString();
        EXPECT_EQ(card->codeField()->text(), "theo2345");
        EXPECT_FALSE(card->resultLabel()->isVisibleTo(&view));
    }
}

// The page walked with Tab and with Shift+Tab: no stop without a name or without
// the focus ring (the code field's included).
TEST_F(FriendsView, TheWalkReachesOnlyNamedStopsWithTheRing)
{
    // With a request pending, the walk also passes the request buttons; Backtab is the Shift+Tab
    // direction.
    friends.setPendingRequests({request(QStringLiteral("Priya"))});
    QCoreApplication::processEvents();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        const QList<test::KeyboardStop> stops = test::walkFocusChain(&view, key);
        EXPECT_GE(stops.size(), 6);
        // faultyStops yields an empty string when every stop passes, and any text it returns is
        // printed with the direction that failed.
        EXPECT_EQ(test::faultyStops(stops), QString()) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    }
}
