/*
 * Tests RealtimeActivityService's feed read, reaction tallies, reaction toggles and event writes
 * against the fake backend that ActivityFixture provides, where rows are seeded with putFeedItem
 * and putReaction. Each service call answers through a callback, so the helpers spin the event
 * loop until that callback has run before anything is checked. The checks look both at what the
 * service publishes and at the HTTP requests recorded by method and path. failNext swaps in one
 * bad response for the next matching request, so each failure case affects a single call.
 */
#include "ActivityFixture.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Wraps each callback-style service call so that a test reads as straight-line code.
class Feed : public ActivityFixture
{
protected:
    void fetchFeed()
    {
        await([&](auto done) { service.fetchFeed(done); });
    }

    // Toggles and waits; whether the backend took it.
    std::optional<bool> toggle(const QUuid &item, ReactionType type)
    {
        // Stays empty until the callback runs. If spinUntil gives up, the EXPECT fails and the
        // empty optional is returned, which no toggle result equals.
        std::optional<bool> applied;
        service.toggleReaction(item, type, [&applied](bool a) { applied = a; });
        EXPECT_TRUE(spinUntil([&] { return applied.has_value(); }));
        return applied;
    }

    RealtimeActivityService::ReactionMap fetchReactions(const QList<QUuid> &ids)
    {
        std::optional<RealtimeActivityService::ReactionMap> result;
        service.fetchReactions(ids, [&](RealtimeActivityService::ReactionMap map) { result = std::move(map); });
        EXPECT_TRUE(spinUntil([&] { return result.has_value(); }));
        // A read that never answers gives an empty map, the same as a failed one, so callers
        // cannot tell the two apart.
        return result.value_or(RealtimeActivityService::ReactionMap());
    }

    // Counts every reactions read recorded so far, which lets a test check that no reactions query
    // was made.
    int reactionReads() { return int(requests("GET", "/rest/v1/reactions").size()); }

    // Null when the published list has no item with that id.
    const ActivityFeedItem *itemWithId(const QUuid &id)
    {
        for (const ActivityFeedItem &item : service.recentFeedItems()) {
            if (item.id == id)
                return &item;
        }
        return nullptr;
    }
};

} // namespace

// 23 items are readable: Jane's and Omar's 22. The number after the event type orders the items,
// and a smaller number is newer: Jane's 50 comes first, then Omar's 100, 101 and so on. With the
// limit of 20, index 19 is Omar's 118, i.e. omarsItems[18], and his last three items drop out.
TEST_F(Feed, ReadsTheNewestTwentyReadableEventsWithNamesAndReactions)
{
    QList<QUuid> omarsItems;
    for (int i = 0; i < 22; ++i)
        omarsItems.append(putFeedItem(omar.id, QStringLiteral("session_completed"), 100 + i,
                                      {{QStringLiteral("deep_seconds"), i}, {QStringLiteral("location"), QString()}}));
    // Lena is not a friend, so this item must not appear even though it is the newest.
    putFeedItem(lena.id, QStringLiteral("session_completed"), 1); // not a friend: the backend keeps it back
    const QUuid mine = putFeedItem(jane.id, QStringLiteral("deep_focus_achieved"), 50,
                                   {{QStringLiteral("focus_level"), QStringLiteral("deep3")}});
    // Jane is the signed-in person, so this reaction shows up in the item's counts and also in
    // myReactions.
    putReaction(omarsItems[0], jane.id, QStringLiteral("fire"));

    fetchFeed();
    const QList<ActivityFeedItem> &items = service.recentFeedItems();
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items[0].id, mine);
    EXPECT_EQ(items[0].actorDisplayName, QStringLiteral("Jane"));
    EXPECT_EQ(items[0].payload.value(QStringLiteral("focus_level")), AnyCodableValue(QStringLiteral("deep3")));
    EXPECT_EQ(items[1].id, omarsItems[0]);
    EXPECT_EQ(items[1].actorDisplayName, QStringLiteral("Omar"));
    EXPECT_EQ(items[1].reactionCounts, (QMap<ReactionType, int>{{ReactionType::fire, 1}}));
    EXPECT_EQ(items[1].myReactions, QSet<ReactionType>{ReactionType::fire});
    EXPECT_EQ(items[19].id, omarsItems[18]);

    // A single request embeds the actor's display name through the foreign key, orders newest
    // first and asks for at most 20 rows.
    const HttpRequest read = requests("GET", "/rest/v1/activity_feed").back();
    EXPECT_EQ(read.queryValue(QStringLiteral("select")),
              QStringLiteral("*,profiles!activity_feed_actor_user_id_fkey(display_name)"));
    EXPECT_EQ(read.queryValue(QStringLiteral("order")), QStringLiteral("created_at.desc"));
    EXPECT_EQ(read.queryValue(QStringLiteral("limit")), QStringLiteral("20"));
    // The follow-up reactions read names the listed item ids in an in.(…) filter, starting with
    // the first item of the feed.
    const HttpRequest reactions = requests("GET", "/rest/v1/reactions").back();
    EXPECT_TRUE(reactions.queryValue(QStringLiteral("feed_item_id"))
                    ->startsWith(QStringLiteral("in.(") + uuidString(mine) + u','));
}

