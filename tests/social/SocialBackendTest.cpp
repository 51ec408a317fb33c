// The social backend double makes the checks a real backend makes, so a client
// that names the wrong person or speaks the procedures wrong fails here.
#include "SocialBackend.h"
#include "backend/BackendFixture.h"

#include "platform/Uuid.h"

#include <QJsonArray>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// A fixture built on BackendFixture that adds Lena and Theo, makes Jane and Omar friends and
// leaves one pending request from Lena to Jane. gtest builds a fresh fixture for each test, so a
// code generated in one test is gone in the next.
class SocialContract : public BackendFixture
{
protected:
    const QUuid lena = QUuid::fromString(QStringLiteral("c3a1e0f2-7b64-4d2a-8e19-5f0b3c2d1a98"));
    const QUuid theo = QUuid::fromString(QStringLiteral("9e8d7c6b-5a49-4382-a716-0f1e2d3c4b5a"));
    // Base classes are built before members, so the backend exists when the social tables are
    // installed into it.
    SocialBackend social = installSocialBackend(backend);
    // Id of Lena's request to Jane; the life-cycle test reads its status after the automatic
    // accept.
    QUuid lenasRequest;

    SocialContract()
    {
        social.addProfile(jane.id, QStringLiteral("Jane"), QStringLiteral("jane2345"));
        // Omar gets no friend code, so generate_friend_code has to make one the first time he
        // asks, and until then no code finds him.
        social.addProfile(omar.id, QStringLiteral("Omar"), std::nullopt);
        social.addProfile(lena, QStringLiteral("Lena"), QStringLiteral("lena2345"));
        social.addProfile(theo, QStringLiteral("Theo"), QStringLiteral("theo2345"));
        social.makeFriends(jane.id, omar.id);
        // Lena is the asker. Her pending request lets Jane see Lena's profile, and it turns Jane's
        // later request to Lena into an automatic accept.
        lenasRequest = social.addFriendRequest(lena, jane.id, clock.now());
    }

    // Calls a procedure through the fixture's client and waits for the reply. The result holds
    // either the JSON value or a BackendError.
    BackendResult<QJsonValue> rpc(const QString &name, const QJsonObject &params)
    {
        return run<QJsonValue>([&](QObject *c, auto done) { client.rpc(name, params, c, done); });
    }

    // Reduces rows to the sorted first four characters of one column, so assertions compare short
    // prefixes in any order. For example, Lena's id "c3a1e0f2-..." becomes "c3a1". A row without
    // the key yields an empty string.
    QStringList ids(const QJsonValue &rows, const QString &key = QStringLiteral("id"))
    {
        QStringList out;
        for (const QJsonValue &row : rows.toArray())
            out.append(row.toObject().value(key).toString().left(4));
        // Sorting keeps the check independent of the order in which rows come back.
        out.sort();
        return out;
    }
};

} // namespace

TEST_F(SocialContract, PeopleSeeOnlyTheirOwnTheirFriendsAndTheirAskersRows)
{
    signIn(jane);
    // Jane sees three profiles: her own, her friend's and that of Lena, who asked her. Theo's
    // profile, starting "9e8d", is missing because he is neither a friend nor an asker.
    EXPECT_EQ(ids(value(execute(RestQuery(QStringLiteral("profiles")).select(QStringLiteral("id, display_name"))))),
              (QStringList{QStringLiteral("0b9d"), QStringLiteral("6f1c"), QStringLiteral("c3a1")}));
    // The friendship is read from Jane's side, so friend_id carries the other person's id.
    EXPECT_EQ(ids(value(execute(RestQuery(QStringLiteral("friendships")))), QStringLiteral("friend_id")),
              QStringList{QStringLiteral("0b9d")});
    // Only Lena's request exists, and Jane is its receiver.
    EXPECT_EQ(value(execute(RestQuery(QStringLiteral("friend_requests")))).toArray().size(), 1);

    signIn(omar);
    // Omar is neither sender nor receiver of Lena's request, so his list is empty.
    EXPECT_TRUE(value(execute(RestQuery(QStringLiteral("friend_requests")))).toArray().isEmpty());
    // Omar's own code is made on first use and then kept.
    EXPECT_EQ(
        value(rpc(QStringLiteral("generate_friend_code"), {{QStringLiteral("target_user_id"), uuidString(omar.id)}})),
        QJsonValue(QStringLiteral("0b9d3e5a")));
    // The generated code is written into Omar's profile, which is why later calls return the same
    // code.
    EXPECT_EQ(social.profile(omar.id)->value(QStringLiteral("friend_code")).toString(), QStringLiteral("0b9d3e5a"));

    // Nobody signed in sees nothing; another person's profile cannot be changed.
    client.setSession(std::nullopt);
    // Without a session the read yields an empty list, not a row of anybody's.
    EXPECT_TRUE(value(execute(RestQuery(QStringLiteral("profiles")))).toArray().isEmpty());
    signIn(omar);
    // Omar's update is filtered to Jane's row; the check below shows her share_location is still
    // false afterwards.
    value(execute(RestQuery(QStringLiteral("profiles"))
                      .update({{QStringLiteral("share_location"), true}})
                      .eq(QStringLiteral("id"), jane.id)));
    EXPECT_FALSE(social.profile(jane.id)->value(QStringLiteral("share_location")).toBool());
}

