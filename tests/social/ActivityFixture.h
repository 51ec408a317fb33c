/*
 * Test fixture that connects the live-activity service to an in-process backend double and fake
 * collaborators, with helpers to seed and inspect backend tables. The constructor adds the
 * activity tables, three profiles and one friendship. It then signs the client in as `jane` and
 * hands the fakes to the service. Tests then call startAndSettle before checking requests or rows.
 * The scheduler, backend and client are all built from one FakeClock, so rows seeded with
 * putActivity and putFeedItem are timed against the same now the service sees.
 */
#pragma once

#include "ActivityBackend.h"
#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "FakeFriendService.h"
#include "FakeLocationCategorizationManager.h"
#include "FakeSocialAccount.h"
#include "ManualScheduler.h"
#include "NetworkSettle.h"
#include "QtText.h"

#include "backend/BackendClient.h"
#include "backend/RealtimeClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"
#include "social/RealtimeActivityService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tamlo::test {

// The live-activity service against the backend double, signed in as Jane, whose
// friend is Omar; Lena is nobody's friend. Engine, tracker, friend service and
// place pipeline are fakes; time is the fake clock the double shares.
class ActivityFixture : public ::testing::Test
{
protected:
    const BackendDouble::User jane{QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14")),
                                   QStringLiteral("jane@example.com")};
    const BackendDouble::User omar{QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e")),
                                   QStringLiteral("omar@example.com")};
    const BackendDouble::User lena{QUuid::fromString(QStringLiteral("5a4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d1c")),
                                   QStringLiteral("lena@example.com")};

    // Declared first because members are constructed in declaration order, and the scheduler,
    // backend and client are all built from this clock.
    FakeClock clock;
    ManualScheduler scheduler{clock};
    BackendDouble backend{clock};
    // Built from the backend's URL and key, so it must be declared after `backend`; it gets its
    // session only in the constructor body.
    BackendClient client{backend.url(), backend.anonKey(), clock};
    NotificationCenter notifications;
    FakeSocialAccount account;
    FakeFocusEngine engine;
    FakeAppTracker tracker;
    FakeFriendService friends;
    FakeLocationCategorizationManager places;
    // Constructed from the account, clock, scheduler and notification center declared above; its
    // other collaborators are attached by setters in the constructor.
    RealtimeActivityService service{{account, clock, scheduler, notifications}};

    ActivityFixture()
    {
        installActivityBackend(backend);
        addProfile(backend, jane.id, QStringLiteral("Jane"));
        addProfile(backend, omar.id, QStringLiteral("Omar"));
        addProfile(backend, lena.id, QStringLiteral("Lena"));
        addFriendship(backend, jane.id, omar.id);
        // The double issues the session for `jane`, and it is stamped with the fake clock's now,
        // so its times follow the shared test clock rather than wall time.
        client.setSession(BackendSession::fromReply(backend.issueSession(jane), clock.now()));
        // The fake account points at this fixture's client and reports `jane`'s id as text, so the
        // service acts as the user the session was issued for.
        account.client = &client;
        account.userId = uuidString(jane.id);
        // Only `omar` is a friend here, matching the single friendship row added above; `lena` has
        // a profile but appears in neither.
        friends.setFriends({FriendProfile{omar.id, QStringLiteral("Omar"), QStringLiteral("OMAR2345"), std::nullopt}});
        service.setFocusViewModel(&engine);
        service.setAppTracker(&tracker);
        service.setFriendService(&friends);
        service.setLocationCategorizationManager(&places);
    }

    // Runs the event loop until nothing is queued and no request is on its way.
    void drain() { settleNetwork(client); }

    // Starts an operation taking a completion and waits for it.
    template <typename Start> void await(Start start)
    {
        // The completion writes through a reference to this local, so start must call it before
        // spinUntil gives up; a failing ASSERT_TRUE returns from await, not from the calling test.
        bool done = false;
        start([&done] { done = true; });
        ASSERT_TRUE(spinUntil([&done] { return done; }));
    }

    // Starts the service and waits until its channel has joined and the first reads are in.
    void startAndSettle()
    {
        // The join is checked first, then drain lets the initial reads and any requests the start
        // set off finish before the test looks at them.
        service.start();
        ASSERT_TRUE(spinUntil([&] {
            return service.realtimeChannel() && service.realtimeChannel()->state() == RealtimeChannel::State::Joined;
        }));
        drain();
    }

    QList<HttpRequest> requests(const QByteArray &method, const QByteArray &path)
    {
        return backend.http().requestsTo(method, path);
    }
    // These count every request the double has recorded, so the difference across an action gives
    // that action's traffic.
    int activityWrites() { return int(requests("POST", "/rest/v1/user_activity").size()); }
    int activityReads() { return int(requests("GET", "/rest/v1/user_activity").size()); }

