// The Friends page: empty, with friends in every status and requests, long and
// unusual names, and the friend-code card through each answer to a request; the
// co-working card with two and five people, the co-work history and the activity
// card; the activity feed; and the friend profile sheet in each status.
#include "FakeAppTracker.h"
#include "FakeFocusEngine.h"
#include "ScreenRegistry.h"
#include "StillFriendService.h"

#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "social/SocialAccountInterface.h"
#include "ui/components/SystemClipboard.h"
#include "ui/components/TextField.h"
#include "ui/friends/ActivityFeedView.h"
#include "ui/friends/BuildingStatusCard.h"
#include "ui/friends/FriendCodeCard.h"
#include "ui/friends/FriendProfileView.h"
#include "ui/friends/FriendsManagementView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTimer>

namespace tamlo::screenshots {

namespace {

// Nobody signed in to a backend: the services the page reads stay as they are given.
class NoAccount final : public SocialAccountInterface
{
public:
    // No client and no user id, so the account is signed out.
    BackendClient *supabaseClient() const override { return nullptr; }
    std::optional<QString> currentUserId() const override { return std::nullopt; }
};

// One account per program, made on first use, so every screen's services can hold it by reference.
NoAccount &noAccount()
{
    static NoAccount account;
    return account;
}

// Declared ahead because JaneAccount uses it before its definition below.
QUuid personId(int n);

// Jane signed in, without a backend: she is told apart among a group's participants.
class JaneAccount final : public SocialAccountInterface
{
public:
    BackendClient *supabaseClient() const override { return nullptr; }
    // Jane's id without braces, matching personId(0) in the participants, feed and history.
    std::optional<QString> currentUserId() const override { return personId(0).toString(QUuid::WithoutBraces); }
};

JaneAccount &janeAccount()
{
    static JaneAccount account;
    return account;
}

constexpr int kPageWidth = 780;
constexpr int kPageHeight = 900;

// Every id shares one fixed UUID and differs only in its last byte, taken from n as a quint8.
// Callers keep separate ranges: people from 0, senders from 50, the group at 90, requests from
// 100, feed items from 200 and history from 300.
QUuid personId(int n)
{
    // n 0 is Jane, the person signed in.
    return QUuid(0x6f1c2a8e, 0x4b7d, 0x4e3a, 0x9c, 0x51, 0x2d, 0x8f, 0x0b, 0x7a, 0x6e, quint8(n));
}

FriendProfile friendProfile(int n, const QString &name, const QString &code,
                            std::optional<QString> building = std::nullopt)
{
    return FriendProfile{personId(n), name, code, std::move(building)};
}

// updatedAt lies secondsAgo before now, cut to whole seconds. elapsed, category and app are only
// needed for focusing rows.
FriendLiveActivity activity(int n, const QString &name, ActivityStatus status, double secondsAgo, const QDateTime &now,
                            qint64 elapsed = 0, std::optional<QString> category = std::nullopt,
                            std::optional<QString> app = std::nullopt)
{
    FriendLiveActivity a;
    a.userId = personId(n);
    a.displayName = name;
    a.status = status;
    a.currentCategory = std::move(category);
    a.currentApp = std::move(app);
    a.elapsedSeconds = elapsed;
    a.updatedAt = now.addSecs(-qint64(secondsAgo));
    return a;
}

// The request id and the sender id come from separate ranges (100+n and 50+n), so neither collides
// with a friend's id. Every request is pending, and the sender's name may be left out.
FriendRequest request(int n, std::optional<QString> sender, const QDateTime &createdAt)
{
    FriendRequest r;
    r.id = personId(100 + n);
    r.senderId = personId(50 + n);
    r.status = QStringLiteral("pending");
    r.createdAt = createdAt;
    r.senderDisplayName = std::move(sender);
    return r;
}

// The services of one screen, owned by the screen.
struct Stage
{
    StillFriendService *friends;
    RealtimeActivityService *activity;
    const Clock &clock;

