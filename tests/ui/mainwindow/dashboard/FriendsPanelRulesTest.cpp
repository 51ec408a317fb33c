/*
 * Tests the pure rules behind the dashboard's friends panel: the order of friend rows and the
 * placeholders that pad them, short and spoken ages, which body the panel shows, the online badge,
 * each row's status line and join button, and whom the group banner names. The helpers build
 * profiles, live rows and group participants around one fixed moment, kNow, so every age is an
 * exact number of seconds before it and no result depends on the real clock.
 */
#include "ui/mainwindow/dashboard/FriendsPanelRules.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0));

FriendProfile profile(const QString &name)
{
    // Each profile gets a fresh id, so rows are matched by id and not by name.
    return {QUuid::createUuid(), name, QStringLiteral("CODE"), std::nullopt};
}

// Only the status and the update time are set; a negative secondsAgo puts updatedAt after kNow,
// and every other field keeps its default.
FriendLiveActivity live(const FriendProfile &friend_, ActivityStatus status, qint64 secondsAgo)
{
    FriendLiveActivity activity;
    activity.userId = friend_.id;
    activity.displayName = friend_.displayName;
    activity.status = status;
    activity.updatedAt = kNow.addSecs(-secondsAgo);
    return activity;
}

QStringList names(const QList<FriendsPanelEntry> &entries)
{
    QStringList list;
    for (const FriendsPanelEntry &entry : entries)
        list << entry.activity.displayName;
    return list;
}

// A nullopt name stands for a participant with no display name; a participant who left gets leftAt
// set to kNow.
GroupParticipant participant(std::optional<QString> name, bool left = false)
{
    GroupParticipant p;
    p.userId = QUuid::createUuid();
    p.displayName = std::move(name);
    if (left)
        p.leftAt = kNow;
    return p;
}

} // namespace

TEST(FriendsPanel, FriendsAreOrderedFocusingIdleOfflineAndPlaceholdersLast)
{
    const FriendProfile ana = profile("Ana"), ben = profile("Ben"), cleo = profile("Cleo"), dan = profile("Dan"),
                        eve = profile("Eve"), fay = profile("Fay");
    QHash<QUuid, FriendLiveActivity> activities;
    activities.insert(ana.id, live(ana, ActivityStatus::focusing, 300));
    activities.insert(ben.id, live(ben, ActivityStatus::idle, 20));
    activities.insert(dan.id, live(dan, ActivityStatus::focusing, 60));
    // Focusing comes first, and here Dan, updated 60 seconds ago, precedes Ana, updated 300
    // seconds ago; then idle Ben, then Cleo, who has no live row and becomes a placeholder.
    EXPECT_EQ(names(friendActivityList({ana, ben, cleo, dan}, activities)), QStringList({"Dan", "Ana", "Ben", "Cleo"}));

    // Friends without a live row keep the friend list's order, after every offline
    // friend with one, however old that row is.
    activities.insert(fay.id, live(fay, ActivityStatus::offline, 40 * 86400));
    const QList<FriendsPanelEntry> entries = friendActivityList({eve, cleo, fay, ana}, activities);
    EXPECT_EQ(names(entries), QStringList({"Ana", "Fay", "Eve", "Cleo"}));
    // Fay has a real row, though it is 40 days old; Eve has none, so her placeholder is offline,
    // at level idle, with zero elapsed seconds.
    EXPECT_FALSE(entries[1].isPlaceholder);
    EXPECT_TRUE(entries[2].isPlaceholder);
    EXPECT_EQ(entries[2].activity.status, ActivityStatus::offline);
    EXPECT_EQ(entries[2].activity.userId, eve.id);
    EXPECT_EQ(entries[2].activity.focusLevel, FocusLevel::idle);
    EXPECT_EQ(entries[2].activity.elapsedSeconds, 0);

    // A placeholder shows no age; a real row does.
    EXPECT_EQ(friendRowAge(entries[2], kNow), std::nullopt);
    // 40 × 86400 seconds reads as whole days, "40d".
    EXPECT_EQ(friendRowAge(entries[1], kNow), "40d");
    // Said in words: "5m" is "5 minutes ago".
    EXPECT_EQ(friendRowAccessibleText(entries[0], kNow), "Ana, Idle, 5 minutes ago");
    EXPECT_EQ(friendRowAccessibleText(entries[2], kNow), "Eve, Offline");
}

TEST(FriendsPanel, AgesReadInWholeUnitsAndTheFutureReadsNow)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "now"},     {59, "now"},   {60, "1m"},  {3599, "59m"},  {3600, "1h"},
        {86399, "23h"}, {86400, "1d"}, {-5, "now"}, {-7200, "now"}, {10 * 86400 + 5, "10d"},
    };
    // Ages are floored to whole units: 3599 seconds is "59m", not "1h"; under 60 seconds, and any
    // update time after now, reads "now".
    for (const auto &[age, text] : cases)
        EXPECT_EQ(relativeTimeShort(kNow.addSecs(-age), kNow), text) << age;
}