    // A row of a table by its key column, past every policy; an empty object when missing.
    QJsonObject rowOf(const QString &table, const QString &column, const QUuid &id)
    {
        // Reads the double's table directly, so row policies do not filter it; rows whose key
        // column is missing or not a UUID are skipped because parseUuid yields nothing.
        for (const QJsonValue &value : backend.rows(table)) {
            const auto key = parseUuid(value.toObject().value(column).toString());
            if (key && *key == id)
                return value.toObject();
        }
        // An empty object is the not-found result, so callers test isEmpty rather than a flag.
        return {};
    }
    QJsonObject myActivityRow() { return rowOf(QStringLiteral("user_activity"), QStringLiteral("user_id"), jane.id); }

    QList<QJsonObject> feedRows(const QString &eventType)
    {
        QList<QJsonObject> out;
        // Matches event_type by exact text and keeps the backend's row order; rows of any other
        // type, or with no type, are left out.
        for (const QJsonValue &value : backend.rows(QStringLiteral("activity_feed"))) {
            if (value.toObject().value(QStringLiteral("event_type")).toString() == eventType)
                out.append(value.toObject());
        }
        return out;
    }

    // A friend's row as the backend holds it, written secondsAgo before now.
    void putActivity(const QUuid &user, const QString &status, double secondsAgo, const QJsonObject &extra = {})
    {
        // The defaults describe a friend ten minutes into a session: session_start_time is now
        // minus 600 s and elapsed_seconds agrees. Only updated_at depends on secondsAgo; 30 gives
        // a row stamped 30 seconds before the fake now.
        QJsonObject row{{QStringLiteral("user_id"), uuidStringLower(user)},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("current_app"), QStringLiteral("Mail")},
                        {QStringLiteral("current_category"), QStringLiteral("Coding")},
                        {QStringLiteral("session_start_time"), backendTimestampText(addSeconds(clock.now(), -600))},
                        {QStringLiteral("elapsed_seconds"), 600},
                        {QStringLiteral("location"), QStringLiteral("Library")},
                        {QStringLiteral("group_session_id"), QJsonValue::Null},
                        {QStringLiteral("focus_level"), 3},
                        {QStringLiteral("updated_at"), backendTimestampText(addSeconds(clock.now(), -secondsAgo))}};
        // Keys in extra replace the defaults one by one, null included, so a test can blank a
        // single column.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        // Any existing row for this user is removed first, so each user_id keeps at most one
        // activity row however often this is called.
        backend.removeRows(QStringLiteral("user_activity"), [&](const QJsonObject &existing) {
            return parseUuid(existing.value(QStringLiteral("user_id")).toString()) == user;
        });
        backend.putRows(QStringLiteral("user_activity"), {row});
    }

    // A feed event by actor, created secondsAgo before now; gives its id.
    QUuid putFeedItem(const QUuid &actor, const QString &eventType, double secondsAgo, const QJsonObject &payload = {})
    {
        // Each call gets a fresh id, so repeated calls add separate events; the returned id lets a
        // test attach reactions with putReaction.
        const QUuid id = newUuid();
        backend.putRows(
            QStringLiteral("activity_feed"),
            {QJsonObject{{QStringLiteral("id"), uuidStringLower(id)},
                         {QStringLiteral("actor_user_id"), uuidStringLower(actor)},
                         {QStringLiteral("event_type"), eventType},
                         {QStringLiteral("payload"), payload},
                         {QStringLiteral("created_at"), backendTimestampText(addSeconds(clock.now(), -secondsAgo))}}});
        return id;
    }

    void putReaction(const QUuid &item, const QUuid &user, const QString &kind)
    {
        // Stamped at the current fake time; the kind is stored as the given text, with no check
        // that the feed item or user exists.
        backend.putRows(QStringLiteral("reactions"),
                        {QJsonObject{{QStringLiteral("id"), uuidStringLower(newUuid())},
                                     {QStringLiteral("user_id"), uuidStringLower(user)},
                                     {QStringLiteral("feed_item_id"), uuidStringLower(item)},
                                     {QStringLiteral("reaction_type"), kind},
                                     {QStringLiteral("created_at"), backendTimestampText(clock.now())}}});
    }

    // The id and bundle identifier are the same prefixed name, so name "Notes" gives
    // com.example.Notes for both.
    static TrackedApp app(const QString &name, AppCategory category)
    {
        TrackedApp tracked;
        tracked.id = QStringLiteral("com.example.") + name;
        tracked.name = name;
        tracked.bundleIdentifier = tracked.id;
        tracked.category = category;
        return tracked;
    }
};

} // namespace tamlo::test
