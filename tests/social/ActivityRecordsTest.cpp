/*
 * Unit tests for the value types behind live activity and the feed: the text a friend's activity
 * shows, the JSON each record writes and reads, and the payloads built for feed events. Each test
 * builds records directly or from literal JSON. It then checks round trips, that required keys
 * throw json::DecodeError when absent, and how values are normalised. No backend is involved, and
 * the payload builders are called as static functions of the service.
 */
#include "engine/FocusSession.h"
#include "platform/Json.h"
#include "platform/Uuid.h"
#include "social/ActivityFeedItem.h"
#include "social/FriendLiveActivity.h"
#include "social/Reaction.h"
#include "social/RealtimeActivityService.h"
#include "social/UserActivityDTO.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

using namespace tamlo;

namespace {

// Returns an empty object for invalid JSON or a non-object root, so a typo in a literal shows up
// as a failed comparison rather than a parse error.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Only status and elapsed seconds are set; every other field keeps its default, which the text
// tests rely on.
FriendLiveActivity focusing(qint64 seconds)
{
    FriendLiveActivity activity;
    activity.status = ActivityStatus::focusing;
    activity.elapsedSeconds = seconds;
    return activity;
}

} // namespace

TEST(FriendLiveActivity, ElapsedTextCutsToWholeMinutesAndHours)
{
    // The expected texts cut down to whole units: 3599 s is 59m, 3661 s is 1h 1m, and hours appear
    // only from 3600 up. Negative values cut toward zero, so -90 gives -1m and -30 gives 0m with
    // no sign.
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "0m"},       {59, "0m"},      {60, "1m"},   {3599, "59m"}, {3600, "1h 0m"},
                 {3661, "1h 1m"}, {7325, "2h 2m"}, {-90, "-1m"}, {-30, "0m"}};
    for (const auto &c : cases)
        EXPECT_EQ(focusing(c.seconds).elapsedText(), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(FriendLiveActivity, ActivityTextNeedsFocusingAndACategory)
{
    // 3900 s is 65 minutes, shown as 1h 5m in every expected text below.
    FriendLiveActivity activity = focusing(3900);
    activity.currentCategory = QStringLiteral("Coding");
    activity.currentApp = QStringLiteral("Mail");
    EXPECT_EQ(activity.activityText(), QStringLiteral("Coding in Mail \u00B7 1h 5m"));
    activity.currentApp.reset();
    EXPECT_EQ(activity.activityText(), QStringLiteral("Coding \u00B7 1h 5m"));

    activity.currentApp = QStringLiteral("Mail");
    // Idle and offline give no activity text even with an app and category set; focusing does, and
    // it also needs a category while the app is optional.
    for (const ActivityStatus status : {ActivityStatus::idle, ActivityStatus::offline}) {
        activity.status = status;
        EXPECT_FALSE(activity.activityText()) << rawValue(status).toStdString();
    }
    activity.status = ActivityStatus::focusing;
    activity.currentCategory.reset();
    EXPECT_FALSE(activity.activityText());

    // Of the three statuses checked, focusing and idle count as online and offline does not.
    EXPECT_TRUE(focusing(0).isOnline());
    activity.status = ActivityStatus::idle;
    EXPECT_TRUE(activity.isOnline());
    activity.status = ActivityStatus::offline;
    EXPECT_FALSE(activity.isOnline());
}

TEST(UserActivityDTO, AnIdleRowClearsTheFourPrivateFieldsAndLeavesTheGroupToTheBackend)
{
    UserActivityDTO idle;
    // Only id and status are set; the other fields keep their defaults, which toJson writes as
    // explicit nulls or zeros.
    idle.userId = QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14"));
    idle.status = QStringLiteral("idle");
    const QJsonObject json = idle.toJson();
    // The id is written in upper case, and the four optional fields appear as null rather than
    // being left out, so an idle upsert overwrites what a focusing row held.
    EXPECT_EQ(json, parse(R"({"user_id":"6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14","status":"idle",
        "current_app":null,"current_category":null,"session_start_time":null,"location":null,
        "elapsed_seconds":0,"focus_level":0})"));
    // An unset group id is omitted, unlike the nullable fields above, and updated_at is not
    // written either.
    EXPECT_FALSE(json.contains(QStringLiteral("group_session_id")));
    EXPECT_FALSE(json.contains(QStringLiteral("updated_at")));

    UserActivityDTO full = idle;
    full.status = QStringLiteral("focusing");
    full.currentApp = QStringLiteral("Xcode");
    full.currentCategory = QStringLiteral("Coding");
    // A full record must come back unchanged through toJson and fromJson, which also checks that
    // the group id and start time are written and read back.
    full.sessionStartTime = QDateTime(QDate(2026, 3, 10), QTime(8, 30), QTimeZone::utc());
    full.elapsedSeconds = 1800;
    full.location = QStringLiteral("Office");
    full.groupSessionId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    full.focusLevel = 3;
    const QJsonObject encoded = full.toJson();
    EXPECT_EQ(encoded.value(QStringLiteral("session_start_time")).toString(),
              QStringLiteral("2026-03-10T08:30:00.000Z"));
    EXPECT_EQ(encoded.value(QStringLiteral("group_session_id")).toString(),
              QStringLiteral("11111111-2222-4333-8444-555555555555"));
    EXPECT_EQ(UserActivityDTO::fromJson(encoded), full);
    EXPECT_EQ(UserActivityDTO::fromJson(json), idle);
}

TEST(UserActivityRow, ReadsTheBackendsRowAndFailsWithoutARequiredKey)
{
    // Microsecond fractions are cut to milliseconds and offsets converted to UTC: .123456 becomes
    // 123 ms, and 10:00:30.5 at +01:00 becomes 09:00:30.500 UTC.
    const QJsonObject row = parse(R"({"user_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e","status":"focusing",
        "current_app":null,"current_category":"Coding","session_start_time":"2026-03-10T08:00:00.123456+00:00",
        "elapsed_seconds":3600,"location":null,"group_session_id":null,"focus_level":2,
        "updated_at":"2026-03-10T10:00:30.5+01:00"})");
    const UserActivityRow read = UserActivityRow::fromJson(row);
    EXPECT_EQ(uuidString(read.userId), QStringLiteral("0B9D3E5A-1C2F-4A6B-8D7E-9F0A1B2C3D4E"));
    EXPECT_FALSE(read.currentApp);
    EXPECT_EQ(read.currentCategory, QStringLiteral("Coding"));
    EXPECT_EQ(read.sessionStartTime, QDateTime(QDate(2026, 3, 10), QTime(8, 0, 0, 123), QTimeZone::utc()));
    EXPECT_EQ(read.updatedAt, QDateTime(QDate(2026, 3, 10), QTime(9, 0, 30, 500), QTimeZone::utc()));
    EXPECT_EQ(read.focusLevel, 2);

    // Each of these five keys is required. Nullable columns such as current_app may be null but
    // not of another type, as the number case after the loop shows.
    for (const char *key : {"user_id", "status", "elapsed_seconds", "focus_level", "updated_at"}) {
        QJsonObject missing = row;
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(UserActivityRow::fromJson(missing), json::DecodeError) << key;
    }
    QJsonObject wrongType = row;
    wrongType.insert(QStringLiteral("current_app"), 7);
    EXPECT_THROW(UserActivityRow::fromJson(wrongType), json::DecodeError);
}

