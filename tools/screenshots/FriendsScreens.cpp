// The Friends page: empty, with friends in every status and requests, long and
// unusual names, and the friend-code card through each answer to a request.
#include "ScreenRegistry.h"
#include "StillFriendService.h"

#include "platform/Scheduler.h"
#include "social/RealtimeActivityService.h"
#include "social/SocialAccountInterface.h"
#include "ui/components/SystemClipboard.h"
#include "ui/friends/BuildingStatusCard.h"
#include "ui/friends/FriendCodeCard.h"
#include "ui/friends/FriendsManagementView.h"

namespace tamlo::screenshots {

namespace {

// Nobody signed in to a backend: the services the page reads stay as they are given.
class NoAccount final : public SocialAccountInterface
{
public:
    BackendClient *supabaseClient() const override { return nullptr; }
    std::optional<QString> currentUserId() const override { return std::nullopt; }
};

NoAccount &noAccount()
{
    static NoAccount account;
    return account;
}

constexpr int kPageWidth = 780;
constexpr int kPageHeight = 900;

QUuid personId(int n)
{
    return QUuid(0x6f1c2a8e, 0x4b7d, 0x4e3a, 0x9c, 0x51, 0x2d, 0x8f, 0x0b, 0x7a, 0x6e, quint8(n));
}

FriendProfile friendProfile(int n, const QString &name, const QString &code,
                            std::optional<QString> building = std::nullopt)
{
    return FriendProfile{personId(n), name, code, std::move(building)};
}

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

    FriendsPageViewModel::Services services() const
    {
        return {*friends, nullptr, activity, nullptr, &noAccount(), systemClipboard(), clock, Scheduler::main()};
    }
};

Stage stage(ScreenContext &context)
{
    auto *friends = new StillFriendService(context.owner);
    friends->code = QStringLiteral("k7m2p9qa");
    friends->buildingStatus = QStringLiteral("a sailing app");
    friends->sharesLocation = true;
    auto *activity = new RealtimeActivityService({noAccount(), context.clock, Scheduler::main()}, context.owner);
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
                               QStringLiteral("Coding"), QStringLiteral("Xcode"))},
        {personId(2), activity(2, QStringLiteral("Lena Fischer"), ActivityStatus::idle, 60, now)},
        // Focusing, but last heard of 181 seconds ago: gray, and not in the Co-working card.
        {personId(3), activity(3, QStringLiteral("Theo Martin"), ActivityStatus::focusing, 181, now, 900,
                               QStringLiteral("Writing"))},
        {personId(4), activity(4, QStringLiteral("Ana Souza"), ActivityStatus::offline, 20, now)},
    });
    s.friends->requests = {request(1, QStringLiteral("Priya Raman"), now.addSecs(-5 * 60)),
                           request(2, std::nullopt, now.addSecs(-2 * 3600))};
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

} // namespace

void addFriendsScreens(ScreenList &screens)
{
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
            s.friends->requests = {request(1, longName, now.addSecs(3600)), request(2, QStringLiteral("🦊"), now)};
            s.friends->error = QStringLiteral("Something went wrong: ") + QStringLiteral("very ").repeated(30);
            return page(s);
        },
        pageSize, 0);
    screens.add(
        QStringLiteral("friends/building-saved"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            auto *model = new FriendsPageViewModel(s.services(), context.owner);
            model->setBuildingStatusInput(QStringLiteral("a sailing app"));
            model->saveBuildingStatus();
            return new BuildingStatusCard(*model);
        },
        QSize(FriendsManagementView::kSideColumnWidth, 0));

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
                model->setFriendCodeInput(QStringLiteral("OMAR2345"));
                if (state.sends)
                    model->addFriend();
                return new FriendCodeCard(*model);
            },
            QSize(FriendsManagementView::kSideColumnWidth, 0));
    }
    screens.add(
        QStringLiteral("friends/code-copied"),
        [](ScreenContext &context) {
            Stage s = stage(context);
            auto *model = new FriendsPageViewModel(s.services(), context.owner);
            model->copyFriendCode();
            return new FriendCodeCard(*model);
        },
        QSize(FriendsManagementView::kSideColumnWidth, 0));
}

} // namespace tamlo::screenshots
