// The rules of the Friends page, case by case.
#include "ui/friends/FriendsPageRules.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tamlo::friends {
namespace {

// A fixed instant in UTC keeps every age in these cases the same on every machine.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());

FriendLiveActivity liveActivity(ActivityStatus status, double secondsAgo, std::optional<QString> category = {},
                                std::optional<QString> app = {}, qint64 elapsed = 0)
{
    FriendLiveActivity a;
    a.userId = QUuid::createUuidV5(QUuid(), QString::number(elapsed) + QString::number(int(status)));
    a.displayName = QStringLiteral("Omar");
    a.status = status;
    a.currentCategory = std::move(category);
    a.currentApp = std::move(app);
    a.elapsedSeconds = elapsed;
    a.updatedAt = kNow.addMSecs(qint64(-secondsAgo * 1000));
    return a;
}

// The three-minute limit is inclusive: 180 s still counts as fresh, 180.5 s does not, and a time
// 30 s in the future counts as fresh.
TEST(FriendsPageRules, ALiveStatusIsCurrentForThreeMinutes)
{
    const struct
    {
        double secondsAgo;
        bool fresh;
    } cases[]{{0, true}, {179.9, true}, {180, true}, {180.5, false}, {181, false}, {-30, true}};
    for (const auto &c : cases) {
        EXPECT_EQ(isLiveStatusFresh(liveActivity(ActivityStatus::focusing, c.secondsAgo), kNow), c.fresh)
            << c.secondsAgo;
    }
}

// The dot is gray with no activity, when offline or when stale, yellow when idle and green when
// focusing; the line falls back to the friend code when there is no activity or the friend is
// offline, and to "Online" when idle or focusing without a category.
TEST(FriendsPageRules, StatusDotAndStatusLine)
{
    const FriendProfile omar{QUuid(), QStringLiteral("Omar"), QStringLiteral("omar2345"), std::nullopt};
    const struct
    {
        const char *name;
        std::optional<FriendLiveActivity> activity;
        LiveStatusDot dot;
        StatusLine line;
    } cases[]{
        {"no status", std::nullopt, LiveStatusDot::gray, {StatusLine::Kind::friendCode, "omar2345", "omar2345"}},
        {"offline",
         liveActivity(ActivityStatus::offline, 10),
         LiveStatusDot::gray,
         {StatusLine::Kind::friendCode, "omar2345", "omar2345"}},
        {"idle",
         liveActivity(ActivityStatus::idle, 10),
         LiveStatusDot::yellow,
         {StatusLine::Kind::online, "Online", "Online"}},
        {"idle, stale",
         liveActivity(ActivityStatus::idle, 181),
         LiveStatusDot::gray,
         {StatusLine::Kind::online, "Online", "Online"}},
        {"focusing without a category",
         liveActivity(ActivityStatus::focusing, 10),
         LiveStatusDot::green,
         {StatusLine::Kind::online, "Online", "Online"}},
        // Drawn with a dot and "1h 5m", said in words.
        {"focusing in an app",
         liveActivity(ActivityStatus::focusing, 180, "Coding", "Xcode", 3900),
         LiveStatusDot::green,
         {StatusLine::Kind::activity, "Coding in Xcode \u00b7 1h 5m", "Coding in Xcode, 1 hour 5 minutes"}},
        // The line does not look at the age; the dot does.
        {"focusing, stale",
         liveActivity(ActivityStatus::focusing, 181, "Writing", std::nullopt, 59),
         LiveStatusDot::gray,
         {StatusLine::Kind::activity, "Writing \u00b7 0m", "Writing, 0 minutes"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(liveStatusDot(c.activity, kNow), c.dot) << c.name;
        EXPECT_EQ(friendStatusLine(omar, c.activity), c.line) << c.name;
    }
    EXPECT_EQ(liveStatusWords(LiveStatusDot::green), "Focusing");
    EXPECT_EQ(liveStatusWords(LiveStatusDot::yellow), "Idle");
    EXPECT_EQ(liveStatusWords(LiveStatusDot::gray), "Offline");
}

// Only focusing statuses 180 s old or newer are kept, sorted by elapsed seconds with the longest
// first: 1200 before 300, while the stale 5000 s entry and the idle one are dropped.
TEST(FriendsPageRules, FocusingFriendsAreCurrentAndLongestFirst)
{
    const FriendLiveActivity shortSession = liveActivity(ActivityStatus::focusing, 180, "Coding", {}, 300);
    const FriendLiveActivity longSession = liveActivity(ActivityStatus::focusing, 5, "Coding", {}, 1200);
    const FriendLiveActivity stale = liveActivity(ActivityStatus::focusing, 181, "Coding", {}, 5000);
    const FriendLiveActivity idle = liveActivity(ActivityStatus::idle, 5, {}, {}, 7000);
    const QHash<QUuid, FriendLiveActivity> activities{{shortSession.userId, shortSession},
                                                      {longSession.userId, longSession},
                                                      {stale.userId, stale},
                                                      {idle.userId, idle}};
    EXPECT_EQ(focusingFriends(activities, kNow), (QList<FriendLiveActivity>{longSession, shortSession}));
    EXPECT_TRUE(focusingFriends({}, kNow).isEmpty());
}

// Ages round down: 59.9 s is still "just now", 3599 s is "59m ago" and 86399 s is "23h ago"; a
// time in the future reads as "just now".
TEST(FriendsPageRules, RequestAges)
{
    const struct
    {
        double secondsAgo;
        const char *text;
    } cases[]{{0, "just now"},  {59, "just now"},   {59.9, "just now"}, {60, "1m ago"},          {3599, "59m ago"},
              {3600, "1h ago"}, {86399, "23h ago"}, {86400, "1d ago"},  {10 * 86400, "10d ago"}, {-3600, "just now"}};
    for (const auto &c : cases)
        EXPECT_EQ(relativeTime(kNow.addMSecs(qint64(-c.secondsAgo * 1000)), kNow), c.text) << c.secondsAgo;
}

// Add is enabled when the typed text is exactly eight characters and nothing is loading; the code
// sent is the trimmed, lower-cased text, and only when that is eight characters long.
TEST(FriendsPageRules, AddingAFriendTakesEightCharactersAndSendsThemInLowerCase)
{
    const struct
    {
        const char *typed;
        bool loading;
        bool enabled;
        std::optional<QString> sent;
    } cases[]{
        {"ABCDEFGH", false, true, QStringLiteral("abcdefgh")},
        {"abcdefgh", true, false, QStringLiteral("abcdefgh")},
        // Eight as typed, seven once trimmed: Add is enabled, nothing goes out.
        {" abcdefg", false, true, std::nullopt},
        {"abcdefg\n", false, true, std::nullopt},
        {"abcdefg", false, false, std::nullopt},
        {"abcdefghi", false, false, std::nullopt},
        // Ten as typed: Add stays disabled, though the trimmed code would do.
        {" abcdefgh ", false, false, QStringLiteral("abcdefgh")},
        {"", false, false, std::nullopt},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(canAddFriend(typed, c.loading), c.enabled) << c.typed;
        EXPECT_EQ(friendCodeToSend(typed), c.sent) << c.typed;
    }
    // Before a code is known, the card shows eight dashes.
    EXPECT_EQ(displayedFriendCode(QString()), "--------");
    EXPECT_EQ(displayedFriendCode(QStringLiteral("jane2345")), "jane2345");
}

// The outcome's message comes from the status, "Request sent!" or a now-friends line with the
// given name or "them"; its flag holds only when a status came back and no error did, so an
// unknown status still sets it.
TEST(FriendsPageRules, WhatAFriendRequestsReplyShows)
{
    const auto reply = [](std::optional<QString> status, std::optional<QString> error,
                          std::optional<QString> name = std::nullopt) {
        SendFriendRequestResponse r;
        r.status = std::move(status);
        r.error = std::move(error);
        r.displayName = std::move(name);
        return std::optional(r);
    };
    const struct
    {
        const char *name;
        std::optional<SendFriendRequestResponse> reply;
        AddFriendOutcome outcome;
    } cases[]{
        {"nothing sent", std::nullopt, {std::nullopt, false}},
        {"request sent", reply("request_sent", std::nullopt), {QStringLiteral("Request sent!"), true}},
        {"now friends",
         reply("auto_accepted", std::nullopt, "Lena"),
         {QStringLiteral("You're now friends with Lena!"), true}},
        {"now friends, no name",
         reply("auto_accepted", std::nullopt),
         {QStringLiteral("You're now friends with them!"), true}},
        {"refused", reply(std::nullopt, "already_friends"), {std::nullopt, false}},
        {"status and error", reply("request_sent", "request_already_sent"), {QStringLiteral("Request sent!"), false}},
        {"unknown status", reply("pending_review", std::nullopt), {std::nullopt, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(addFriendOutcome(c.reply), c.outcome) << c.name;
}

// A reaction that is the person's own is taken back: removed from myReactions, its count lowered
// and its key dropped at zero, with no negative count when none was there; otherwise it is added
// and counted.
TEST(FriendsPageRules, ToggleReactionTable)
{
    using Counts = QMap<ReactionType, int>;
    using Mine = QSet<ReactionType>;
    const struct
    {
        const char *name;
        Counts counts;
        Mine mine;
        Counts countsAfter;
        Mine mineAfter;
    } cases[]{
        {"give the first", {}, {}, {{ReactionType::fire, 1}}, {ReactionType::fire}},
        {"take back the only one", {{ReactionType::fire, 1}}, {ReactionType::fire}, {}, {}},
        {"take back one of three", {{ReactionType::fire, 3}}, {ReactionType::fire}, {{ReactionType::fire, 2}}, {}},
        {"give one more", {{ReactionType::fire, 2}}, {}, {{ReactionType::fire, 3}}, {ReactionType::fire}},
        {"take back one without a count", {}, {ReactionType::fire}, {}, {}},
        {"other kinds stay",
         {{ReactionType::clap, 4}},
         {ReactionType::clap},
         {{ReactionType::clap, 4}, {ReactionType::fire, 1}},
         {ReactionType::clap, ReactionType::fire}},
    };
    for (const auto &c : cases) {
        ActivityFeedItem item;
        item.reactionCounts = c.counts;
        item.myReactions = c.mine;
        toggleReaction(item, ReactionType::fire);
        EXPECT_EQ(item.reactionCounts, c.countsAfter) << c.name;
        EXPECT_EQ(item.myReactions, c.mineAfter) << c.name;
    }

    // Twice is no change (a failed toggle is taken back this way).
    ActivityFeedItem item;
    item.reactionCounts = {{ReactionType::rocket, 1}, {ReactionType::fire, 2}};
    item.myReactions = {ReactionType::rocket};
    const ActivityFeedItem before = item;
    for (ReactionType type : allReactionTypes()) {
        toggleReaction(item, type);
        toggleReaction(item, type);
        EXPECT_EQ(item, before) << rawValue(type).toStdString();
    }
}

// Initials come from whole user-perceived characters, so a flag or an emoji counts as one and is
// never split; letters are upper-cased where they have cases.
TEST(FriendsPageRules, Initials)
{
    const struct
    {
        const char *name;
        const char *initials;
    } cases[]{{"blue sky day", "BS"}, {"anna", "AN"}, {" sky", " S"},     {"x ", "X "},
              {"Omar  Haddad", "OH"}, {"", ""},       {"?", "?"},         {"zoë", "ZO"},
              {"🚀 Zoë", "🚀Z"},        {"🇩🇪x", "🇩🇪X"}, {"ليلى حداد", "لح"}};
    for (const auto &c : cases)
        EXPECT_EQ(initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
    // The flag is one character, the rocket one more, then a and b: four in all.
    EXPECT_EQ(characterCount(QStringLiteral("🇩🇪🚀ab")), 4);
}

// A participant joined 600 s before kNow, and one marked as having left did so 60 s before kNow.
GroupParticipant participant(const QUuid &id, bool left = false)
{
    GroupParticipant p;
    p.userId = id;
    p.joinedAt = kNow.addSecs(-600);
    if (left)
        p.leftAt = kNow.addSecs(-60);
    return p;
}

// The card shows only for an active group in which someone other than the person is present (no
// leftAt); an ended group or no group hides it.
TEST(FriendsPageRules, CoworkingCardAndItsFigures)
{
    const QUuid me = QUuid::createUuidV5(QUuid(), QStringLiteral("me"));
    const QUuid omar = QUuid::createUuidV5(QUuid(), QStringLiteral("omar"));
    const QUuid lena = QUuid::createUuidV5(QUuid(), QStringLiteral("lena"));
    const QUuid theo = QUuid::createUuidV5(QUuid(), QStringLiteral("theo"));
    GroupSession group;
    group.status = GroupSession::kActive;

    const QList<GroupParticipant> onlyMe{participant(me), participant(omar, true)};
    EXPECT_FALSE(showsCoworkingCard(group, onlyMe, me));
    const QList<GroupParticipant> withOmar{participant(me), participant(omar)};
    EXPECT_TRUE(showsCoworkingCard(group, withOmar, me));
    EXPECT_FALSE(showsCoworkingCard(std::nullopt, withOmar, me));
    GroupSession ended = group;
    ended.status = QStringLiteral("ended");
    EXPECT_FALSE(showsCoworkingCard(ended, withOmar, me));
    // Without knowing the person, everyone present is someone else.
    EXPECT_TRUE(showsCoworkingCard(group, onlyMe, std::nullopt));
    EXPECT_EQ(ownJoinTime(withOmar, me), kNow.addSecs(-600));
    EXPECT_EQ(ownJoinTime(withOmar, std::nullopt), std::nullopt);
    EXPECT_EQ(ownJoinTime({participant(omar)}, me), std::nullopt);
    // currentUserUuid yields nothing for text that does not parse as a UUID.
    EXPECT_EQ(currentUserUuid(QStringLiteral("not a uuid")), std::nullopt);
    EXPECT_EQ(currentUserUuid(me.toString(QUuid::WithoutBraces)), me);

    // Omar focuses with a current status, Lena's focusing status is 181 s old, Theo has none.
    FriendLiveActivity omarFocusing = liveActivity(ActivityStatus::focusing, 180, "Coding", {}, 600);
    FriendLiveActivity lenaStale = liveActivity(ActivityStatus::focusing, 181, "Coding", {}, 300);
    omarFocusing.userId = omar;
    lenaStale.userId = lena;
    const QHash<QUuid, FriendLiveActivity> activities{{omar, omarFocusing}, {lena, lenaStale}};
    const QList<GroupParticipant> others{participant(omar), participant(lena), participant(theo)};
    // Combined seconds add the elapsed time of every other participant with an activity, Lena's
    // stale 300 s included, plus the person's own 120.9 s truncated to 120: 600 + 300 + 120; the
    // second figure counts fresh focusing friends plus one for the person's running session, so 1
    // + 1.
    EXPECT_EQ(groupFigures(others, activities, true, 120.9, kNow), (GroupFigures{600 + 300 + 120, 2, 2}));
    EXPECT_EQ(groupFigures(others, activities, false, 0, kNow), (GroupFigures{900, 1, 3}));
    // With no participants, a negative own time adds nothing to the combined seconds, which stay
    // at 0.
    EXPECT_EQ(groupFigures({}, {}, true, -5, kNow), (GroupFigures{0, 1, 0}));
}

} // namespace
} // namespace tamlo::friends
