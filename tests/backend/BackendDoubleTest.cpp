// The double itself must be strict: these requests are what a client that speaks
// the dialect wrong would send.
#include "BackendFixture.h"

#include "platform/Uuid.h"

#include <QJsonArray>
#include <QTcpSocket>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class DoubleStrictness : public BackendFixture
{
protected:
    DoubleStrictness()
    {
        // The items columns include user_id, but neither seeded row sets it, so the foreign keys
        // below are only declared and never followed to a real owner row.
        backend.addTable(QStringLiteral("items"), {{QStringLiteral("id"), QStringLiteral("user_id"),
                                                    QStringLiteral("name"), QStringLiteral("n")}});
        // The two names differ only in a space versus a plus sign, which lets PlusInAQueryIsASpace
        // tell how the double decodes "+" in a query string.
        backend.putRows(QStringLiteral("items"), {QJsonObject{{QStringLiteral("id"), 1},
                                                              {QStringLiteral("name"), QStringLiteral("a b")},
                                                              {QStringLiteral("n"), 5}},
                                                  QJsonObject{{QStringLiteral("id"), 2},
                                                              {QStringLiteral("name"), QStringLiteral("a+b")},
                                                              {QStringLiteral("n"), 7}}});
        backend.addTable(QStringLiteral("owners"), {{QStringLiteral("id"), QStringLiteral("name")}});
        // Two foreign keys now run from items to owners, so an embed of owners that names no key
        // is ambiguous: MalformedQueriesAnswerLikeTheService expects 300 for that case, and 200
        // once items_user_fkey picks one of the keys.
        backend.addForeignKey(QStringLiteral("items_user_fkey"), QStringLiteral("items"), QStringLiteral("user_id"),
                              QStringLiteral("owners"), QStringLiteral("id"));
        backend.addForeignKey(QStringLiteral("items_id_fkey"), QStringLiteral("items"), QStringLiteral("id"),
                              QStringLiteral("owners"), QStringLiteral("id"));
        // The token is valid for 3600 seconds past the fixture clock's current time, so it stays
        // valid through each test unless that clock moves.
        token = backend.accessToken(jane.id, clock.now().addSecs(3600));
    }

    // Appends already-encoded bytes and parses them with fromEncoded, so escapes such as %2B and a
    // literal "+" reach the double exactly as written. PlusInAQueryIsASpace relies on this.
    QUrl at(const QByteArray &pathAndQuery) const
    {
        return QUrl::fromEncoded(backend.url().toEncoded() + pathAndQuery);
    }

    // Sends a GET with the anon key placed first, ahead of any caller headers. extra is taken by
    // value, so the prepend never alters the caller's list.
    RawAnswer get(const QByteArray &pathAndQuery, QList<std::pair<QByteArray, QByteArray>> extra = {})
    {
        extra.prepend({"apikey", backend.anonKey().toLatin1()});
        return rawRequest("GET", at(pathAndQuery), extra);
    }

    QString token;
};

} // namespace

// Each case sends a GET to items and checks the status and the body's code field. An empty
// expected code means the body has no string under code, because value().toString() yields an
// empty string for a missing key.
TEST_F(DoubleStrictness, KeysAndTokensAreChecked)
{
    struct Case
    {
        QList<std::pair<QByteArray, QByteArray>> headers;
        int status;
        QString code;
    };
    const QByteArray key = backend.anonKey().toLatin1();
    // This token expired one second before the shared clock's current time.
    const QByteArray expired = backend.accessToken(jane.id, clock.now().addSecs(-1)).toLatin1();
    // A second double on the same clock issues this token. The fixture's backend must refuse it
    // with the same code it gives a Basic scheme.
    BackendDouble other(clock);
    const QByteArray foreign = other.accessToken(jane.id, clock.now().addSecs(600)).toLatin1();
    // A missing or wrong key gives 401 with no code. Once the key is right, either a valid bearer
    // token or no Authorization header at all gives 200.
    const Case cases[] = {
        {{}, 401, {}},
        {{{"apikey", "wrong"}}, 401, {}},
        {{{"apikey", key}, {"Authorization", "Bearer " + foreign}}, 401, QStringLiteral("PGRST301")},
        {{{"apikey", key}, {"Authorization", "Bearer " + expired}}, 401, QStringLiteral("PGRST303")},
        {{{"apikey", key}, {"Authorization", "Basic abc"}}, 401, QStringLiteral("PGRST301")},
        {{{"apikey", key}, {"Authorization", "Bearer " + token.toLatin1()}}, 200, {}},
        {{{"apikey", key}}, 200, {}},
    };
    for (const Case &c : cases) {
        const RawAnswer a = rawRequest("GET", at("/rest/v1/items"), c.headers);
        EXPECT_EQ(a.status, c.status) << a.body.toStdString();
        EXPECT_EQ(a.json().value(QStringLiteral("code")).toString(), c.code);
    }
    // A refresh grant whose body is valid JSON is still refused with 401 when the apikey header is
    // absent.
    EXPECT_EQ(
        rawRequest("POST", at("/auth/v1/token?grant_type=refresh_token"), {{"Content-Type", "application/json"}}, "{}")
            .status,
        401);
    // A function asks no key, only a valid bearer token.
    backend.addFunction(QStringLiteral("x"), [](const BackendDouble::Call &) { return HttpResponse::empty(204); });
    // A function call with only the bearer token succeeds. A call with only the key is refused,
    // and so is a call with an expired token.
    EXPECT_EQ(rawRequest("POST", at("/functions/v1/x"), {{"Authorization", "Bearer " + token.toLatin1()}}).status, 204);
    EXPECT_EQ(rawRequest("POST", at("/functions/v1/x"), {{"apikey", key}}).status, 401);
    EXPECT_EQ(rawRequest("POST", at("/functions/v1/x"), {{"Authorization", "Bearer " + expired}}).status, 401);
}

