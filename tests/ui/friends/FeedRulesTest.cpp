// The activity feed's rules: the sentence of each event type over its payload, ages,
// durations, the reaction pills and which items the sheet and the activity card show.
#include "ui/friends/FeedRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamlo;
using namespace tamlo::friends;

namespace {

// A fixed UTC instant, used both as each item's creation time and as now, so ages and texts don't
// depend on the real clock.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-04T14:05:00Z"), Qt::ISODate);

ActivityFeedItem item(const QString &type, FeedPayload payload = {})
{
    ActivityFeedItem i;
    // The id comes from the type and the payload's size, so two items of one type with equally
    // large payloads share an id, as all eight items in the sheet test do.
    i.id = QUuid::createUuidV5(QUuid(), type + QString::number(payload.size()));
    i.eventType = type;
    i.payload = std::move(payload);
    i.createdAt = kNow;
    return i;
}

TEST(FeedRules, EventTextFollowsTheTypeAndThePayload)
{
    const QString completed = QStringLiteral("session_completed");
    const struct
    {
        const char *what;
        QString type;
        FeedPayload payload;
        const char *text;
    } cases[] = {
        {"formatted duration wins",
         completed,
         {{"duration_formatted", "25 min"}, {"active_duration", 1500}},
         "Completed a 25 min session"},
        {"formatted not a text",
         completed,
         {{"duration_formatted", 25}, {"active_duration", 1500}},
         "Completed a 25m session"},
        {"active duration as a double", completed, {{"active_duration", 3725.9}}, "Completed a 1h 2m session"},
        {"zero", completed, {{"active_duration", 0}}, "Completed a focus session"},
        {"negative", completed, {{"active_duration", -60}}, "Completed a focus session"},
        {"a Boolean", completed, {{"active_duration", true}}, "Completed a focus session"},
        {"thirty seconds", completed, {{"active_duration", 30}}, "Completed a 0m session"},
        {"empty payload", completed, {}, "Completed a focus session"},
        {"category and app",
         completed,
         {{"active_duration", 1500}, {"primary_category", "Coding"}, {"primary_app", "Terminal"}},
         "Completed a 25m session (Coding in Terminal)"},
        {"category alone", completed, {{"primary_category", "Writing"}}, "Completed a focus session (Writing)"},
        {"app alone", completed, {{"primary_app", "Terminal"}}, "Completed a focus session"},
        {"deep focus as stored", QStringLiteral("deep_focus_achieved"), {{"focus_level", "deep3"}}, "Reached deep3"},
        {"deep focus without level", QStringLiteral("deep_focus_achieved"), {{"focus_level", 3}}, "Reached Deep Focus"},
        {"streak", QStringLiteral("streak_milestone"), {{"streak_days", 7}}, "Hit a 7-day streak!"},
        {"streak as a double", QStringLiteral("streak_milestone"), {{"streak_days", 7.0}}, "Hit a 0-day streak!"},
        {"streak missing", QStringLiteral("streak_milestone"), {}, "Hit a 0-day streak!"},
        {"another type", QStringLiteral("friend_joined"), {}, "Friend Joined"},
        {"shouting type", QStringLiteral("NEW_best_DAY"), {}, "New Best Day"},
    };
    // How the sentences come out: a duration_formatted text wins, but a number there falls back to
    // active_duration, with 1500 seconds giving 25m. 3725.9 seconds gives 1h 2m, with the seconds
    // dropped. Zero, negative or Boolean durations give the generic phrase, while 30 seconds still
    // gives 0m. A category adds a bracket, and in plus the app appear only beside a category. The
    // streak reads only whole numbers, so 7.0 gives 0. Other types split at underscores, and each
    // word is capitalised with the rest lowered.
    for (const auto &c : cases)
        EXPECT_EQ(eventText(item(c.type, c.payload)), QString::fromUtf8(c.text)) << c.what;
}

TEST(FeedRules, AgesAndDurations)
{
    const struct
    {
        double secondsAgo;
        const char *age;
    } ages[] = {{59, "now"},        {60, "1m ago"},    {3599, "59m ago"}, {3600, "1h ago"},
                {86399, "23h ago"}, {86400, "1d ago"}, {-300, "now"}};
    for (const auto &c : ages)
        EXPECT_EQ(feedAge(kNow.addMSecs(qint64(-c.secondsAgo * 1000)), kNow), c.age) << c.secondsAgo;

    EXPECT_EQ(feedDurationText(std::nullopt), std::nullopt);
    EXPECT_EQ(feedDurationText(0.0), std::nullopt);
    EXPECT_EQ(feedDurationText(-5.0), std::nullopt);
    // Missing, non-positive, NaN and infinite durations all give no text rather than a number.
    EXPECT_EQ(feedDurationText(std::nan("")), std::nullopt);
    EXPECT_EQ(feedDurationText(std::numeric_limits<double>::infinity()), std::nullopt);
    // Under a minute still gives 0m, and 3725 seconds drops its 5 seconds to give 1h 2m.
    EXPECT_EQ(feedDurationText(30.0), QStringLiteral("0m"));
    EXPECT_EQ(feedDurationText(3725.0), QStringLiteral("1h 2m"));
}

TEST(FeedRules, PillsShowEveryKindInOrderWithCountsAndOwnMarks)
{
    ActivityFeedItem i = item(QStringLiteral("session_completed"));
    i.reactionCounts = {{ReactionType::rocket, 12}, {ReactionType::fire, 0}};
    i.myReactions = {ReactionType::clap}; // own, yet without a count
    // Every kind gets a pill in a fixed order, whatever the counts: fire with a zero count stays,
    // and clap shows as own with no count at all.
    const QList<ReactionPill> pills = reactionPills(i);
    ASSERT_EQ(pills.size(), 4);
    EXPECT_EQ(pills[0], (ReactionPill{ReactionType::fire, QStringLiteral("🔥"), 0, false}));
    EXPECT_EQ(pills[1], (ReactionPill{ReactionType::clap, QStringLiteral("👏"), 0, true}));
    EXPECT_EQ(pills[2], (ReactionPill{ReactionType::strength, QStringLiteral("💪"), 0, false}));
    EXPECT_EQ(pills[3], (ReactionPill{ReactionType::rocket, QStringLiteral("🚀"), 12, false}));
    // The accessible name adds the count only when it is above zero, and adds yours when the
    // reaction is the viewer's.
    EXPECT_EQ(pills[3].accessibleName(), QStringLiteral("rocket, 12"));
    EXPECT_EQ(pills[1].accessibleName(), QStringLiteral("clap, yours"));
}

TEST(FeedRules, TheSheetShowsTheFriendsOwnFirstFive)
{
    const QUuid omar = QUuid::createUuidV5(QUuid(), QStringLiteral("omar"));
    const QUuid lena = QUuid::createUuidV5(QUuid(), QStringLiteral("lena"));
    QList<ActivityFeedItem> feed;
    for (int n = 0; n < 8; ++n) {
        ActivityFeedItem i = item(QStringLiteral("streak_milestone"), {{"streak_days", n}});
        // n % 4 == 1 gives Lena items 1 and 5, leaving six of Omar's: 0, 2, 3, 4, 6 and 7, of
        // which the first five are kept.
        i.actorUserId = n % 4 == 1 ? lena : omar;
        feed.append(i);
    }
    const QList<ActivityFeedItem> own = friendFeedItems(feed, omar);
    ASSERT_EQ(own.size(), 5);
    for (const ActivityFeedItem &i : own)
        EXPECT_EQ(i.actorUserId, omar);
    // The streak days show that feed order is kept: item 0, then item 2, with Lena's item 1
    // skipped.
    EXPECT_EQ(eventText(own[0]), QStringLiteral("Hit a 0-day streak!"));
    EXPECT_EQ(eventText(own[1]), QStringLiteral("Hit a 2-day streak!"));
    // A null id matches no actor here, so the list is empty.
    EXPECT_TRUE(friendFeedItems(feed, QUuid()).isEmpty());
}

// Mended fault: the activity card called every event but a finished session "Deep
// focus achieved".
// The activity card names an event in a few words, not with the feed's sentence:
// a finished session, and any other event as deep focus.
TEST(FeedRules, TheActivityCardNamesEachEventInAFewWords)
{
    const struct
    {
        const char *type;
        FeedPayload payload;
        const char *label;
    } cases[] = {
        {"session_completed", {}, "Completed a session"},
        {"session_completed",
         {{"duration_formatted", "25m"}, {"primary_category", "Coding"}, {"primary_app", "Terminal"}},
         "Completed a session"},
        {"deep_focus_achieved", {{"focus_level", "deep3"}}, "Deep focus achieved"},
        {"streak_milestone", {{"streak_days", 12}}, "Deep focus achieved"},
        {"friend_joined", {}, "Deep focus achieved"},
    };
    for (const auto &c : cases) {
        const ActivityFeedItem event = item(QString::fromLatin1(c.type), c.payload);
        EXPECT_EQ(feedEventText(event), QString::fromLatin1(c.label)) << c.type;
        // activityRows uses the same short label; value(0) gives a default row for an empty list,
        // so a failure shows as a mismatch rather than a crash.
        EXPECT_EQ(activityRows({event}).value(0).eventText, QString::fromLatin1(c.label)) << c.type;
    }
}

TEST(FeedRules, ActivityRowsShowTheFirstFour)
{
    QList<ActivityFeedItem> feed;
    feed.append(item(QStringLiteral("streak_milestone"), {{"streak_days", 12}}));
    feed.append(item(QStringLiteral("friend_joined")));
    feed.append(item(QStringLiteral("session_completed")));
    feed.append(item(QStringLiteral("deep_focus_achieved")));
    feed.append(item(QStringLiteral("session_completed"), {{"active_duration", 60}}));
    feed.append(item(QStringLiteral("session_completed"), {{"active_duration", 120}}));
    feed[0].actorDisplayName = QStringLiteral("Omar Haddad");
    feed[1].reactionCounts = {{ReactionType::fire, 1}, {ReactionType::clap, 2}, {ReactionType::rocket, 3}};
    // Six items, cut to the first four in feed order.
    const QList<ActivityRow> rows = activityRows(feed);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].eventText, QStringLiteral("Deep focus achieved"));
    EXPECT_EQ(rows[0].name, QStringLiteral("Omar Haddad"));
    // The initials come from the first letters of the display name's two words.
    EXPECT_EQ(rows[0].initials, QStringLiteral("OH"));
    EXPECT_EQ(rows[1].eventText, QStringLiteral("Deep focus achieved"));
    EXPECT_EQ(rows[1].name, QStringLiteral("Friend"));
    // With no display name the row shows Friend and a question mark instead of initials.
    EXPECT_EQ(rows[1].initials, QStringLiteral("?"));
    // Only two emojis appear, fire and clap, in pill order, even though rocket's 3 is the largest
    // count.
    EXPECT_EQ(rows[1].emojis, (QStringList{QStringLiteral("🔥"), QStringLiteral("👏")}));
    EXPECT_EQ(rows[2].eventText, QStringLiteral("Completed a session"));
    // An item with no reactions shows no emojis.
    EXPECT_TRUE(rows[2].emojis.isEmpty());
    EXPECT_EQ(rows[3].eventText, QStringLiteral("Deep focus achieved"));
}

} // namespace
