// The group records: their JSON forms, the rules by which replies become published
// records, and the length text of a past group session.
#include "platform/Json.h"
#include "platform/Uuid.h"
#include "social/GroupSession.h"
#include "social/GroupSessionHistoryItem.h"
#include "social/GroupSessionServiceRows.h"
#include "social/JoinGroupResponse.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <functional>

using namespace tamlo;

namespace {

// Fixed lower-case identifiers; some tests turn them to upper case to check that decoding accepts
// either case and that encoding writes upper case.
const QString kGroup = QStringLiteral("5d2c7a10-3e4f-4b8a-9c6d-1e2f3a4b5c6d");
const QString kJane = QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14");
const QString kOmar = QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e");

// Parses text as a JSON object; a parse error is recorded as a non-fatal test failure that shows
// the text, and the test goes on with the empty object Qt returns for a failed parse.
QJsonObject object(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return doc.object();
}

// Makes no parse check: text that is not a JSON array yields an empty array. The result is
// returned as a QJsonValue so that it can be passed straight to decodeGroupSessionHistory.
QJsonValue array(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// Dereferences parseUuid's result without checking it, so this may only be called with texts known
// to be UUIDs.
QUuid id(const QString &text)
{
    return *parseUuid(text);
}

// Every time in these tests falls on one fixed UTC day. For example, at(10, 5) is 10:05:00 UTC,
// the ended_at of historyRow.
QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute, second), QTimeZone::utc());
}

// A history row in the backend's form with the given participants part.
QString historyRow(const QString &participants)
{
    // The row starts at 09:00 and ends at 10:05. The participants text is spliced in right after
    // ended_at, so it must be empty or begin with a comma.
    return QStringLiteral(R"({"session_id":"%1","status":"ended","created_by":"%2",
                             "created_at":"2026-03-10T09:00:00.000000+00:00",
                             "ended_at":"2026-03-10T10:05:00.000000+00:00"%3})")
        .arg(kGroup, kJane, participants);
}

// The history reply of one such row.
QJsonValue historyReply(const QString &participants)
{
    // Wraps the single row in a list, which is the shape the history decoder expects.
    return array(QStringLiteral("[%1]").arg(historyRow(participants)));
}

} // namespace

TEST(GroupSessionHistoryItem, DurationTextCutsToWholeMinutesAndNeverFoldsHoursIntoDays)
{
    // One length in seconds and the text it is expected to give.
    struct Case
    {
        double seconds;
        const char *text;
    };
    // Traced cases: 3599.9 s gives 59m because minutes are cut, not rounded. 7530 s is 2·3600 +
    // 5·60 + 30, which gives 2h 5m. 93600 s stays 26h 0m. The negative lengths -90 s and -3661 s
    // are both expected as -1m.
    const Case cases[] = {{30, "0m"},      {59.9, "0m"},      {3599, "59m"}, {3599.9, "59m"}, {3600, "1h 0m"},
                          {7530, "2h 5m"}, {93600, "26h 0m"}, {-90, "-1m"},  {-3661, "-1m"}};
    for (const Case &c : cases) {
        GroupSessionHistoryItem item;
        item.createdAt = at(9, 0);
        // The product is cast to whole milliseconds, so 59.9 s becomes exactly 59900 ms.
        item.endedAt = item.createdAt.addMSecs(qint64(c.seconds * 1000));
        // "Now" is 23:00, well past every end time. A result that wrongly used it instead of
        // endedAt would show up as extra hours.
        EXPECT_EQ(item.durationText(at(23, 0)), QString::fromLatin1(c.text)) << c.seconds << " s";
    }
}

// Without endedAt, the length runs from 09:00 to the given now, 10:12:59. That is 1h 12m 59s, and
// the 59 s are cut off.
TEST(GroupSessionHistoryItem, ARunningSessionIsMeasuredToNow)
{
    GroupSessionHistoryItem item;
    item.createdAt = at(9, 0);
    EXPECT_EQ(item.durationText(at(10, 12, 59)), QStringLiteral("1h 12m"));
}