    // Positional: no group service and no focus engine, with the signed-out account and the system
    // clipboard.
    FriendsPageViewModel::Services services() const
    {
        return {*friends, nullptr, activity, nullptr, &noAccount(), systemClipboard(), clock, Scheduler::main()};
    }
};

// Every Stage starts with a friend code, a building status and location sharing on. Its activity
// service runs on the signed-out account and the screen's clock.
Stage stage(ScreenContext &context)
{
    auto *friends = new StillFriendService(context.owner);
    friends->code = QStringLiteral("k7m2p9qa");
    friends->buildingStatus = QStringLiteral("a sailing app");
    friends->sharesLocation = true;
    auto *activity = new RealtimeActivityService(
        {noAccount(), context.clock, Scheduler::main(), NotificationCenter::defaultCenter()}, context.owner);
    return {friends, activity, context.clock};
}

// Five friends in every status, two requests and a failed accept.
void fillFriends(Stage &s)
{
    const QDateTime now = s.clock.now();
    s.friends->friendList = {
        friendProfile(1, QStringLiteral("Omar Haddad"), QStringLiteral("omar2345"),
                      QStringLiteral("a compiler for tide tables")),
        friendProfile(2, QStringLiteral("Lena Fischer"), QStringLiteral("lena2345")),
        friendProfile(3, QStringLiteral("Theo Martin"), QStringLiteral("theo2345"), QStringLiteral("a bike trailer")),
        friendProfile(4, QStringLiteral("Ana Souza"), QStringLiteral("ana23456")),
        friendProfile(5, QStringLiteral("Kenji"), QStringLiteral("kenji234")),
    };
    s.activity->setFriendActivities({
        {personId(1), activity(1, QStringLiteral("Omar Haddad"), ActivityStatus::focusing, 30, now, 4320,
                               QStringLiteral("Coding"), QStringLiteral("VS Code"))},
        {personId(2), activity(2, QStringLiteral("Lena Fischer"), ActivityStatus::idle, 60, now)},
        // Focusing, but last heard of 181 seconds ago: a gray dot and not in the
        // Co-working card, yet its status line and "Co-work" stay.
        {personId(3), activity(3, QStringLiteral("Theo Martin"), ActivityStatus::focusing, 181, now, 900,
                               QStringLiteral("Writing"))},
        {personId(4), activity(4, QStringLiteral("Ana Souza"), ActivityStatus::offline, 20, now)},
    });
    // Priya's request is 5 minutes old. The second one has no sender name and is 2 hours old.
    s.friends->requests = {request(1, QStringLiteral("Priya Raman"), now.addSecs(-5 * 60)),
                           request(2, std::nullopt, now.addSecs(-2 * 3600))};
    // A leftover error, so the page also shows its failure message.
    s.friends->error = QStringLiteral("Failed to accept friend request");
}

QWidget *page(Stage &s)
{
    return new FriendsManagementView(s.services());
}

// The friend-code card alone, after a code was typed and, with a reply, sent.
struct AddFriendState
{
    const char *name;
    std::optional<SendFriendRequestResponse> reply;
    std::optional<QString> error;
    bool sends = true;
    bool loading = false;
};

SendFriendRequestResponse replyWith(std::optional<QString> status, std::optional<QString> error,
                                    std::optional<QString> displayName = std::nullopt)
{
    SendFriendRequestResponse reply;
    reply.status = std::move(status);
    reply.error = std::move(error);
    reply.displayName = std::move(displayName);
    return reply;
}

// --- Co-working, the feed and the profile sheet

const QStringList kPeople{QStringLiteral("Jane Doe"), QStringLiteral("Omar Haddad"), QStringLiteral("Lena Fischer"),
                          QStringLiteral("Theo Martin"), QStringLiteral("Ana Souza")};

// The id is personId(200+n). The actor's name is kPeople.value(actor), which is empty for an index
// outside the list. minutesAgo may be fractional: 0.5 gives 30 seconds.
ActivityFeedItem feedItem(int n, int actor, const QString &type, FeedPayload payload, double minutesAgo,
                          const QDateTime &now, QMap<ReactionType, int> counts = {}, QSet<ReactionType> mine = {})
{
    ActivityFeedItem item;
    item.id = personId(200 + n);
    item.actorUserId = personId(actor);
    item.actorDisplayName = kPeople.value(actor);
    item.eventType = type;
    item.payload = std::move(payload);
    item.createdAt = now.addSecs(qint64(-minutesAgo * 60));
    item.reactionCounts = std::move(counts);
    item.myReactions = std::move(mine);
    return item;
}

// Omar's and Lena's recent events, with reactions of every kind.
QList<ActivityFeedItem> mixedFeed(const QDateTime &now)
{
    const QString completed = QStringLiteral("session_completed");
    return {
        feedItem(1, 1, completed,
                 {{"active_duration", 1500}, {"primary_category", "Coding"}, {"primary_app", "Terminal"}}, 0.5, now,
                 {{ReactionType::fire, 3}, {ReactionType::rocket, 1}}, {ReactionType::fire}),
        feedItem(2, 2, QStringLiteral("deep_focus_achieved"), {{"focus_level", "deep3"}}, 42, now,
                 {{ReactionType::clap, 12}}),
        feedItem(3, 1, QStringLiteral("streak_milestone"), {{"streak_days", 7}}, 3 * 60, now, {},
                 {ReactionType::strength}),
        feedItem(
            4, 1, completed, {{"duration_formatted", "1h 45m"}, {"primary_category", "Writing"}}, 26 * 60, now,
            {{ReactionType::fire, 1}, {ReactionType::clap, 2}, {ReactionType::strength, 3}, {ReactionType::rocket, 4}}),
    };
}

QWidget *feedView(ScreenContext &context, const QList<ActivityFeedItem> &items)
{
    // The third argument is left default-constructed.
    auto *feed = new ActivityFeedView(context.clock, Scheduler::main(), {});
    feed->setFeedItems(items);
    return feed;
}

// The page of a person in a group with the first `people` of kPeople, with history and feed.
QWidget *coworkingPage(ScreenContext &context, int people)
{
    Stage s = stage(context);
    fillFriends(s);
    // fillFriends also sets requests and an error. They are removed so this page shows only
    // co-working.
    s.friends->requests.clear();
    s.friends->error.reset();
    const QDateTime now = s.clock.now();
    auto *groups = new GroupSessionService(
        {janeAccount(), context.clock, Scheduler::main(), NotificationCenter::defaultCenter()}, context.owner);
    GroupSession group{personId(90), GroupSession::kActive, personId(1), now.addSecs(-(3600 + 2 * 60 + 5)), {}};
    QList<GroupParticipant> participants;
    for (int n = 0; n < people; ++n) {
        participants.append(
            GroupParticipant{personId(90), personId(n), now.addSecs(-(3600 - n * 600)), std::nullopt, kPeople[n]});
    }
    groups->setGroup(group, participants);
    QList<GroupSessionHistoryItem> history;
    // Seven past sessions. Item n started n·20 + 2 hours ago, lasted 60 + 11·n minutes and had
    // (n+1) % 5 + 1 people: 2 for n 0, 5 for n 3 and only Jane for n 4.
    for (int n = 0; n < 7; ++n) {
        GroupSessionHistoryItem item;
        item.id = personId(300 + n);
        item.createdAt = now.addSecs(-qint64(n) * 20 * 3600 - 2 * 3600);
        item.endedAt = item.createdAt.addSecs(3600 + n * 11 * 60);
        for (int p = 0; p <= (n + 1) % 5; ++p)
            item.participants.append({personId(p), kPeople[p], item.createdAt, item.endedAt, std::nullopt});
        history.append(item);
    }
    groups->setGroupHistory(history);
    // Omar is in deep 2 at Home, heard 20 seconds ago. Lena is idle at City Library. Theo is in
    // deep 1 but last heard 200 seconds ago.
    FriendLiveActivity lena = activity(2, kPeople[2], ActivityStatus::idle, 30, now);
    lena.location = QStringLiteral("City Library");
    FriendLiveActivity theo =
        activity(3, kPeople[3], ActivityStatus::focusing, 200, now, 2400, QStringLiteral("Writing"));
    theo.focusLevel = FocusLevel::deep1;
    FriendLiveActivity omar = activity(1, kPeople[1], ActivityStatus::focusing, 20, now, 4320, QStringLiteral("Coding"),
                                       QStringLiteral("Terminal"));
    omar.focusLevel = FocusLevel::deep2;
    omar.location = QStringLiteral("Home");
    s.activity->setFriendActivities({{personId(1), omar}, {personId(2), lena}, {personId(3), theo}});
    s.activity->setRecentFeedItems(mixedFeed(now));

    auto *engine = new test::FakeFocusEngine(context.owner);
    engine->clock.set(now);
    engine->setSessionActive(true);
    // The clock (elapsed seconds) ahead of the weighted active seconds, as after
    // some time in half-weight categories.
    engine->setElapsedSeconds(2712);
    engine->setActiveSeconds(2656);
    engine->setFocusLevel(FocusLevel::deep1);
    // The breakdown adds up to 2712 seconds, the same as the elapsed seconds above.
    engine->setCurrentSessionActivityBreakdown({{AppCategory::coding, 1500},
                                                {AppCategory::writing, 700},
                                                {AppCategory::research, 400},
                                                {AppCategory::communication, 112}});
    engine->setSessionLocation(QStringLiteral("Studio"), std::nullopt);
    // Only the name and category are set, for the engine's current app.
    auto *tracker = new test::FakeAppTracker(context.owner);
    TrackedApp app;
    app.name = QStringLiteral("Zed");
    app.category = AppCategory::coding;
    tracker->setCurrentApp(app);

    // Unlike Stage::services(), every service is present: group, engine, Jane's account and the
    // tracker.
    FriendsPageViewModel::Services services{*s.friends,        groups,  s.activity,        engine, &janeAccount(),
                                            systemClipboard(), s.clock, Scheduler::main(), tracker};
    auto *view = new FriendsManagementView(services);
    // The copies and the feed are taken once loading has finished; stand-ins end at once.
    view->viewModel().appear();
    // Pumps events until the view model reports it has loaded, at most 100 turns. After that the
    // view is returned either way.
    for (int turn = 0; turn < 100 && !view->viewModel().hasLoaded(); ++turn)
        QCoreApplication::processEvents();
    return view;
}

FriendProfile omarProfile()
{
    return friendProfile(1, kPeople[1], QStringLiteral("omar2345"), QStringLiteral("a compiler for tide tables"));
}

// The sheet for Omar with a live status (none: offline), showing his events of the mixed feed.
FriendProfileView *profileSheet(ScreenContext &context, std::optional<FriendLiveActivity> live)
{
    // Both callbacks are empty. Qt::Widget keeps the sheet an ordinary widget, so it renders
    // inside the screen instead of as its own window.
    auto *sheet = new FriendProfileView(omarProfile(), {}, context.clock, Scheduler::main());
    sheet->setWindowFlags(Qt::Widget);
    sheet->model().setLiveActivity(std::move(live));
    sheet->model().setFeedItems(mixedFeed(context.clock.now()));
    return sheet;
}

// Always 10 seconds old and always in Terminal. Only focusing gets 1500 seconds and the Coding
// category; every other status gets 0 and no category.
FriendLiveActivity omarLive(const QDateTime &now, ActivityStatus status, FocusLevel level)
{
    FriendLiveActivity a =
        activity(1, kPeople[1], status, 10, now, status == ActivityStatus::focusing ? 1500 : 0,
                 status == ActivityStatus::focusing ? std::optional(QStringLiteral("Coding")) : std::nullopt,
                 QStringLiteral("Terminal"));
    a.focusLevel = level;
    return a;
}

} // namespace

void addFriendsScreens(ScreenList &screens)
{
    // One size for every full-page screen, 780 × 900.
    const QSize pageSize(kPageWidth, kPageHeight);
    screens.add(
        QStringLiteral("friends/no-friends"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            return page(s);
        },
        pageSize, 0);
    screens.add(
        QStringLiteral("friends/loading"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            // No code, building status or location sharing: the empty state shown before the
            // service has answered.
            s.friends->code.clear();
            s.friends->buildingStatus.reset();
            s.friends->sharesLocation = false;
            return page(s);
        },
        pageSize, 0);
    screens.add(
        QStringLiteral("friends/five-friends"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            fillFriends(s);
            return page(s);
        },
        pageSize, 0);
    screens.add(
        QStringLiteral("friends/long-names"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            const QDateTime now = s.clock.now();
            // 16 copies of "Maximiliane " plus "Ende" make a 196-character name.
            const QString longName = QStringLiteral("Maximiliane ").repeated(16) + QStringLiteral("Ende");
            s.friends->friendList = {
                friendProfile(1, longName, QStringLiteral("long2345"), QStringLiteral("x").repeated(200)),
                friendProfile(2, QStringLiteral("🚀 Zoë 🌊"), QStringLiteral("zoe23456"),
                              QStringLiteral("ein Boot 🛶 aus Holz")),
                friendProfile(3, QStringLiteral("ليلى حداد"), QStringLiteral("layla234"), QStringLiteral("تطبيق")),
                friendProfile(4, QString(), QStringLiteral("anon2345")),
            };
            s.activity->setFriendActivities({
                {personId(1), activity(1, longName, ActivityStatus::focusing, 10, now, 72000,
                                       QStringLiteral("Content Creation"), QStringLiteral("A").repeated(120))},
                {personId(3), activity(3, QStringLiteral("ليلى حداد"), ActivityStatus::focusing, 10, now, 59,
                                       QStringLiteral("Research"))},
            });
            // The first request is dated an hour after now. The second has a one-character sender
            // name.
            s.friends->requests = {request(1, longName, now.addSecs(3600)), request(2, QStringLiteral("🦊"), now)};
            s.friends->error = QStringLiteral("Something went wrong: ") + QStringLiteral("very ").repeated(30);
            return page(s);
        },
        pageSize, 0);
    screens.add(
        QStringLiteral("friends/building-saved"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            // Only a model and the card: saving runs through the friend service before the card is
            // built, so the card starts in its saved state.
            auto *model = new FriendsPageViewModel(s.services(), context.owner);
            model->setBuildingStatusInput(QStringLiteral("a sailing app"));
            model->saveBuildingStatus();
            return new BuildingStatusCard(*model);
        },
        QSize(FriendsManagementView::kSideColumnWidth, 0));

    // The fields are name, reply, error, sends and loading, in that order. ready and sending only
    // type the code, and sending also marks the service busy. own-code and failed fail with an
    // error and no reply.
    const QList<AddFriendState> states{
        {"ready", std::nullopt, std::nullopt, false},
        {"sending", std::nullopt, std::nullopt, false, true},
        {"request-sent", replyWith(SendFriendRequestResponse::kRequestSent, std::nullopt), std::nullopt},
        {"auto-accepted",
         replyWith(SendFriendRequestResponse::kAutoAccepted, std::nullopt, QStringLiteral("Omar Haddad")),
         std::nullopt},
        {"auto-accepted-no-name", replyWith(SendFriendRequestResponse::kAutoAccepted, std::nullopt), std::nullopt},
        {"user-not-found", replyWith(std::nullopt, SendFriendRequestResponse::kUserNotFound),
         QStringLiteral("No user found with that code")},
        {"already-friends", replyWith(std::nullopt, SendFriendRequestResponse::kAlreadyFriends),
         QStringLiteral("You're already friends")},
        {"request-already-sent", replyWith(std::nullopt, SendFriendRequestResponse::kRequestAlreadySent),
         QStringLiteral("Request already sent")},
        {"own-code", std::nullopt, QStringLiteral("You can't send a friend request to yourself")},
        {"failed", std::nullopt, QStringLiteral("Failed to send request")},
    };
    for (const AddFriendState &state : states) {
        screens.add(
            QStringLiteral("friends/add-%1").arg(QLatin1String(state.name)),
            [state](ScreenContext &context) {
                Stage s = stage(context);
                s.friends->loading = state.loading;
                s.friends->sendReply = state.reply;
                s.friends->sendError = state.error;
                auto *model = new FriendsPageViewModel(s.services(), context.owner);
                // The same upper-case code is typed on every screen. addFriend sends it to the
                // stub service, which answers with the row's reply or error.
                model->setFriendCodeInput(QStringLiteral("OMAR2345"));
                if (state.sends)
                    model->addFriend();
                return new FriendCodeCard(*model);
            },
            QSize(FriendsManagementView::kSideColumnWidth, 0));
    }
    // The code field with the focus: the kit's ring around it.
    screens.add(
        QStringLiteral("friends/add-field-focused"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            auto *model = new FriendsPageViewModel(s.services(), context.owner);
            model->setFriendCodeInput(QStringLiteral("theo23"));
            auto *card = new FriendCodeCard(*model);
            // Runs once the event loop is reached, after the card is shown. The window is
            // activated first, and the field gets the focus by Tab.
            QTimer::singleShot(0, card, [card] {
                card->activateWindow();
                card->codeField()->setFocus(Qt::TabFocusReason);
            });
            return card;
        },
        QSize(FriendsManagementView::kSideColumnWidth, 0));
    screens.add(
        QStringLiteral("friends/coworking-two"), [](ScreenContext &context) { return coworkingPage(context, 2); },
        QSize(kPageWidth, 1280), 0);
    screens.add(
        QStringLiteral("friends/coworking-five"), [](ScreenContext &context) { return coworkingPage(context, 5); },
        QSize(kPageWidth, 1420), 0);
    // Both feed screens are 48 pixels narrower than the profile sheet.
    screens.add(
        QStringLiteral("friends/feed-empty"), [](ScreenContext &context) { return feedView(context, {}); },
        QSize(FriendProfileView::kWidth - 48, 0));
    screens.add(
        QStringLiteral("friends/feed-reactions"),
        [](ScreenContext &context) { return feedView(context, mixedFeed(context.clock.now())); },
        QSize(FriendProfileView::kWidth - 48, 0));
    screens.add(
        QStringLiteral("friends/profile-deep2"),
        [](ScreenContext &context) {
            return profileSheet(context, omarLive(context.clock.now(), ActivityStatus::focusing, FocusLevel::deep2));
        },
        QSize(FriendProfileView::kWidth, 720), 0);
    screens.add(
        QStringLiteral("friends/profile-idle"),
        [](ScreenContext &context) {
            return profileSheet(context, omarLive(context.clock.now(), ActivityStatus::idle, FocusLevel::idle));
        },
        QSize(FriendProfileView::kWidth, 720), 0);
    screens.add(
        QStringLiteral("friends/profile-offline-remove"),
        [](ScreenContext &context) {
            // The sheet beside the confirmation it opens.
            auto *both = new QWidget;
            auto *row = new QHBoxLayout(both);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(24);
            FriendProfileView *sheet =
                profileSheet(context, omarLive(context.clock.now(), ActivityStatus::offline, FocusLevel::idle));
            sheet->setParent(both);
            sheet->setWindowFlags(Qt::Widget);
            sheet->setFixedHeight(560);
            row->addWidget(sheet, 0, Qt::AlignTop);
            // askToRemove sets up the sheet's confirmation box. The box is then turned into an
            // ordinary child widget in the row.
            sheet->model().askToRemove();
            QMessageBox *confirmation = sheet->confirmation();
            confirmation->setParent(both);
            confirmation->setWindowFlags(Qt::Widget);
            row->addWidget(confirmation, 0, Qt::AlignTop);
            return both;
        },
        QSize(), 24);
    screens.add(
        QStringLiteral("friends/profile-remove-failed"),
        [](ScreenContext &context) {
            // The second service callback always answers with the failure text, so confirming the
            // removal lands on the error state.
            auto *sheet = new FriendProfileView(omarProfile(),
                                                {{},
                                                 [](const FriendProfileViewModel::Outcome &outcome) {
                                                     outcome(QStringLiteral("Failed to remove friend"));
                                                 },
                                                 {}},
                                                context.clock, Scheduler::main());
            sheet->setWindowFlags(Qt::Widget);
            sheet->model().askToRemove();
            sheet->model().confirm();
            return sheet;
        },
        QSize(FriendProfileView::kWidth, 520), 0);
    screens.add(
        QStringLiteral("friends/code-copied"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            auto *model = new FriendsPageViewModel(s.services(), context.owner);
            // Copies through the system clipboard from Stage::services(), so the card shows its
            // copied state.
            model->copyFriendCode();
            return new FriendCodeCard(*model);
        },
        QSize(FriendsManagementView::kSideColumnWidth, 0));
}

} // namespace tamlo::screenshots