// Every malformed query must get its expected status and code. Each error body must also carry
// message, details and hint keys, whatever their values.
TEST_F(DoubleStrictness, MalformedQueriesAnswerLikeTheService)
{
    struct Case
    {
        QByteArray query;
        int status;
        const char *code;
    };
    // The cases are: filter values with a malformed operator or none at all; unknown columns in a
    // filter or in select, which give 42703; a cast or an unclosed parenthesis in select; an
    // ambiguous embed (300) or one naming an unknown key; a bad order direction; a non-numeric
    // limit; a non-number compared against the numeric column n; an unknown table; and an unknown
    // rpc.
    const Case cases[] = {
        {"/rest/v1/items?name=like2.a", 400, "PGRST100"},
        {"/rest/v1/items?name=a", 400, "PGRST100"},
        {"/rest/v1/items?name=in.a,b", 400, "PGRST100"},
        {"/rest/v1/items?name=is.maybe", 400, "PGRST100"},
        {"/rest/v1/items?nope=eq.1", 400, "42703"},
        {"/rest/v1/items?select=id,nope", 400, "42703"},
        {"/rest/v1/items?select=id::text", 400, "PGRST100"},
        {"/rest/v1/items?select=id,owners(name", 400, "PGRST100"},
        {"/rest/v1/items?select=*,owners(name)", 300, "PGRST201"},
        {"/rest/v1/items?select=*,owners!nope(name)", 400, "PGRST200"},
        {"/rest/v1/items?order=n.sideways", 400, "PGRST100"},
        {"/rest/v1/items?limit=ten", 400, "PGRST100"},
        {"/rest/v1/items?n=eq.five", 400, "22P02"},
        {"/rest/v1/missing", 404, "PGRST205"},
        {"/rest/v1/rpc/missing", 404, "PGRST202"},
    };
    for (const Case &c : cases) {
        const RawAnswer a = get(c.query);
        EXPECT_EQ(a.status, c.status) << c.query.toStdString() << " " << a.body.toStdString();
        const QJsonObject body = a.json();
        EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QLatin1String(c.code)) << c.query.toStdString();
        for (const char *key : {"message", "details", "hint"})
            EXPECT_TRUE(body.contains(QLatin1String(key))) << key;
    }
    // Naming the key items_user_fkey resolves the ambiguity that gives 300 above.
    EXPECT_EQ(get("/rest/v1/items?select=*,owners!items_user_fkey(name)").status, 200);
}

TEST_F(DoubleStrictness, PlusInAQueryIsASpace)
{
    // Collects each row's name field in array order. A body that is not a JSON array gives an
    // empty list.
    const auto names = [](const RawAnswer &a) {
        QStringList out;
        for (const QJsonValue &row : QJsonDocument::fromJson(a.body).array())
            out.append(row.toObject().value(QStringLiteral("name")).toString());
        return out;
    };
    // A client that leaves "+" unencoded asks for a different value.
    EXPECT_EQ(names(get("/rest/v1/items?name=eq.a+b")), QStringList{QStringLiteral("a b")});
    // %2B decodes to a literal plus, so only row 2 matches.
    EXPECT_EQ(names(get("/rest/v1/items?name=eq.a%2Bb")), QStringList{QStringLiteral("a+b")});
}