TEST_F(SocialContract, EmbeddingMustNameItsForeignKey)
{
    signIn(jane);
    // Embedding profiles without naming a foreign key is refused with PGRST201, PostgREST's code
    // for several possible relationships. A client must spell out which relationship it means.
    const BackendError ambiguous =
        error(execute(RestQuery(QStringLiteral("friendships")).select(QStringLiteral("friend_id, profiles(id)"))));
    EXPECT_EQ(ambiguous.code, QStringLiteral("PGRST201"));
    // Naming friend_requests_sender_profile_fkey picks the sender, so Lena's request embeds Lena's
    // profile under the key "profiles".
    const QJsonArray rows =
        value(execute(RestQuery(QStringLiteral("friend_requests"))
                          .select(QStringLiteral("id, profiles!friend_requests_sender_profile_fkey(display_name)"))))
            .toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("profiles")).toObject().value(QStringLiteral("display_name")),
              QJsonValue(QStringLiteral("Lena")));
}

TEST_F(SocialContract, ProceduresRefuseWhatARealBackendRefuses)
{
    // One refused call: the caller's state, the procedure and parameters, the expected HTTP status
    // and error code, and whether the double records the call among its refusals.
    struct Case
    {
        const char *what;
        bool signedIn;
        QString procedure;
        QJsonObject params;
        int status;
        QString code;
        bool refusal; // recorded as a wrong identifier
    };
    // 42501 is PostgreSQL's insufficient_privilege and 22P02 its invalid text representation;
    // PGRST202 means no procedure matched. A renamed parameter and an added one are both expected
    // to match no procedure.
    const Case cases[] = {
        {"anonymous caller",
         false,
         QStringLiteral("send_friend_request"),
         {{QStringLiteral("code"), QStringLiteral("lena2345")}},
         401,
         QStringLiteral("42501"),
         false},
        {"someone else's code",
         true,
         QStringLiteral("generate_friend_code"),
         {{QStringLiteral("target_user_id"), uuidString(omar.id)}},
         403,
         QStringLiteral("42501"),
         true},
        {"a wrong parameter name",
         true,
         QStringLiteral("generate_friend_code"),
         {{QStringLiteral("user_id"), uuidString(jane.id)}},
         404,
         QStringLiteral("PGRST202"),
         false},
        {"an extra parameter",
         true,
         QStringLiteral("remove_friend"),
         {{QStringLiteral("target_friend_id"), uuidString(omar.id)}, {QStringLiteral("user_id"), uuidString(jane.id)}},
         404,
         QStringLiteral("PGRST202"),
         false},
        {"an identifier that is no UUID",
         true,
         QStringLiteral("block_user"),
         {{QStringLiteral("target_id"), QStringLiteral("omar")}},
         400,
         QStringLiteral("22P02"),
         false},
        {"answering a request one sent",
         true,
         QStringLiteral("accept_friend_request"),
         {{QStringLiteral("request_id"), QStringLiteral("SENT")}},
         403,
         QStringLiteral("42501"),
         true},
        {"answering a request that does not exist",
         true,
         QStringLiteral("reject_friend_request"),
         {{QStringLiteral("request_id"), uuidString(newUuid())}},
         403,
         QStringLiteral("42501"),
         true},
    };
    // Jane's own request to Theo. The case for answering a request one sent uses its id, because
    // Jane may not accept what she herself sent.
    const QUuid sent = social.addFriendRequest(jane.id, theo, clock.now());
    int refusals = 0;
    // Each case is copied, so rewriting its request_id below leaves the table untouched.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (c.params.value(QStringLiteral("request_id")) == QJsonValue(QStringLiteral("SENT")))
            c.params.insert(QStringLiteral("request_id"), uuidString(sent));
        // Every case sets its own session, so a sign-in does not carry over from one case to the
        // next.
        if (c.signedIn)
            signIn(jane);
        else
            client.setSession(std::nullopt);
        const BackendError e = error(rpc(c.procedure, c.params));
        EXPECT_EQ(e.httpStatus, c.status);
        EXPECT_EQ(e.code, c.code);
        // Only cases flagged in the table add to the double's record. Comparing the count after
        // every case ties each refusal to the case that caused it.
        refusals += c.refusal ? 1 : 0;
        EXPECT_EQ(social.refusals().size(), refusals);
    }
    // The refused accept of her own request left it pending.
    EXPECT_EQ(social.friendRequest(sent)->value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
}