TEST(AnyCodableValue, DecodesAnIntegerADoubleABooleanOrATextAndAnythingElseAsNull)
{
    // The payload mixes every JSON kind: whole numbers read as qint64 and 2.5 and 1e30 as doubles.
    // Arrays, objects and null all read as null.
    const QJsonObject payload =
        parse(R"({"i":3,"d":2.5,"b":true,"s":"deep3","a":[1],"o":{"x":1},"n":null,"big":1e30})");
    const FeedPayload read = feedPayloadFromJson(payload);
    EXPECT_EQ(read.value(QStringLiteral("i")), AnyCodableValue(qint64(3)));
    EXPECT_EQ(read.value(QStringLiteral("d")), AnyCodableValue(2.5));
    EXPECT_EQ(read.value(QStringLiteral("b")), AnyCodableValue(true));
    EXPECT_EQ(read.value(QStringLiteral("s")), AnyCodableValue(QStringLiteral("deep3")));
    EXPECT_EQ(read.value(QStringLiteral("big")), AnyCodableValue(1e30));
    for (const char *key : {"a", "o", "n"})
        EXPECT_TRUE(read.value(QString::fromLatin1(key)).isNull()) << key;
    // Integer 3 and double 3.0 are different cases, so comparisons depend on which kind the
    // decoder picked.
    EXPECT_NE(AnyCodableValue(qint64(3)), AnyCodableValue(3.0)) << "different cases";
    EXPECT_EQ(AnyCodableValue(), AnyCodableValue(nullptr));
    // Encoding back writes null for the keys that read as null and a plain number for the integer.
    EXPECT_EQ(toJson(read).value(QStringLiteral("n")), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(toJson(read).value(QStringLiteral("i")), QJsonValue(3));
}

TEST(ActivityFeedItem, DecodesWithoutReactionsAndTheFeedRowTakesTheJoinedName)
{
    const QJsonObject json = parse(R"({"id":"11111111-2222-4333-8444-555555555555",
        "actor_user_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e","event_type":"session_completed",
        "payload":{"deep_seconds":1200,"primary_app":"Xcode"},"created_at":"2026-03-10T09:00:00+00:00",
        "actor_display_name":"Omar"})");
    // Reactions are not part of this JSON, so a decoded item starts with empty counts and no
    // reactions of its own.
    const ActivityFeedItem item = ActivityFeedItem::fromJson(json);
    EXPECT_TRUE(item.reactionCounts.isEmpty());
    EXPECT_TRUE(item.myReactions.isEmpty());
    EXPECT_EQ(item.actorDisplayName, QStringLiteral("Omar"));
    EXPECT_EQ(ActivityFeedItem::fromJson(item.toJson()), item);

    // The feed query's form takes the actor's name from a joined profiles object instead of
    // actor_display_name; a null join leaves the name unset.
    QJsonObject row = json;
    row.remove(QStringLiteral("actor_display_name"));
    row.insert(QStringLiteral("profiles"), QJsonValue::Null);
    EXPECT_FALSE(FeedItemWithProfile::fromJson(row).toFeedItem().actorDisplayName) << "no profile, no name";
    row.insert(QStringLiteral("profiles"), QJsonObject{{QStringLiteral("display_name"), QStringLiteral("Omar")}});
    EXPECT_EQ(FeedItemWithProfile::fromJson(row).toFeedItem().actorDisplayName, QStringLiteral("Omar"));
    // payload and created_at stay required in the joined form.
    for (const char *key : {"payload", "created_at"}) {
        QJsonObject missing = row;
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(FeedItemWithProfile::fromJson(missing), json::DecodeError) << key;
    }
}