TEST_F(Feed, ReactionsAreCountedPerKindWithThePersonsOwnAndUnknownKindsSkipped)
{
    const QUuid item = putFeedItem(omar.id, QStringLiteral("session_completed"), 60);
    const QUuid other = putFeedItem(omar.id, QStringLiteral("session_completed"), 120);
    putReaction(item, omar.id, QStringLiteral("fire"));
    putReaction(item, jane.id, QStringLiteral("fire"));
    // A reaction from someone outside the fixture still counts, which makes fire 3.
    putReaction(item, newUuid(), QStringLiteral("fire"));
    putReaction(item, omar.id, QStringLiteral("clap"));
    // heart is missing from the expected counts and from Jane's own reactions, so this row is
    // skipped as an unknown kind.
    putReaction(item, jane.id, QStringLiteral("heart"));

    const auto map = fetchReactions({item, other});
    // other was queried but has no reactions, so the map has no entry for it rather than an empty
    // tally.
    ASSERT_EQ(map.size(), 1) << "an item without reactions has no entry";
    EXPECT_EQ(map.value(item).counts, (QMap<ReactionType, int>{{ReactionType::fire, 3}, {ReactionType::clap, 1}}));
    EXPECT_EQ(map.value(item).mine, QSet<ReactionType>{ReactionType::fire});

    // The person's identifier is compared as a UUID, whatever its letter case.
    account.userId = uuidStringLower(jane.id);
    EXPECT_EQ(fetchReactions({item}).value(item).mine, QSet<ReactionType>{ReactionType::fire});

    // With no person at all, the read yields an empty map.
    account.userId.reset();
    EXPECT_TRUE(fetchReactions({item}).isEmpty());
    // An identifier that is no UUID still reads the counts, and marks none as the person's.
    account.userId = QStringLiteral("jane");
    const ReactionTally counted = fetchReactions({item}).value(item);
    EXPECT_EQ(counted.counts, (QMap<ReactionType, int>{{ReactionType::fire, 3}, {ReactionType::clap, 1}}));
    EXPECT_TRUE(counted.mine.isEmpty());
    account.userId = uuidString(jane.id);
    // A 500 on the reactions read also yields an empty map.
    backend.http().failNext("GET", "/rest/v1/reactions", HttpResponse::json(500, QJsonObject()));
    EXPECT_TRUE(fetchReactions({item}).isEmpty());

    // A failed reactions read still publishes the feed, without counts.
    backend.http().failNext("GET", "/rest/v1/reactions", HttpResponse::json(500, QJsonObject()));
    fetchFeed();
    // Both seeded items are still published.
    ASSERT_EQ(service.recentFeedItems().size(), 2);
    EXPECT_TRUE(service.recentFeedItems()[0].reactionCounts.isEmpty());
}

TEST_F(Feed, AnEmptyFeedMakesNoReactionsQueryAndIsPublished)
{
    ActivityFeedItem stale;
    stale.id = newUuid();
    // A stale item is put in first so the test can see the empty result replace it.
    service.setRecentFeedItems({stale});
    int published = 0;
    QObject::connect(&service, &RealtimeActivityService::recentFeedItemsChanged, [&] { ++published; });
    fetchFeed();
    // Even an empty result is published, exactly once, and with no ids there is nothing to ask
    // reactions about.
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(service.recentFeedItems().isEmpty());
    EXPECT_EQ(reactionReads(), 0);
}

TEST_F(Feed, AFailedOrUnreadableFeedKeepsTheItemsAndNoClientReadsNothing)
{
    putFeedItem(omar.id, QStringLiteral("session_completed"), 60);
    fetchFeed();
    ASSERT_EQ(service.recentFeedItems().size(), 1);
    const QList<ActivityFeedItem> before = service.recentFeedItems();

    putFeedItem(omar.id, QStringLiteral("session_completed"), 30);
    // A failed read leaves the previous list in place, although a newer item now exists in the
    // backend.
    backend.http().failNext("GET", "/rest/v1/activity_feed", HttpResponse::json(500, QJsonObject()));
    fetchFeed();
    EXPECT_EQ(service.recentFeedItems(), before);
    // A row with only an id cannot be read as a feed item, and the whole reply is rejected rather
    // than published in part.
    backend.http().failNext(
        "GET", "/rest/v1/activity_feed",
        HttpResponse::json(200, QJsonArray{QJsonObject{{QStringLiteral("id"), uuidString(newUuid())}}}));
    fetchFeed();
    EXPECT_EQ(service.recentFeedItems(), before);
    // A reply that is no list of rows at all.
    backend.http().failNext("GET", "/rest/v1/activity_feed", HttpResponse::json(200, QJsonObject()));
    fetchFeed();
    EXPECT_EQ(service.recentFeedItems(), before);

    // Without a client the fetch sends no request, and the published list stays as it was.
    account.client = nullptr;
    const int reads = int(requests("GET", "/rest/v1/activity_feed").size());
    fetchFeed();
    EXPECT_EQ(int(requests("GET", "/rest/v1/activity_feed").size()), reads);
    EXPECT_EQ(service.recentFeedItems(), before);
}