TEST_F(DoubleStrictness, SingleRowAndMediaTypes)
{
    // This Accept type asks for one object instead of an array. Exactly one matching row returns
    // that row itself.
    const QList<std::pair<QByteArray, QByteArray>> object{{"Accept", "application/vnd.pgrst.object+json"}};
    EXPECT_EQ(get("/rest/v1/items?id=eq.1", object).json().value(QStringLiteral("name")).toString(),
              QStringLiteral("a b"));
    // Zero matches (id 3) and two matches (no filter) both fail with 406 and PGRST116.
    for (const QByteArray &query : {QByteArray("/rest/v1/items?id=eq.3"), QByteArray("/rest/v1/items")}) {
        const RawAnswer a = get(query, object);
        EXPECT_EQ(a.status, 406);
        EXPECT_EQ(a.json().value(QStringLiteral("code")).toString(), QStringLiteral("PGRST116"));
    }
    // A media type the double does not produce is refused with 406 rather than falling back to
    // JSON.
    EXPECT_EQ(get("/rest/v1/items", {{"Accept", "text/csv"}}).status, 406);
}

TEST_F(DoubleStrictness, WritesNeedJsonFiltersAndKnownColumns)
{
    const QList<std::pair<QByteArray, QByteArray>> json{{"apikey", backend.anonKey().toLatin1()},
                                                        {"Content-Type", "application/json"}};
    // A PATCH with no filter is refused with 21000, so the double never updates every row.
    EXPECT_EQ(rawRequest("PATCH", at("/rest/v1/items"), json, "{\"name\":\"x\"}")
                  .json()
                  .value(QStringLiteral("code"))
                  .toString(),
              QStringLiteral("21000"));
    // The body is valid JSON, but without a JSON Content-Type header it is refused with 415.
    EXPECT_EQ(rawRequest("PATCH", at("/rest/v1/items?id=eq.1"), {{"apikey", backend.anonKey().toLatin1()}},
                         "{\"name\":\"x\"}")
                  .status,
              415);
    // An unknown column in an insert body gives PGRST204. A body that lacks id gives 23502.
    EXPECT_EQ(
        rawRequest("POST", at("/rest/v1/items"), json, "{\"bogus\":1}").json().value(QStringLiteral("code")).toString(),
        QStringLiteral("PGRST204"));
    EXPECT_EQ(rawRequest("POST", at("/rest/v1/items"), json, "{\"name\":\"no id\"}")
                  .json()
                  .value(QStringLiteral("code"))
                  .toString(),
              QStringLiteral("23502"));
    // A body that fails to parse as JSON gives PGRST102 before any column checks.
    EXPECT_EQ(
        rawRequest("POST", at("/rest/v1/items"), json, "not json").json().value(QStringLiteral("code")).toString(),
        QStringLiteral("PGRST102"));
    // An on_conflict target of name, which no constraint declared here covers, gives 42P10 under
    // the merge-duplicates preference.
    EXPECT_EQ(rawRequest("POST", at("/rest/v1/items?on_conflict=name"),
                         json + QList<std::pair<QByteArray, QByteArray>>{{"Prefer", "resolution=merge-duplicates"}},
                         "{\"id\":1}")
                  .json()
                  .value(QStringLiteral("code"))
                  .toString(),
              QStringLiteral("42P10"));
    // An unknown return value in Prefer is refused with 400, even though the row body itself is
    // valid.
    EXPECT_EQ(rawRequest("POST", at("/rest/v1/items"),
                         json + QList<std::pair<QByteArray, QByteArray>>{{"Prefer", "return=everything"}}, "{\"id\":9}")
                  .status,
              400);
    // DELETE on items is expected to answer 405, although the request carries a filter.
    EXPECT_EQ(rawRequest("DELETE", at("/rest/v1/items?id=eq.1"), json).status, 405);
    // A statement with one bad row changes nothing.
    EXPECT_EQ(rawRequest("POST", at("/rest/v1/items"), json, "[{\"id\":3},{\"id\":1}]").status, 409);
    // The count stays at 2: the id 3 row came first in the array, yet it was not inserted
    // alongside the conflicting id 1.
    EXPECT_EQ(backend.rows(QStringLiteral("items")).size(), 2);
}