TEST(FeedEvents, TheSessionCompletedPayloadFromASession)
{
    // Active duration 1500 s and a deep2 maximum; the cases vary only the time to deep1.
    FocusSession session;
    session.activeDuration = 1500;
    session.maxLevel = FocusLevel::deep2;
    // The expected values equal active duration minus time to deep1, floored at zero and cut to
    // whole seconds. So 1500 − 300 = 1200, 1800 gives 0, none gives 0, and 1500 − 299.5 = 1200.5
    // becomes 1200.
    const struct
    {
        std::optional<double> timeToDeep1;
        qint64 deepSeconds;
    } cases[] = {{300.0, 1200}, {1800.0, 0}, {std::nullopt, 0}, {299.5, 1200}};
    for (const auto &c : cases) {
        session.timeToDeep1 = c.timeToDeep1;
        EXPECT_EQ(RealtimeActivityService::sessionCompletedPayload(session, true).value(QStringLiteral("deep_seconds")),
                  AnyCodableValue(c.deepSeconds))
            << c.timeToDeep1.value_or(-1);
    }
    // With no category, app or place, category and app read "unknown" and location is an empty
    // string, not null. active_duration stays a double, while focus_level is the integer 3 for
    // deep2.
    const FeedPayload bare = RealtimeActivityService::sessionCompletedPayload(session, true);
    EXPECT_EQ(bare.value(QStringLiteral("primary_category")), AnyCodableValue(QStringLiteral("unknown")));
    EXPECT_EQ(bare.value(QStringLiteral("primary_app")), AnyCodableValue(QStringLiteral("unknown")));
    EXPECT_EQ(bare.value(QStringLiteral("location")), AnyCodableValue(QString()));
    EXPECT_EQ(bare.value(QStringLiteral("active_duration")), AnyCodableValue(1500.0));
    EXPECT_EQ(bare.value(QStringLiteral("focus_level")), AnyCodableValue(qint64(3)));

    session.primaryCategory = AppCategory::contentCreation;
    session.primaryApp = QStringLiteral("Final Cut");
    session.location = QStringLiteral("Home");
    EXPECT_EQ(RealtimeActivityService::sessionCompletedPayload(session, true).value(QStringLiteral("location")),
              AnyCodableValue(QStringLiteral("Home")));
    // A final place name takes precedence over the session's location, and the category is written
    // as its display text.
    session.finalPlaceName = QStringLiteral("Studio");
    const FeedPayload named = RealtimeActivityService::sessionCompletedPayload(session, true);
    EXPECT_EQ(named.value(QStringLiteral("location")), AnyCodableValue(QStringLiteral("Studio")));
    EXPECT_EQ(named.value(QStringLiteral("primary_category")), AnyCodableValue(QStringLiteral("Content Creation")));
    // Without location sharing the place stays out, as for a session without one.
    EXPECT_EQ(RealtimeActivityService::sessionCompletedPayload(session, false).value(QStringLiteral("location")),
              AnyCodableValue(QString()));

    // 754.9 s is cut to 754, and the level is the fixed text deep3, since the function takes only
    // the seconds.
    EXPECT_EQ(RealtimeActivityService::deepFocusPayload(754.9),
              (FeedPayload{{QStringLiteral("focus_level"), AnyCodableValue(QStringLiteral("deep3"))},
                           {QStringLiteral("elapsed_seconds"), AnyCodableValue(qint64(754))}}));
}

TEST(Reaction, AllKeysAreRequiredAndTheKindStaysText)
{
    const QJsonObject json = parse(R"({"id":"11111111-2222-4333-8444-555555555555",
        "user_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e","feed_item_id":"22222222-2222-4333-8444-555555555555",
        "reaction_type":"heart","created_at":"2026-03-10T09:00:00Z"})");
    EXPECT_EQ(Reaction::fromJson(json).reactionType, QStringLiteral("heart"));
    // Every key, reaction_type included, is required; the loop removes each in turn.
    for (const QString &key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_THROW(Reaction::fromJson(missing), json::DecodeError) << key.toStdString();
    }
    // Raw-value lookups are exact: "heart" is kept as text on a Reaction yet is not a
    // ReactionType, and status names are case-sensitive.
    EXPECT_EQ(reactionTypeFromRawValue(QStringLiteral("strength")), ReactionType::strength);
    EXPECT_FALSE(reactionTypeFromRawValue(QStringLiteral("heart")));
    EXPECT_EQ(activityStatusFromRawValue(QStringLiteral("idle")), ActivityStatus::idle);
    EXPECT_FALSE(activityStatusFromRawValue(QStringLiteral("Idle")));
}