TEST_F(Feed, ToggleAddsThenRemovesThePersonsReactionAndLeavesTheFeedAlone)
{
    const QUuid item = putFeedItem(omar.id, QStringLiteral("session_completed"), 60);
    fetchFeed();
    const QList<ActivityFeedItem> before = service.recentFeedItems();
    const auto janesFire = [&] {
        int count = 0;
        for (const QJsonValue &value : backend.rows(QStringLiteral("reactions"))) {
            const QJsonObject row = value.toObject();
            // The comparison adds 1 or 0, so the total is the number of Jane's fire rows.
            count += parseUuid(row.value(QStringLiteral("user_id")).toString()) == jane.id &&
                     row.value(QStringLiteral("reaction_type")).toString() == u"fire";
        }
        return count;
    };

    // The toggle reports success but does not refetch or change the published feed.
    EXPECT_EQ(toggle(item, ReactionType::fire), true);
    EXPECT_EQ(janesFire(), 1);
    EXPECT_EQ(service.recentFeedItems(), before);
    // The toggle goes through one RPC call that carries the item id and the reaction kind.
    const HttpRequest call = requests("POST", "/rest/v1/rpc/toggle_reaction").back();
    EXPECT_EQ(call.json().toObject(), (QJsonObject{{QStringLiteral("p_feed_item_id"), uuidString(item)},
                                                   {QStringLiteral("p_reaction_type"), QStringLiteral("fire")}}));

    // Toggling the same kind again removes the row.
    EXPECT_EQ(toggle(item, ReactionType::fire), true);
    EXPECT_EQ(janesFire(), 0);

    fetchFeed();
    // The refetched item now has no reactions at all.
    EXPECT_TRUE(itemWithId(item)->reactionCounts.isEmpty());
    EXPECT_EQ(toggle(item, ReactionType::rocket), true);
    fetchFeed();
    EXPECT_EQ(itemWithId(item)->myReactions, QSet<ReactionType>{ReactionType::rocket});
}

TEST_F(Feed, AToggleTheBackendDidNotTakeSaysSo)
{
    const QUuid item = putFeedItem(omar.id, QStringLiteral("session_completed"), 60);
    backend.http().failNext("POST", "/rest/v1/rpc/toggle_reaction", HttpResponse::empty(503));
    // A 503 reports false and writes no row.
    EXPECT_EQ(toggle(item, ReactionType::fire), false);
    EXPECT_TRUE(backend.rows(QStringLiteral("reactions")).isEmpty());

    account.client = nullptr;
    // Without a client the toggle also reports false.
    EXPECT_EQ(toggle(item, ReactionType::fire), false);
}

TEST_F(Feed, EventWritesNeedAClientAPersonAndTheFriendService)
{
    const FeedPayload payload{{QStringLiteral("focus_level"), AnyCodableValue(QStringLiteral("deep3"))}};
    // First no friend service, then no person. Neither attempt sends anything, and the check at
    // the end covers both.
    service.setFriendService(nullptr);
    await([&](auto done) { service.writeFeedEvent(QStringLiteral("deep_focus_achieved"), payload, done); });
    service.setFriendService(&friends);
    account.userId.reset();
    await([&](auto done) { service.writeFeedEvent(QStringLiteral("deep_focus_achieved"), payload, done); });
    EXPECT_TRUE(requests("POST", "/rest/v1/activity_feed").isEmpty());

    account.userId = uuidString(jane.id);
    await([&](auto done) { service.writeFeedEvent(QStringLiteral("deep_focus_achieved"), payload, done); });
    // The insert names Jane as actor and carries the event type and payload as given.
    const HttpRequest insert = requests("POST", "/rest/v1/activity_feed").back();
    EXPECT_EQ(insert.json().toObject(),
              (QJsonObject{
                  {QStringLiteral("actor_user_id"), uuidString(jane.id)},
                  {QStringLiteral("event_type"), QStringLiteral("deep_focus_achieved")},
                  {QStringLiteral("payload"), QJsonObject{{QStringLiteral("focus_level"), QStringLiteral("deep3")}}}}));
    // Exactly one row of this event type reaches the backend.
    EXPECT_EQ(feedRows(QStringLiteral("deep_focus_achieved")).size(), 1);
}