TEST_F(SocialContract, RequestsFollowTheirLifeCycle)
{
    signIn(jane);
    // Lower-case identifiers name the same person.
    EXPECT_EQ(value(rpc(QStringLiteral("generate_friend_code"),
                        {{QStringLiteral("target_user_id"), uuidStringLower(jane.id)}})),
              QJsonValue(QStringLiteral("jane2345")));
    // Sends a friend request by code as the current user and returns the reply, which carries
    // either "status" or "error".
    const auto reply = [&](const QString &code) {
        return value(rpc(QStringLiteral("send_friend_request"), {{QStringLiteral("code"), code}})).toObject();
    };
    // No profile has this code.
    EXPECT_EQ(reply(QStringLiteral("nobody12")).value(QStringLiteral("error")),
              QJsonValue(QStringLiteral("user_not_found")));
    // Omar was added without a code and none is generated in this test, so this string finds
    // nobody.
    EXPECT_EQ(reply(QStringLiteral("0b9d3e5a")).value(QStringLiteral("error")),
              QJsonValue(QStringLiteral("user_not_found")));
    EXPECT_EQ(reply(QStringLiteral("theo2345")).value(QStringLiteral("status")),
              QJsonValue(QStringLiteral("request_sent")));
    // A second request to Theo while the first is pending is answered with an error.
    EXPECT_EQ(reply(QStringLiteral("theo2345")).value(QStringLiteral("error")),
              QJsonValue(QStringLiteral("request_already_sent")));
    // Lena already asked Jane, so Jane asking Lena accepts Lena's request instead of making a new
    // one, and the reply names Lena.
    const QJsonObject accepted = reply(QStringLiteral("lena2345"));
    EXPECT_EQ(accepted.value(QStringLiteral("status")), QJsonValue(QStringLiteral("auto_accepted")));
    EXPECT_EQ(accepted.value(QStringLiteral("display_name")), QJsonValue(QStringLiteral("Lena")));
    EXPECT_TRUE(social.areFriends(jane.id, lena));
    EXPECT_EQ(social.friendRequest(lenasRequest)->value(QStringLiteral("status")).toString(),
              QStringLiteral("accepted"));
    // Once they are friends, the same code reports already_friends.
    EXPECT_EQ(reply(QStringLiteral("lena2345")).value(QStringLiteral("error")),
              QJsonValue(QStringLiteral("already_friends")));

    // Theo accepts; a blocked person cannot be found any more.
    signIn(BackendDouble::User{theo, QStringLiteral("theo@example.com")});
    // Theo's only pending request is Jane's. Lena's request was to Jane and has already been
    // accepted.
    const QJsonArray received =
        value(execute(RestQuery(QStringLiteral("friend_requests")).eq(QStringLiteral("status"), "pending"))).toArray();
    ASSERT_EQ(received.size(), 1);
    // Holding a QJsonValue means the call succeeded. The request id is passed on exactly as the
    // row returned it.
    EXPECT_TRUE(std::holds_alternative<QJsonValue>(
        rpc(QStringLiteral("accept_friend_request"),
            {{QStringLiteral("request_id"), received[0].toObject().value(QStringLiteral("id"))}})));
    EXPECT_TRUE(social.areFriends(jane.id, theo));
    // Theo blocks Jane. This ends their friendship and hides his code from her.
    EXPECT_TRUE(std::holds_alternative<QJsonValue>(
        rpc(QStringLiteral("block_user"), {{QStringLiteral("target_id"), uuidString(jane.id)}})));
    EXPECT_FALSE(social.areFriends(jane.id, theo));
    signIn(jane);
    EXPECT_EQ(reply(QStringLiteral("theo2345")).value(QStringLiteral("error")),
              QJsonValue(QStringLiteral("user_not_found")));
    // No call in this test named a wrong person, so the double recorded no refusal.
    EXPECT_TRUE(social.refusals().isEmpty());
}