TEST_F(DoubleStrictness, AuthorizeInsistsOnPkceS256)
{
    const QByteArray challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    const QByteArray base = "/auth/v1/authorize?provider=google&redirect_to=tamlo%3A%2F%2Fauth-callback";
    // The challenge method matches in either case, s256 or S256. A missing challenge, the plain
    // method, a short challenge, or the github provider each give 400.
    EXPECT_EQ(rawRequest("GET", at(base + "&code_challenge=" + challenge + "&code_challenge_method=s256"), {}).status,
              302);
    EXPECT_EQ(rawRequest("GET", at(base + "&code_challenge=" + challenge + "&code_challenge_method=S256"), {}).status,
              302);
    EXPECT_EQ(rawRequest("GET", at(base), {}).status, 400);
    EXPECT_EQ(rawRequest("GET", at(base + "&code_challenge=" + challenge + "&code_challenge_method=plain"), {}).status,
              400);
    EXPECT_EQ(rawRequest("GET", at(base + "&code_challenge=short&code_challenge_method=s256"), {}).status, 400);
    EXPECT_EQ(
        rawRequest("GET",
                   at("/auth/v1/authorize?provider=github&redirect_to=tamlo%3A%2F%2Fauth-callback&code_challenge=" +
                      challenge + "&code_challenge_method=s256"),
                   {})
            .status,
        400);
}

TEST_F(DoubleStrictness, TokenGrantsAreChecked)
{
    const QList<std::pair<QByteArray, QByteArray>> json{{"apikey", backend.anonKey().toLatin1()},
                                                        {"Content-Type", "application/json"}};
    struct Case
    {
        QByteArray query, body;
        int status;
        const char *errorCode;
    };
    // A password grant is unsupported. A PKCE grant without code_verifier fails validation. A
    // well-formed PKCE grant with an unknown auth_code gives 404. An unknown refresh token gives
    // 400.
    const Case cases[] = {
        {"grant_type=password", "{}", 400, "unsupported_grant_type"},
        {"grant_type=pkce", "{\"auth_code\":\"x\"}", 400, "validation_failed"},
        {"grant_type=pkce", "{\"auth_code\":\"x\",\"code_verifier\":\"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk\"}",
         404, "flow_state_not_found"},
        {"grant_type=refresh_token", "{\"refresh_token\":\"unknown\"}", 400, "refresh_token_not_found"},
    };
    for (const Case &c : cases) {
        const RawAnswer a = rawRequest("POST", at("/auth/v1/token?" + c.query), json, c.body);
        EXPECT_EQ(a.status, c.status) << c.body.toStdString();
        EXPECT_EQ(a.json().value(QStringLiteral("error_code")).toString(), QLatin1String(c.errorCode));
    }
    // A global logout needs a bearer token and gives 401 without one. With a token, an unknown
    // scope value gives 400.
    EXPECT_EQ(rawRequest("POST", at("/auth/v1/logout?scope=global"), {{"apikey", backend.anonKey().toLatin1()}}).status,
              401);
    EXPECT_EQ(rawRequest("POST", at("/auth/v1/logout?scope=everything"),
                         {{"apikey", backend.anonKey().toLatin1()}, {"Authorization", "Bearer " + token.toLatin1()}})
                  .status,
              400);
}

