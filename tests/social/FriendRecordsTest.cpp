// The JSON forms of the friend records and the rules by which backend rows become them.
#include "platform/Json.h"
#include "platform/Uuid.h"
#include "social/FriendProfile.h"
#include "social/FriendRequest.h"
#include "social/FriendServiceRows.h"
#include "social/SendFriendRequestResponse.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <functional>

using namespace tamlo;

namespace {

// Lower-case ids as the backend sends them; toJson writes them in upper case, as the expectations
// below show.
const QString kOmar = QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e");
const QString kJane = QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14");
const QString kRequest = QStringLiteral("a1b2c3d4-e5f6-4789-9abc-def012345678");

// Fails the current test on invalid JSON. It returns the root as either an array or an object
// value, so list decoders can be fed both and must reject the wrong one.
QJsonValue parse(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QJsonObject object(const char *text)
{
    return parse(text).toObject();
}

// Dereferences without a check, so it is used only on the three constant ids above.
QUuid id(const QString &text)
{
    return *parseUuid(text);
}

} // namespace

TEST(FriendProfile, JsonHasTheBackendsKeysAndLeavesAbsentStatusOut)
{
    // friend_code keeps its case through toJson; only the id is upper-cased.
    const FriendProfile withStatus{id(kOmar), QStringLiteral("Omar"), QStringLiteral("omar2345"),
                                   QStringLiteral("a compiler")};
    const FriendProfile without{id(kOmar), QStringLiteral("Omar"), QString(), std::nullopt};
    EXPECT_EQ(withStatus.toJson(), object(R"({"id":"0B9D3E5A-1C2F-4A6B-8D7E-9F0A1B2C3D4E","display_name":"Omar",
                                              "friend_code":"omar2345","building_status":"a compiler"})"));
    // QJsonObject lists its keys sorted, and an absent status leaves building_status out rather
    // than writing null.
    EXPECT_EQ(without.toJson().keys(),
              (QStringList{QStringLiteral("display_name"), QStringLiteral("friend_code"), QStringLiteral("id")}));
    EXPECT_EQ(FriendProfile::fromJson(withStatus.toJson()), withStatus);
    EXPECT_EQ(FriendProfile::fromJson(without.toJson()), without);
}

TEST(FriendProfile, EqualityAndHashTakeAllFourFields)
{
    const FriendProfile a{id(kOmar), QStringLiteral("Omar"), QStringLiteral("omar2345"), QStringLiteral("a compiler")};
    FriendProfile b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Changing or clearing only the status breaks equality, so a status update alone makes two
    // profiles differ.
    b.buildingStatus = QStringLiteral("a linker");
    EXPECT_NE(a, b);
    b.buildingStatus.reset();
    EXPECT_NE(a, b);
}

TEST(FriendRecords, MissingOrMistypedKeysMakeTheRecordUnreadable)
{
    struct Case
    {
        const char *what;
        std::function<void()> decode;
    };
    // Each case must throw json::DecodeError: a missing required key, an id or date that does not
    // parse, null where text is required, or a number where text is expected.
    const Case cases[] = {
        {"profile without id", [] { FriendProfile::fromJson(object(R"({"display_name":"O","friend_code":"c"})")); }},
        {"profile id not a UUID",
         [] { FriendProfile::fromJson(object(R"({"id":"omar","display_name":"O","friend_code":"c"})")); }},
        {"profile name null",
         [] {
             FriendProfile::fromJson(
                 object(R"({"id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e","display_name":null,"friend_code":"c"})"));
         }},
        {"profile status a number",
         [] {
             FriendProfile::fromJson(object(
                 R"({"id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e","display_name":"O","friend_code":"c","building_status":3})"));
         }},
        {"request without created_at",
         [] {
             FriendRequest::fromJson(object(
                 R"({"id":"a1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
                                               "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending"})"));
         }},
        {"request date not a timestamp",
         [] {
             FriendRequest::fromJson(object(
                 R"({"id":"a1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
                                               "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending",
                                               "created_at":"yesterday"})"));
         }},
        {"response friend_id not a UUID",
         [] { SendFriendRequestResponse::fromJson(object(R"({"friend_id":"omar"})")); }},
        {"response status a number", [] { SendFriendRequestResponse::fromJson(object(R"({"status":1})")); }},
    };
    for (const Case &c : cases)
        EXPECT_THROW(c.decode(), json::DecodeError) << c.what;
}

TEST(FriendRequest, JsonRoundTripsWithAndWithoutOptionals)
{
    // The 250 ms fraction is kept and written with three digits and a Z suffix.
    const QDateTime created(QDate(2026, 3, 1), QTime(10, 0, 0, 250), QTimeZone::utc());
    const FriendRequest full{id(kRequest),          id(kOmar), id(kJane),           QStringLiteral("pending"),
                             QStringLiteral("hi!"), created,   created.addSecs(60), QStringLiteral("Omar")};
    const QJsonObject json = full.toJson();
    EXPECT_EQ(json.value(QStringLiteral("created_at")).toString(), QStringLiteral("2026-03-01T10:00:00.250Z"));
    const FriendRequest back = FriendRequest::fromJson(json);
    EXPECT_EQ(back.id, full.id);
    EXPECT_EQ(back.senderId, full.senderId);
    EXPECT_EQ(back.receiverId, full.receiverId);
    EXPECT_EQ(back.message, full.message);
    EXPECT_EQ(back.createdAt, full.createdAt);
    EXPECT_EQ(back.respondedAt, full.respondedAt);
    EXPECT_EQ(back.senderDisplayName, full.senderDisplayName);

    // Unset optionals are left out of the JSON instead of written as null, and they read back as
    // unset.
    FriendRequest bare = full;
    bare.message.reset();
    bare.respondedAt.reset();
    bare.senderDisplayName.reset();
    EXPECT_EQ(bare.toJson().keys(),
              (QStringList{QStringLiteral("created_at"), QStringLiteral("id"), QStringLiteral("receiver_id"),
                           QStringLiteral("sender_id"), QStringLiteral("status")}));
    const FriendRequest bareBack = FriendRequest::fromJson(bare.toJson());
    EXPECT_FALSE(bareBack.message || bareBack.respondedAt || bareBack.senderDisplayName);
}

TEST(SendFriendRequestResponse, EveryFieldIsOptional)
{
    // Absent keys, explicit nulls and unknown keys such as extra all give the default response.
    EXPECT_EQ(SendFriendRequestResponse::fromJson(QJsonObject()), SendFriendRequestResponse());
    EXPECT_EQ(SendFriendRequestResponse::fromJson(object(R"({"status":null,"error":null,"friend_id":null,"extra":1})")),
              SendFriendRequestResponse());
    // An upper-case receiver_id still equals the lower-case constant, because UUIDs compare by
    // value.
    const SendFriendRequestResponse full = SendFriendRequestResponse::fromJson(
        object(R"({"status":"auto_accepted","error":"x","friend_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
                   "display_name":"Omar","receiver_id":"6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"})"));
    EXPECT_EQ(full.status, QStringLiteral("auto_accepted"));
    EXPECT_EQ(full.error, QStringLiteral("x"));
    EXPECT_EQ(full.friendId, id(kOmar));
    EXPECT_EQ(full.displayName, QStringLiteral("Omar"));
    EXPECT_EQ(full.receiverId, id(kJane));
    EXPECT_EQ(SendFriendRequestResponse::fromJson(full.toJson()), full);
    // A default response encodes to an empty object, the counterpart of leaving unset fields out.
    EXPECT_TRUE(SendFriendRequestResponse().toJson().isEmpty());
}

TEST(FriendshipRows, BecomeProfilesOnlyWithAJoinedProfile)
{
    // Three rows: a full join, a null join, and a join whose fields are all null.
    const QList<FriendProfile> profiles = decodeFriendProfiles(parse(R"([
        {"friend_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
         "profiles":{"id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e","display_name":"Omar","friend_code":"omar2345","building_status":"x"}},
        {"friend_id":"c3a1e0f2-7b64-4d2a-8e19-5f0b3c2d1a98","profiles":null},
        {"friend_id":"9e8d7c6b-5a49-4382-a716-0f1e2d3c4b5a",
         "profiles":{"id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","display_name":null,"friend_code":null,"building_status":null}}
    ])"));
    // The null-join row is dropped without error, leaving two profiles.
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0],
              (FriendProfile{id(kOmar), QStringLiteral("Omar"), QStringLiteral("omar2345"), QStringLiteral("x")}));
    // The joined profile's id counts, not the row's friend_id; missing names read "User".
    EXPECT_EQ(profiles[1], (FriendProfile{id(kJane), QStringLiteral("User"), QString(), std::nullopt}));

    // A list of only null joins decodes to an empty list, whereas a row without friend_id, or a
    // root that is not an array, throws.
    EXPECT_TRUE(decodeFriendProfiles(parse(R"([{"friend_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e","profiles":null}])"))
                    .isEmpty());
    EXPECT_THROW(decodeFriendProfiles(parse(R"([{"profiles":null}])")), json::DecodeError);
    EXPECT_THROW(decodeFriendProfiles(parse(R"({"friend_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e"})")),
                 json::DecodeError);
}