TEST(GroupSessionHistoryItem, ARowWithoutParticipantsBecomesAnItemWithAnEmptyList)
{
    // QString() leaves the participants key out entirely; the second text sends it as an explicit
    // null.
    for (const QString &participants : {QString(), QStringLiteral(R"(,"participants":null)")}) {
        const auto rows = decodeGroupSessionHistory(historyReply(participants));
        ASSERT_EQ(rows.size(), 1);
        // The decoded row keeps the absent participants as an empty optional; only fromRow turns
        // that into an empty list.
        EXPECT_FALSE(rows.first().participants.has_value());
        const GroupSessionHistoryItem item = GroupSessionHistoryItem::fromRow(rows.first());
        EXPECT_EQ(item.id, id(kGroup));
        EXPECT_EQ(item.status, QStringLiteral("ended"));
        EXPECT_EQ(item.createdBy, id(kJane));
        // The end time is read from the row's microsecond text with its +00:00 offset.
        EXPECT_EQ(item.endedAt, at(10, 5));
        EXPECT_TRUE(item.participants.isEmpty());
    }
}

TEST(GroupSessionHistoryItem, ParticipantsKeepTheRowsOrderAndTheirOptionalFields)
{
    // Omar is listed first although he joined a minute after Jane, so the list must keep the
    // reply's order rather than sort by time.
    const auto rows = decodeGroupSessionHistory(historyReply(QStringLiteral(R"(,"participants":[
        {"user_id":"%1","display_name":"Omar","joined_at":"2026-03-10T09:01:00+00:00","left_at":null},
        {"user_id":"%2","display_name":"Jane","joined_at":"2026-03-10T09:00:00+00:00",
         "left_at":"2026-03-10T10:00:00+00:00","duration_seconds":3600}])")
                                                                 .arg(kOmar, kJane)));
    ASSERT_EQ(rows.size(), 1);
    const GroupSessionHistoryItem item = GroupSessionHistoryItem::fromRow(rows.first());
    ASSERT_EQ(item.participants.size(), 2);
    // Omar's null left_at and his missing duration_seconds both become empty optionals.
    EXPECT_EQ(item.participants[0], (GroupHistoryParticipant{id(kOmar), QStringLiteral("Omar"), at(9, 1), {}, {}}));
    // The duration is taken as sent, 3600, alongside Jane's end time.
    EXPECT_EQ(item.participants[1],
              (GroupHistoryParticipant{id(kJane), QStringLiteral("Jane"), at(9, 0), at(10, 0), 3600}));
}

TEST(GroupRecords, UnreadableFieldsFailTheWholeReply)
{
    struct Case
    {
        const char *what;
        // The decoded value is thrown away; only whether the call throws is checked.
        std::function<void()> decode;
    };
    const Case cases[] = {
        {"history participant without a name",
         [] {
             decodeGroupSessionHistory(historyReply(QStringLiteral(R"(,"participants":[
                 {"user_id":"%1","display_name":null,"joined_at":"2026-03-10T09:01:00+00:00"}])")
                                                        .arg(kOmar)));
         }},
        {"history row with a session id that is no UUID",
         [] {
             // Swaps the valid session id for a text that is not a UUID, leaving the rest of the
             // row intact.
             decodeGroupSessionHistory(
                 array(QStringLiteral("[%1]").arg(historyRow({}).replace(kGroup, QStringLiteral("g1")))));
         }},
        {"history reply that is no list", [] { decodeGroupSessionHistory(QJsonObject()); }},
        {"group without status",
         [] {
             GroupSession::fromJson(
                 object(QStringLiteral(R"({"id":"%1","created_by":"%2","created_at":"2026-03-10T09:00:00+00:00"})")
                            .arg(kGroup, kJane)));
         }},
        {"group without creator",
         [] {
             GroupSession::fromJson(
                 object(QStringLiteral(R"({"id":"%1","status":"active","created_at":"2026-03-10T09:00:00+00:00"})")
                            .arg(kGroup)));
         }},
        {"group with an unreadable start",
         [] {
             GroupSession::fromJson(
                 object(QStringLiteral(R"({"id":"%1","status":"active","created_by":"%2","created_at":"yesterday"})")
                            .arg(kGroup, kJane)));
         }},
        {"state participant without joined_at",
         [] {
             // The participant has a user_id but no joined_at, which is expected to reject the
             // whole state reply.
             GroupStateResponse::fromJson(object(QStringLiteral(R"({"participants":[{"user_id":"%1"}]})").arg(kOmar)));
         }},
        {"join reply with a group id that is no UUID",
         [] { JoinGroupResponse::fromJson(object(QStringLiteral(R"({"group_id":"g1"})"))); }},
    };
    // Every case must throw json::DecodeError; a partial record returned instead counts as a
    // failure.
    for (const Case &c : cases)
        EXPECT_THROW(c.decode(), json::DecodeError) << c.what;
}