TEST(FriendsPanel, BodyBadgeStatusAndJoin)
{
    using B = FriendsPanelBody;
    // friendList comes only when all three flags are true; a false first flag, or true, false,
    // true, gives the sign-in prompt; true with a false third flag gives noFriends.
    EXPECT_EQ(friendsPanelBody(true, true, true), B::friendList);
    EXPECT_EQ(friendsPanelBody(true, true, false), B::noFriends);
    EXPECT_EQ(friendsPanelBody(true, false, false), B::noFriends);
    EXPECT_EQ(friendsPanelBody(true, false, true), B::signInPrompt);
    EXPECT_EQ(friendsPanelBody(false, true, true), B::signInPrompt);
    EXPECT_EQ(friendsPanelBody(false, false, false), B::signInPrompt);

    const FriendProfile ana = profile("Ana"), ben = profile("Ben"), cleo = profile("Cleo");
    QHash<QUuid, FriendLiveActivity> activities;
    EXPECT_EQ(onlineBadgeText(activities), std::nullopt);
    activities.insert(cleo.id, live(cleo, ActivityStatus::offline, 10));
    // Offline rows are not counted, so the badge is absent instead of reading zero.
    EXPECT_EQ(onlineBadgeText(activities), std::nullopt); // never "0 online"
    activities.insert(ana.id, live(ana, ActivityStatus::focusing, 10));
    activities.insert(ben.id, live(ben, ActivityStatus::idle, 10));
    EXPECT_EQ(onlineBadgeText(activities), "2 online");

    FriendLiveActivity focusing = live(ana, ActivityStatus::focusing, 0);
    focusing.currentCategory = "Coding";
    focusing.currentApp = "Xcode";
    focusing.elapsedSeconds = 1500;
    // Drawn with a dot and "25m", said in words.
    EXPECT_EQ(friendStatusLine(focusing),
              (FriendStatusLine{"Coding in Xcode \u00b7 25m", false, "Coding in Xcode, 25 minutes"}));
    // A focusing row with neither category nor app reads Idle; only the offline line sets the
    // second field.
    EXPECT_EQ(friendStatusLine(live(ana, ActivityStatus::focusing, 0)), (FriendStatusLine{"Idle", false, "Idle"}));
    EXPECT_EQ(friendStatusLine(live(ben, ActivityStatus::idle, 0)), (FriendStatusLine{"Idle", false, "Idle"}));
    EXPECT_EQ(friendStatusLine(live(cleo, ActivityStatus::offline, 0)), (FriendStatusLine{"Offline", true, "Offline"}));

    // Join shows here only for a focusing friend with the second flag true and the third false.
    EXPECT_TRUE(showsJoin(focusing, true, false));
    EXPECT_FALSE(showsJoin(focusing, false, false));
    EXPECT_FALSE(showsJoin(focusing, true, true));
    EXPECT_FALSE(showsJoin(live(ben, ActivityStatus::idle, 0), true, false));
}

TEST(FriendsPanel, GroupBannerNamesTheFirstThreeAndCountsEveryOther)
{
    GroupSession active;
    active.id = QUuid::createUuid();
    active.status = "active";
    // The person's id is an upper-case string without braces, and self's userId is parsed from it,
    // so the rule must match the person across that spelling.
    const std::optional<QString> me = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    GroupParticipant self = participant("Me");
    self.userId = QUuid::fromString(*me);
    struct Case
    {
        const char *name;
        QList<GroupParticipant> participants;
        std::optional<QString> who;
    };
    // Unnamed and empty names are skipped, as are the person and anyone who left: two names join
    // with "&", more give the first name and the count of the others, no name gives "friends", and
    // nobody left gives nullopt.
    const Case cases[] = {
        {"two", {participant("Ana"), participant("Ben")}, "Ana & Ben"},
        {"four", {participant("Ana"), participant("Ben"), participant("Cleo"), participant("Dan")}, "Ana + 3 others"},
        {"unnamed first", {participant(std::nullopt), participant("Ben"), participant("Cleo")}, "Ben & Cleo"},
        {"two unnamed", {participant(std::nullopt), participant(std::nullopt)}, "friends"},
        {"empty name among four",
         {participant("Ana"), participant(""), participant("Cleo"), participant("Dan")},
         "Ana & Cleo"},
        {"the person and those who left do not count", {self, participant("Ana", true), participant("Ben")}, "Ben"},
        {"only the person and those who left", {self, participant("Ana", true)}, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QString> who = friendsGroupWho(active, c.participants, me);
        EXPECT_EQ(who, c.who) << c.name;
    }
    GroupSession ended = active;
    // "Active" with a capital letter does not match "active", so the group counts as not running.
    ended.status = "Active";
    EXPECT_EQ(friendsGroupWho(ended, {participant("Ana")}, me), std::nullopt);
    EXPECT_EQ(friendsGroupWho(std::nullopt, {participant("Ana")}, me), std::nullopt);
    EXPECT_EQ(friendsGroupText("Ana & Ben"), "Focusing with Ana & Ben");
}