TEST_F(DoubleStrictness, OnlyWellFormedHttp11IsServed)
{
    // Uses a raw TCP socket so that malformed bytes reach the server untouched by any HTTP client.
    // It reads until the header block ends or the peer closes, then returns only the status line.
    const auto exchange = [&](const QByteArray &raw) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, backend.http().port());
        spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
        socket.write(raw);
        QByteArray answer;
        spinUntil([&] {
            answer += socket.readAll();
            return answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return answer.left(answer.indexOf("\r\n"));
    };
    const QByteArray key = "apikey: " + backend.anonKey().toLatin1() + "\r\n";
    EXPECT_EQ(exchange("GET /rest/v1/items HTTP/1.1\r\nHost: x\r\n" + key + "\r\n"), "HTTP/1.1 200 OK");
    // The following requests are refused: HTTP/1.0, a request with no Host header, bare LF line
    // endings, and an absolute-form target. A chunked body gets 501 instead of 400.
    EXPECT_EQ(exchange("GET /rest/v1/items HTTP/1.0\r\nHost: x\r\n" + key + "\r\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(exchange("GET /rest/v1/items HTTP/1.1\r\n" + key + "\r\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(exchange("GET /rest/v1/items HTTP/1.1\nHost: x\n\r\n\r\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(exchange("GET http://x/rest/v1/items HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(exchange("POST /rest/v1/items HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
              "HTTP/1.1 501 Not Implemented");
}

TEST_F(DoubleStrictness, RecordsFailsHoldsAndRefuses)
{
    const QList<std::pair<QByteArray, QByteArray>> key{{"apikey", backend.anonKey().toLatin1()}};
    // The rpc target does not exist, but the request is still recorded, which the checks below
    // inspect.
    rawRequest("POST", at("/rest/v1/rpc/missing?x=1"),
               key + QList<std::pair<QByteArray, QByteArray>>{{"Content-Type", "application/json"}}, "{}");
    const HttpRequest r = backend.requests().last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/rest/v1/rpc/missing");
    EXPECT_EQ(r.rawQuery, "x=1");
    EXPECT_EQ(r.body, "{}");
    // The header lookup uses a lowercase name and finds the header that was sent as Content-Type.
    EXPECT_EQ(r.header("content-type"), "application/json");

    // The count of 2 makes the next two GETs to this path answer 500. The third GET reaches the
    // double and gets 200.
    backend.http().failNext("GET", "/rest/v1/items", HttpResponse::text(500, "boom"), 2);
    EXPECT_EQ(rawRequest("GET", at("/rest/v1/items"), key).status, 500);
    EXPECT_EQ(rawRequest("GET", at("/rest/v1/items"), key).status, 500);
    EXPECT_EQ(rawRequest("GET", at("/rest/v1/items"), key).status, 200);

    // Requests still succeed with a delay set. The delay is reset to 0 so later requests are not
    // slowed.
    backend.http().setDelay(20);
    EXPECT_EQ(rawRequest("GET", at("/rest/v1/items"), key).status, 200);
    backend.http().setDelay(0);

    // With dropping on, the client sees the connection closed instead of receiving a response.
    backend.http().setDropConnections(true);
    EXPECT_EQ(rawRequest("GET", at("/rest/v1/items"), key).error, QNetworkReply::RemoteHostClosedError);
    backend.http().setDropConnections(false);

    // After stopListening, connections are refused. listen must succeed again before the final
    // request, or the test stops there.
    backend.http().stopListening();
    EXPECT_EQ(rawRequest("GET", at("/rest/v1/items"), key).error, QNetworkReply::ConnectionRefusedError);
    ASSERT_TRUE(backend.http().listen());
    EXPECT_EQ(rawRequest("GET", at("/rest/v1/items"), key).status, 200);
}

TEST_F(DoubleStrictness, OwnerScopedTablesAndPolicyCallbacks)
{
    backend.addTable(QStringLiteral("notes"),
                     {{QStringLiteral("id"), QStringLiteral("author"), QStringLiteral("shared")}});
    // Jane's author value comes from uuidString and Omar's from uuidStringLower, so the author
    // strings differ in form as well as in value.
    backend.putRows(QStringLiteral("notes"), {QJsonObject{{QStringLiteral("id"), 1},
                                                          {QStringLiteral("author"), uuidString(jane.id)},
                                                          {QStringLiteral("shared"), false}},
                                              QJsonObject{{QStringLiteral("id"), 2},
                                                          {QStringLiteral("author"), uuidStringLower(omar.id)},
                                                          {QStringLiteral("shared"), true}},
                                              QJsonObject{{QStringLiteral("id"), 3},
                                                          {QStringLiteral("author"), uuidStringLower(omar.id)},
                                                          {QStringLiteral("shared"), false}}});
    // Counts the notes rows returned to jane's token. A body that is not an array counts as 0.
    const auto visible = [&] {
        const QByteArray auth = "Bearer " + token.toLatin1();
        return QJsonDocument::fromJson(get("/rest/v1/notes?order=id", {{"Authorization", auth}}).body).array().size();
    };
    // With owner scoping on author, jane sees only note 1.
    backend.setOwnerScoped(QStringLiteral("notes"), QStringLiteral("author"));
    EXPECT_EQ(visible(), 1);
    // parseUuid compares authors whatever their string form. Reads of shared rows are also
    // allowed, so jane now sees notes 1 and 2, while note 3 stays hidden.
    backend.setPolicy(
        QStringLiteral("notes"), [&](BackendDouble::Access access, const QJsonObject &row, const QString &subject) {
            const bool own = parseUuid(row.value(QStringLiteral("author")).toString()) == parseUuid(subject);
            return own || (access == BackendDouble::Access::Read && row.value(QStringLiteral("shared")).toBool());
        });
    EXPECT_EQ(visible(), 2);
}