TEST(FriendRequestRows, TakeTheSendersNameFromTheJoin)
{
    // Rows with a named join, a null join and a join with a null name; the timestamps use
    // microseconds, an offset and a space separator.
    const QList<FriendRequest> requests = decodeFriendRequests(parse(R"([
        {"id":"a1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
         "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending","message":null,
         "created_at":"2026-03-01T10:00:00.123456+00:00","responded_at":null,"profiles":{"display_name":"Omar"}},
        {"id":"b1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
         "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending","message":"hi",
         "created_at":"2026-03-01T09:00:00+01:00","responded_at":"2026-03-02 10:00:00Z","profiles":null},
        {"id":"c1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
         "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending",
         "created_at":"2026-03-01T08:00:00Z","profiles":{"display_name":null}}
    ])"));
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].id, id(kRequest));
    EXPECT_EQ(requests[0].senderDisplayName, QStringLiteral("Omar"));
    // The microsecond fraction .123456 is kept as 123 ms.
    EXPECT_EQ(requests[0].createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 123), QTimeZone::utc()));
    EXPECT_FALSE(requests[0].message);
    EXPECT_FALSE(requests[1].senderDisplayName);
    EXPECT_EQ(requests[1].message, QStringLiteral("hi"));
    // 09:00 at +01:00 is 08:00 UTC, and a space in place of T is accepted in responded_at.
    EXPECT_EQ(requests[1].createdAt, QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc()));
    EXPECT_EQ(requests[1].respondedAt, QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc()));
    // A joined profile with a null display_name leaves the name unset, unlike friend rows, which
    // fall back to "User".
    EXPECT_FALSE(requests[2].senderDisplayName);
}

