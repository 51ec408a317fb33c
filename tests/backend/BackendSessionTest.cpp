/*
 * Tests how BackendSession is read from an auth service reply, stored and restored, and the PKCE
 * helpers. Each test starts from one canned reply and edits a copy by removing or replacing keys.
 * It then checks the parsed fields, the expiry rules, the DecodeError thrown for broken input and
 * the encode/decode round trip. Sessions are stamped with a FakeClock's time, so the expiry
 * arithmetic is exact.
 */
#include "backend/BackendSession.h"
#include "backend/Pkce.h"

#include "FakeClock.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tamlo;

namespace {

// A complete reply with both expires_at and expires_in; the tests remove keys from copies of it to
// reach each case.
QJsonObject reply()
{
    return QJsonDocument::fromJson(R"({"access_token":"a.b.c","token_type":"bearer","expires_in":3600,
        "expires_at":1773136800,"refresh_token":"r1",
        "user":{"id":"6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14","aud":"authenticated","email":"jane@example.com"}})")
        .object();
}

} // namespace

TEST(BackendSession, ReadsTheAuthServiceReply)
{
    const auto s = BackendSession::fromReply(reply(), test::FakeClock().now());
    EXPECT_EQ(s.accessToken, QStringLiteral("a.b.c"));
    EXPECT_EQ(s.refreshToken, QStringLiteral("r1"));
    ASSERT_TRUE(s.expiresAt);
    EXPECT_EQ(s.expiresAt->toSecsSinceEpoch(), 1773136800);
    // The id comes back in upper case although the reply wrote it in lower case, so comparisons
    // must not depend on the original text.
    EXPECT_EQ(s.user.idString(), QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"));
    EXPECT_EQ(s.user.email, QStringLiteral("jane@example.com"));
}

TEST(BackendSession, ExpiryFallsBackToExpiresInAndZeroMeansNone)
{
    const test::FakeClock clock;
    QJsonObject o = reply();
    o.remove(QStringLiteral("expires_at"));
    // Without expires_at, expiry is the reply time plus expires_in: here clock.now() plus 3600
    // seconds.
    EXPECT_EQ(BackendSession::fromReply(o, clock.now()).expiresAt, clock.now().addSecs(3600));

    // An expires_at of zero with no expires_in leaves no expiry, and a session without one never
    // counts as expiring, however large the window.
    o.insert(QStringLiteral("expires_at"), 0);
    o.remove(QStringLiteral("expires_in"));
    const auto none = BackendSession::fromReply(o, clock.now());
    EXPECT_FALSE(none.expiresAt);
    EXPECT_FALSE(none.expiresWithin(clock.now(), 1e9));
}

TEST(BackendSession, ExpiresWithinCountsExpiredSessions)
{
    const test::FakeClock clock;
    BackendSession s = BackendSession::fromReply(reply(), clock.now());
    s.expiresAt = clock.now().addSecs(30);
    // The edge of the window is excluded: a session expiring 30 s ahead is not within 30 s but is
    // within 31 s.
    EXPECT_FALSE(s.expiresWithin(clock.now(), 30));
    EXPECT_TRUE(s.expiresWithin(clock.now(), 31));
    s.expiresAt = clock.now().addSecs(-90);
    // A session that expired 90 s ago counts as expiring even with a zero window.
    EXPECT_TRUE(s.expiresWithin(clock.now(), 0));
}

TEST(BackendSession, UserWithoutOrWithEmptyEmailHasNone)
{
    // Covers a missing key, a JSON null and an empty string; each must give no email at all rather
    // than an empty one.
    for (const QJsonValue &email :
         {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null), QJsonValue(QString())}) {
        QJsonObject o = reply();
        QJsonObject user = o.value(QStringLiteral("user")).toObject();
        if (email.isUndefined())
            user.remove(QStringLiteral("email"));
        else
            user.insert(QStringLiteral("email"), email);
        o.insert(QStringLiteral("user"), user);
        EXPECT_FALSE(BackendSession::fromReply(o, test::FakeClock().now()).user.email);
    }
}

TEST(BackendSession, BrokenRepliesFailAsAWhole)
{
    const auto without = [](const QString &key) {
        QJsonObject o = reply();
        o.remove(key);
        return o;
    };
    QJsonObject badUser = reply();
    badUser.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("not-a-uuid")}});
    QJsonObject emptyToken = reply();
    emptyToken.insert(QStringLiteral("access_token"), QString());
    QJsonObject fractional = reply();
    fractional.insert(QStringLiteral("expires_at"), 1773136800.5);
    // Each of these must throw rather than produce a partial session: a missing required key, an
    // id that is not a UUID, an empty access token, or a fractional expires_at.
    for (const QJsonObject &o : {without(QStringLiteral("access_token")), without(QStringLiteral("refresh_token")),
                                 without(QStringLiteral("user")), badUser, emptyToken, fractional}) {
        EXPECT_THROW(BackendSession::fromReply(o, test::FakeClock().now()), json::DecodeError);
    }
}

TEST(BackendSession, StoredFormRoundTrips)
{
    const test::FakeClock clock;
    const auto s = BackendSession::fromReply(reply(), clock.now());
    EXPECT_EQ(BackendSession::decode(s.encode()), s);

    BackendSession noExpiryNoEmail = s;
    noExpiryNoEmail.expiresAt.reset();
    noExpiryNoEmail.user.email.reset();
    const QJsonObject json = noExpiryNoEmail.toJson();
    // Absent optional fields are left out of the stored JSON instead of being written as null.
    EXPECT_FALSE(json.contains(QStringLiteral("expires_at")));
    EXPECT_FALSE(json.value(QStringLiteral("user")).toObject().contains(QStringLiteral("email")));
    EXPECT_EQ(BackendSession::decode(noExpiryNoEmail.encode()), noExpiryNoEmail);

    // decode reports failure with an empty optional instead of throwing, for empty, non-object,
    // incomplete and unparsable input alike.
    for (const char *bad : {"", "[]", "{}", "{\"access_token\":\"a\"}", "not json"})
        EXPECT_FALSE(BackendSession::decode(QByteArray(bad))) << bad;
}

TEST(Pkce, ChallengeIsTheS256OfTheVerifier)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(pkce::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(Pkce, VerifiersAreFreshUnreservedText)
{
    // Two verifiers made back to back must differ, and each must be 64 characters drawn only from
    // letters, digits, hyphen and underscore.
    const QByteArray a = pkce::makeVerifier(), b = pkce::makeVerifier();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 64);
    for (const char c : a)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
}