TEST(GroupSession, DecodesWithoutEndAndInEitherLetterCase)
{
    // The creator id is sent in upper case but must equal the lower-case id once decoded.
    const GroupSession group =
        GroupSession::fromJson(object(QStringLiteral(R"({"id":"%1","status":"active","created_by":"%2",
                                  "created_at":"2026-03-10T09:00:00.123456+00:00"})")
                                          .arg(kGroup, kJane.toUpper())));
    EXPECT_EQ(group.id, id(kGroup));
    EXPECT_EQ(group.createdBy, id(kJane));
    // The fraction .123456 s is kept to the millisecond, which is 123 ms.
    EXPECT_EQ(group.createdAt, at(9, 0).addMSecs(123));
    // A missing ended_at decodes as an empty optional, not as an invalid time.
    EXPECT_FALSE(group.endedAt.has_value());
}

TEST(GroupRecords, EncodeWithUpperCaseIdentifiersAndLeaveAbsentValuesOut)
{
    const GroupSession group{id(kGroup), QStringLiteral("active"), id(kJane), at(9, 0), std::nullopt};
    // created_at is written with milliseconds and a Z suffix, and the empty endedAt gives no
    // ended_at key at all.
    EXPECT_EQ(group.toJson(), object(QStringLiteral(R"({"id":"%1","status":"active","created_by":"%2",
                                                         "created_at":"2026-03-10T09:00:00.000Z"})")
                                         .arg(kGroup.toUpper(), kJane.toUpper())));
    // Encoding and then decoding must give back an equal record.
    EXPECT_EQ(GroupSession::fromJson(group.toJson()), group);

    const GroupParticipant participant{id(kGroup), id(kOmar), at(9, 1), std::nullopt, std::nullopt};
    // QJsonObject keys come back sorted, so this checks that exactly these three keys are written
    // and that the two empty optionals are left out.
    EXPECT_EQ(participant.toJson().keys(),
              (QStringList{QStringLiteral("joined_at"), QStringLiteral("session_id"), QStringLiteral("user_id")}));
    EXPECT_EQ(GroupParticipant::fromJson(participant.toJson()), participant);

    const GroupHistoryParticipant past{id(kOmar), QStringLiteral("Omar"), at(9, 1), at(9, 31), 1800};
    EXPECT_EQ(GroupHistoryParticipant::fromJson(past.toJson()), past);

    // A default reply has every field empty and so encodes to an empty object.
    EXPECT_EQ(JoinGroupResponse().toJson(), QJsonObject());
    const JoinGroupResponse joined{QStringLiteral("joined"), std::nullopt, id(kGroup)};
    EXPECT_EQ(JoinGroupResponse::fromJson(joined.toJson()), joined);
}

TEST(JoinGroupResponse, AnEmptyObjectDecodesWithEveryFieldAbsent)
{
    EXPECT_EQ(JoinGroupResponse::fromJson(QJsonObject()), JoinGroupResponse());
    // An explicit null for each field decodes the same as a missing key.
    EXPECT_EQ(JoinGroupResponse::fromJson(object(R"({"status":null,"error":null,"group_id":null})")),
              JoinGroupResponse());
}

TEST(GroupStateResponse, ParticipantsBelongToTheGroupAskedForAndKeepAnAbsentName)
{
    const GroupStateResponse response = GroupStateResponse::fromJson(object(QStringLiteral(R"({
        "group":{"id":"%1","status":"active","created_by":"%2","created_at":"2026-03-10T09:00:00+00:00","ended_at":null},
        "participants":[{"user_id":"%3","joined_at":"2026-03-10T09:01:00+00:00","display_name":null}]})")
                                                                                .arg(kGroup, kJane, kOmar)));
    ASSERT_TRUE(response.group && response.participants);
    // This id matches nothing in the reply, so the session id of the participant can only have
    // come from the argument.
    const QUuid asked = id(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    const GroupParticipant participant = response.participants->first().toGroupParticipant(asked);
    // The null display_name stays empty, and the session id is the one asked for, not the id of
    // the group in the reply.
    EXPECT_EQ(participant, (GroupParticipant{asked, id(kOmar), at(9, 1), std::nullopt, std::nullopt}));
}