TEST(FriendRequestRows, OneBadRowFailsTheWholeList)
{
    // One bad row makes the whole call throw, even when an earlier row is valid, as in the first
    // list.
    const char *badRows[] = {
        // no created_at
        R"([{"id":"a1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
             "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending","created_at":"2026-03-01T08:00:00Z"},
            {"id":"b1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
             "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending"}])",
        // an identifier that is no UUID
        R"([{"id":"42","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
             "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending","created_at":"2026-03-01T08:00:00Z"}])",
        // a joined profile that is not an object
        R"([{"id":"a1b2c3d4-e5f6-4789-9abc-def012345678","sender_id":"0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e",
             "receiver_id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","status":"pending","created_at":"2026-03-01T08:00:00Z",
             "profiles":"Omar"}])",
        // a row that is not an object
        R"([1])",
    };
    for (const char *rows : badRows)
        EXPECT_THROW(decodeFriendRequests(parse(rows)), json::DecodeError) << rows;
}

TEST(ProfileRows, PrivacyNeedsItsFlagAndStatusMayBeNull)
{
    // share_location must be a real boolean; null and text both throw.
    EXPECT_TRUE(PrivacyRow::fromJson(object(R"({"share_location":true})")).shareLocation);
    EXPECT_THROW(PrivacyRow::fromJson(object(R"({"share_location":null})")), json::DecodeError);
    EXPECT_THROW(PrivacyRow::fromJson(object(R"({"share_location":"yes"})")), json::DecodeError);
    EXPECT_EQ(StatusRow::fromJson(object(R"({"building_status":"a boat"})")).buildingStatus, QStringLiteral("a boat"));
    // building_status may be null or absent, and both read as unset.
    EXPECT_FALSE(StatusRow::fromJson(object(R"({"building_status":null})")).buildingStatus);
    EXPECT_FALSE(StatusRow::fromJson(QJsonObject()).buildingStatus);
}

TEST(BuildingStatusParams, ClearingSendsAnEmptyObject)
{
    // With no status the params encode as an empty object, so clearing sends no new_status key;
    // given text is sent unchanged, surrounding whitespace and emoji included.
    EXPECT_EQ(BuildingStatusParams{}.toJson(), QJsonObject());
    const QString text = QStringLiteral("  a boat 🚤 \n");
    EXPECT_EQ(BuildingStatusParams{text}.toJson(), (QJsonObject{{QStringLiteral("new_status"), text}}));
}
