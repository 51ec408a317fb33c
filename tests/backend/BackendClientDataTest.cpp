/*
 * Tests BackendClient's data calls against a local backend: REST queries built with RestQuery,
 * remote procedures, edge functions, and how network, HTTP and naming failures become BackendError
 * values. Before each test the BackendData fixture creates three tables. focus_sessions is
 * owner-scoped and holds four rows for Jane, one with a null start, and one row for Omar. profiles
 * holds both people. friend_requests holds a pending request from Omar to Jane, linked to profiles
 * through two named foreign keys. Each test signs in as needed, runs a query through execute or
 * the rpc and invoke helpers, and checks both the result and the request the backend recorded.
 */
#include "BackendFixture.h"

#include "platform/Uuid.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QUrlQuery>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// An empty start string stores a JSON null instead of a time, which gives s3 its missing start.
QJsonObject sessionRow(const QString &id, const QUuid &user, const QString &start)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("user_id"), uuidStringLower(user)},
            {QStringLiteral("start_time"), start.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(start)}};
}

// The id of each row in a JSON array, in order, so result orderings can be compared.
QStringList ids(const QJsonValue &rows)
{
    QStringList out;
    for (const QJsonValue &row : rows.toArray())
        out.append(row.toObject().value(QStringLiteral("id")).toString());
    return out;
}

class BackendData : public BackendFixture
{
protected:
    BackendData()
    {
        backend.addTable(QStringLiteral("focus_sessions"), {{QStringLiteral("id"), QStringLiteral("user_id"),
                                                             QStringLiteral("start_time"), QStringLiteral("notes")}});
        // The tests below show what this scoping does: a caller sees and writes only rows whose
        // user_id is their own.
        backend.setOwnerScoped(QStringLiteral("focus_sessions"));
        backend.putRows(QStringLiteral("focus_sessions"),
                        {sessionRow(QStringLiteral("s1"), jane.id, QStringLiteral("2026-03-01T08:00:00.000")),
                         sessionRow(QStringLiteral("s2"), jane.id, QStringLiteral("2026-03-05T08:00:00.000")),
                         sessionRow(QStringLiteral("s3"), jane.id, QString()),
                         sessionRow(QStringLiteral("s4"), jane.id, QStringLiteral("2026-01-01T08:00:00.000")),
                         sessionRow(QStringLiteral("o1"), omar.id, QStringLiteral("2026-03-06T08:00:00.000"))});

        backend.addTable(QStringLiteral("profiles"),
                         {{QStringLiteral("id"), QStringLiteral("display_name"), QStringLiteral("share_location")}});
        backend.putRows(QStringLiteral("profiles"),
                        {QJsonObject{{QStringLiteral("id"), uuidStringLower(jane.id)},
                                     {QStringLiteral("display_name"), QStringLiteral("Jane")},
                                     {QStringLiteral("share_location"), false}},
                         QJsonObject{{QStringLiteral("id"), uuidStringLower(omar.id)},
                                     {QStringLiteral("display_name"), QStringLiteral("Omar")},
                                     {QStringLiteral("share_location"), false}}});
        backend.addTable(QStringLiteral("friend_requests"),
                         {{QStringLiteral("id"), QStringLiteral("sender_id"), QStringLiteral("receiver_id"),
                           QStringLiteral("status"), QStringLiteral("created_at")}});
        // friend_requests has two foreign keys to profiles, so an embedding must name which key it
        // follows.
        backend.addForeignKey(QStringLiteral("friend_requests_sender_profile_fkey"), QStringLiteral("friend_requests"),
                              QStringLiteral("sender_id"), QStringLiteral("profiles"), QStringLiteral("id"));
        backend.addForeignKey(QStringLiteral("friend_requests_receiver_profile_fkey"),
                              QStringLiteral("friend_requests"), QStringLiteral("receiver_id"),
                              QStringLiteral("profiles"), QStringLiteral("id"));
        backend.putRows(QStringLiteral("friend_requests"),
                        {QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")},
                                     {QStringLiteral("sender_id"), uuidStringLower(omar.id)},
                                     {QStringLiteral("receiver_id"), uuidStringLower(jane.id)},
                                     {QStringLiteral("status"), QStringLiteral("pending")},
                                     {QStringLiteral("created_at"), QStringLiteral("2026-03-01T10:00:00+00:00")}}});
    }

    // Wraps client.rpc in run<T>, like execute does for queries.
    BackendResult<QJsonValue> rpc(const QString &name, const QJsonObject &params)
    {
        return run<QJsonValue>([&](QObject *c, auto done) { client.rpc(name, params, c, done); });
    }
    BackendResult<FunctionResponse> invoke(const QString &name, const FunctionRequest &request)
    {
        return run<FunctionResponse>([&](QObject *c, auto done) { client.invokeFunction(name, request, c, done); });
    }
};

} // namespace

TEST_F(BackendData, TheSessionFetchReadsOnlyThePersonsRowsInOrder)
{
    const BackendSession session = signIn(jane);
    // The query filters on Jane and on starts from 1 February 2026. s4 (January) and s3 (null
    // start) fall out, and o1 belongs to Omar.
    const QJsonValue rows = value(
        execute(RestQuery(QStringLiteral("focus_sessions"))
                    .select()
                    .eq(QStringLiteral("user_id"), jane.id)
                    .gte(QStringLiteral("start_time"), QDateTime(QDate(2026, 2, 1), QTime(0, 0), QTimeZone::utc()))
                    .order(QStringLiteral("start_time"), RestQuery::Order::Descending, RestQuery::Nulls::Last)
                    .limit(1000)));
    // Descending start time puts s2 (5 March) before s1 (1 March).
    EXPECT_EQ(ids(rows), (QStringList{QStringLiteral("s2"), QStringLiteral("s1")}));

    const HttpRequest sent = backend.requests().last();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/rest/v1/focus_sessions");
    // The filter writes Jane's uuid in upper case, although the rows store it in lower case. The
    // date goes out as UTC with milliseconds and a Z.
    EXPECT_EQ(sent.rawQuery, "select=*&user_id=eq.6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"
                             "&start_time=gte.2026-02-01T00:00:00.000Z&order=start_time.desc.nullslast&limit=1000");
    EXPECT_EQ(sent.header("apikey"), backend.anonKey().toLatin1());
    // A signed-in call sends the anon key as apikey and the session's access token as the bearer.
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + session.accessToken.toLatin1());

    // Without filters the person still sees only their rows (row-level security);
    // NULLs go last, and limit cuts.
    const QJsonValue all =
        value(execute(RestQuery(QStringLiteral("focus_sessions"))
                          .order(QStringLiteral("start_time"), RestQuery::Order::Descending, RestQuery::Nulls::Last)
                          .limit(3)));
    // Jane has four rows. By date they run s2, s1, s4, and s3 with its null start comes last, so
    // limit 3 cuts it; o1 is never visible.
    EXPECT_EQ(ids(all), (QStringList{QStringLiteral("s2"), QStringLiteral("s1"), QStringLiteral("s4")}));
    const QJsonValue before = value(
        execute(RestQuery(QStringLiteral("focus_sessions"))
                    .lt(QStringLiteral("start_time"), QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc()))));
    // lt is strict, so s1, which starts exactly at 1 March 08:00, is excluded, and s3's null start
    // does not match.
    EXPECT_EQ(ids(before), (QStringList{QStringLiteral("s4")}));
}

TEST_F(BackendData, NobodySignedInReadsWithThePublicKeyAndSeesNoOwnedRows)
{
    // Without a session the anon key is also sent as the bearer, and owner scoping then returns no
    // rows.
    EXPECT_TRUE(value(execute(RestQuery(QStringLiteral("focus_sessions")))).toArray().isEmpty());
    EXPECT_EQ(backend.requests().last().header("Authorization"), "Bearer " + backend.anonKey().toLatin1());
}

TEST_F(BackendData, EmbeddedRowsThroughNamedForeignKeys)
{
    signIn(jane);
    const QJsonArray plain =
        value(execute(RestQuery(QStringLiteral("friend_requests"))
                          .select(QStringLiteral("*, profiles!friend_requests_sender_profile_fkey(display_name)"))
                          .eq(QStringLiteral("receiver_id"), jane.id)
                          .eq(QStringLiteral("status"), "pending")
                          .order(QStringLiteral("created_at"), RestQuery::Order::Descending, RestQuery::Nulls::Last)))
            .toArray();
    // The !name hint picks the sender key, and the embedded object appears under the table name
    // profiles.
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].toObject().value(QStringLiteral("profiles")).toObject(),
              (QJsonObject{{QStringLiteral("display_name"), QStringLiteral("Omar")}}));
    EXPECT_EQ(plain[0].toObject().value(QStringLiteral("status")).toString(), QStringLiteral("pending"));

    // Aliases give each embedding its own key, sender and receiver, each holding only its listed
    // columns.
    const QJsonArray aliased =
        value(execute(RestQuery(QStringLiteral("friend_requests"))
                          .select(QStringLiteral(
                              "id, sender:profiles!friend_requests_sender_profile_fkey(id, display_name), "
                              "receiver:profiles!friend_requests_receiver_profile_fkey(display_name)"))))
            .toArray();
    ASSERT_EQ(aliased.size(), 1);
    const QJsonObject row = aliased[0].toObject();
    // QJsonObject returns its keys sorted, which is why receiver comes before sender.
    EXPECT_EQ(row.keys(), (QStringList{QStringLiteral("id"), QStringLiteral("receiver"), QStringLiteral("sender")}));
    EXPECT_EQ(row.value(QStringLiteral("sender")).toObject().value(QStringLiteral("id")).toString(),
              uuidStringLower(omar.id));
    EXPECT_EQ(row.value(QStringLiteral("receiver")).toObject().value(QStringLiteral("display_name")).toString(),
              QStringLiteral("Jane"));
}

TEST_F(BackendData, InListsMatchIdentifiersWhateverTheirCase)
{
    signIn(jane);
    // The ids are stored in lower case through uuidStringLower. The in filter must still match
    // both rows, whatever case it sends them in.
    const QJsonArray rows = value(execute(RestQuery(QStringLiteral("profiles"))
                                              .select(QStringLiteral("id, display_name"))
                                              .in(QStringLiteral("id"), {jane.id, omar.id})))
                                .toArray();
    EXPECT_EQ(rows.size(), 2);
    // An empty list matches nothing, and the call still succeeds.
    EXPECT_TRUE(value(execute(RestQuery(QStringLiteral("profiles")).in(QStringLiteral("id"), {}))).toArray().isEmpty());
}

TEST_F(BackendData, SingleRowReadsGiveAnObjectOr406)
{
    signIn(jane);
    // single() asks for one object instead of an array, through the Accept header checked below.
    const QJsonValue one = value(execute(RestQuery(QStringLiteral("profiles"))
                                             .select(QStringLiteral("share_location"))
                                             .eq(QStringLiteral("id"), jane.id)
                                             .single()));
    EXPECT_EQ(one.toObject(), (QJsonObject{{QStringLiteral("share_location"), false}}));
    EXPECT_EQ(backend.requests().last().header("Accept"), "application/vnd.pgrst.object+json");

    // Zero rows (a random id) and two rows (no filter) both fail with 406 PGRST116.
    for (const RestQuery &q :
         {RestQuery(QStringLiteral("profiles")).eq(QStringLiteral("id"), QUuid::createUuid()).single(),
          RestQuery(QStringLiteral("profiles")).single()}) {
        const BackendError e = error(execute(q));
        EXPECT_EQ(e.httpStatus, 406);
        EXPECT_EQ(e.code, QStringLiteral("PGRST116"));
        EXPECT_TRUE(e.isNotExactlyOneRow());
        EXPECT_TRUE(e.details.startsWith(QStringLiteral("The result contains"))) << e.details.toStdString();
    }
}

TEST_F(BackendData, InsertAndUpsertWriteOnlyThePersonsRows)
{
    signIn(jane);
    const QJsonObject fresh = sessionRow(QStringLiteral("s9"), jane.id, QStringLiteral("2026-03-09T08:00:00.000"));
    // An insert with return=minimal yields a null value.
    EXPECT_TRUE(value(execute(RestQuery(QStringLiteral("focus_sessions")).insert(fresh))).isNull());
    const HttpRequest sent = backend.requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Prefer"), "return=minimal");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");

    // Inserting the same id again gives 409 with code 23505.
    const BackendError duplicate = error(execute(RestQuery(QStringLiteral("focus_sessions")).insert(fresh)));
    EXPECT_EQ(duplicate.httpStatus, 409);
    EXPECT_EQ(duplicate.code, QStringLiteral("23505"));

    // Upsert merges into the existing row and returns it when asked.
    QJsonObject changed{{QStringLiteral("id"), QStringLiteral("s9")},
                        {QStringLiteral("user_id"), uuidString(jane.id)},
                        {QStringLiteral("notes"), QStringLiteral("merged")}};
    const QJsonArray returned = value(execute(RestQuery(QStringLiteral("focus_sessions"))
                                                  .upsert(changed)
                                                  .select(QStringLiteral("id, start_time, notes"))))
                                    .toArray();
    ASSERT_EQ(returned.size(), 1);
    EXPECT_EQ(returned[0].toObject().value(QStringLiteral("notes")).toString(), QStringLiteral("merged"));
    // start_time was not in the upsert body, so the merge kept the stored value.
    EXPECT_EQ(returned[0].toObject().value(QStringLiteral("start_time")).toString(),
              QStringLiteral("2026-03-09T08:00:00.000"));
    EXPECT_EQ(backend.requests().last().header("Prefer"), "resolution=merge-duplicates,return=representation");
    // Six rows: five from setup plus s9, which the upsert changed in place.
    EXPECT_EQ(backend.rows(QStringLiteral("focus_sessions")).size(), 6);

    // Someone else's row, or a row in someone else's name: refused by row-level security.
    for (const QJsonObject &row :
         {sessionRow(QStringLiteral("o1"), jane.id, QString()), sessionRow(QStringLiteral("x"), omar.id, QString())}) {
        // o1 belongs to Omar, and x is written in Omar's name. Each fails with 403 and code 42501,
        // and the row count stays at six.
        const BackendError e = error(execute(RestQuery(QStringLiteral("focus_sessions")).upsert(row)));
        EXPECT_EQ(e.httpStatus, 403);
        EXPECT_EQ(e.code, QStringLiteral("42501"));
    }
    EXPECT_EQ(backend.rows(QStringLiteral("focus_sessions")).size(), 6);
}

TEST_F(BackendData, UpsertOnAUniqueKey)
{
    BackendDouble::TableSpec spec;
    spec.columns = {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("day"), QStringLiteral("score")};
    spec.uniqueKeys = {{QStringLiteral("user_id"), QStringLiteral("day")}};
    // Each new row gets a fresh id from defaults, since the upserts below send none.
    spec.defaults = [](QJsonObject &row) { row.insert(QStringLiteral("id"), uuidStringLower(QUuid::createUuid())); };
    backend.addTable(QStringLiteral("focus_scores"), spec);
    signIn(jane);
    const auto score = [&](int value) {
        return QJsonObject{{QStringLiteral("user_id"), uuidString(jane.id)},
                           {QStringLiteral("day"), QStringLiteral("2026-03-09")},
                           {QStringLiteral("score"), value}};
    };
    const QStringList key{QStringLiteral("user_id"), QStringLiteral("day")};
    // Both upserts name the key as on_conflict, so the second updates the first: one row with
    // score 75.
    value(execute(RestQuery(QStringLiteral("focus_scores")).upsert(score(40), key)));
    value(execute(RestQuery(QStringLiteral("focus_scores")).upsert(score(75), key)));
    const QJsonArray rows = backend.rows(QStringLiteral("focus_scores"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("score")).toInt(), 75);
    EXPECT_EQ(backend.requests().last().rawQuery, "on_conflict=user_id,day");

    // Without the key the insert meets the unique constraint.
    EXPECT_EQ(error(execute(RestQuery(QStringLiteral("focus_scores")).upsert(score(80)))).httpStatus, 409);
}

TEST_F(BackendData, UpdatePatchesTheFilteredRows)
{
    signIn(jane);
    // update() sends a PATCH with only the changed field. Only Jane's row, the first in the table,
    // changes.
    EXPECT_TRUE(value(execute(RestQuery(QStringLiteral("profiles"))
                                  .update({{QStringLiteral("share_location"), true}})
                                  .eq(QStringLiteral("id"), jane.id)))
                    .isNull());
    const HttpRequest sent = backend.requests().last();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.rawQuery, "id=eq.6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14");
    EXPECT_EQ(sent.json().toObject(), (QJsonObject{{QStringLiteral("share_location"), true}}));
    const QJsonArray rows = backend.rows(QStringLiteral("profiles"));
    EXPECT_TRUE(rows[0].toObject().value(QStringLiteral("share_location")).toBool());
    EXPECT_FALSE(rows[1].toObject().value(QStringLiteral("share_location")).toBool());
}

TEST_F(BackendData, ValuesCannotAddFiltersOrParameters)
{
    signIn(jane);
    // The value holds &, =, a comma, parentheses, quotes, a plus, an encoded %2B and a backslash,
    // any of which could split or add query items if sent raw.
    const QString evil = QStringLiteral("x&display_name=neq.x,(y)=\"z\"+1%2B\\");
    backend.putRows(QStringLiteral("profiles"),
                    {QJsonObject{{QStringLiteral("id"), uuidStringLower(QUuid::createUuid())},
                                 {QStringLiteral("display_name"), evil}}});
    const QJsonArray eq =
        value(execute(RestQuery(QStringLiteral("profiles")).eq(QStringLiteral("display_name"), evil))).toArray();
    ASSERT_EQ(eq.size(), 1);
    EXPECT_EQ(eq[0].toObject().value(QStringLiteral("display_name")).toString(), evil);
    const auto items = backend.requests().last().queryItems();
    // Only two items reach the server, the select and the filter, and the whole value comes back
    // intact after eq.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1], std::pair(QStringLiteral("display_name"), QString(QStringLiteral("eq.") + evil)));

    // In-list members are kept whole: evil and Jane match, while "Omar,Jane" stays one value that
    // matches nobody, giving two rows.
    const QJsonArray in = value(execute(RestQuery(QStringLiteral("profiles"))
                                            .in(QStringLiteral("display_name"),
                                                {evil, QStringLiteral("Jane"), QStringLiteral("Omar,Jane")})))
                              .toArray();
    EXPECT_EQ(in.size(), 2);
}

TEST_F(BackendData, RemoteProcedures)
{
    const BackendSession session = signIn(jane);
    std::optional<BackendDouble::Call> seen;
    // The handler records the call so that its subject, payload and request can be checked
    // afterwards.
    backend.addRpc(QStringLiteral("generate_friend_code"), [&](const BackendDouble::Call &call) {
        seen = call;
        return HttpResponse::json(200, QStringLiteral("k3x9p2qa"));
    });
    backend.addRpc(QStringLiteral("leave_group_session"),
                   [](const BackendDouble::Call &) { return HttpResponse::empty(204); });

    EXPECT_EQ(
        value(rpc(QStringLiteral("generate_friend_code"), {{QStringLiteral("target_user_id"), uuidString(jane.id)}})),
        QJsonValue(QStringLiteral("k3x9p2qa")));
    ASSERT_TRUE(seen);
    // The subject is Jane's id in lower case, while the payload keeps the form that was sent.
    EXPECT_EQ(seen->subject, uuidStringLower(jane.id));
    EXPECT_EQ(seen->payload.toObject(), (QJsonObject{{QStringLiteral("target_user_id"), uuidString(jane.id)}}));
    EXPECT_EQ(seen->request.path, "/rest/v1/rpc/generate_friend_code");
    EXPECT_EQ(seen->request.header("Authorization"), "Bearer " + session.accessToken.toLatin1());

    // A 204 without a body gives a null result, and the parameters go out as compact JSON.
    EXPECT_TRUE(value(rpc(QStringLiteral("leave_group_session"), {{QStringLiteral("group_id"), QStringLiteral("g")}}))
                    .isNull());
    EXPECT_EQ(backend.requests().last().body, "{\"group_id\":\"g\"}");

    // An unknown procedure gives 404 with code PGRST202.
    const BackendError missing = error(rpc(QStringLiteral("no_such_procedure"), {}));
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_EQ(missing.code, QStringLiteral("PGRST202"));
}

TEST_F(BackendData, EdgeFunctionsAnswerWithTheirOwnStatus)
{
    const BackendSession session = signIn(jane);
    backend.addFunction(QStringLiteral("log-session-event"), [](const BackendDouble::Call &call) {
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("echo"), call.payload}});
    });
    backend.addFunction(QStringLiteral("ai-insights"), [](const BackendDouble::Call &) {
        return HttpResponse::json(429, QJsonObject{}).withHeader("Retry-After", "30");
    });
    backend.addFunction(QStringLiteral("export-user-data"), [](const BackendDouble::Call &call) {
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("user"), call.subject}});
    });

    FunctionRequest event;
    event.json = QJsonObject{{QStringLiteral("eventType"), QStringLiteral("sign_in")}};
    // A 200 answer; the request is a JSON POST to the function's path, with the session's bearer.
    const FunctionResponse ok = value(invoke(QStringLiteral("log-session-event"), event));
    EXPECT_EQ(ok.status, 200);
    const HttpRequest sent = backend.requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/functions/v1/log-session-event");
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + session.accessToken.toLatin1());
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_FALSE(sent.hasHeader("apikey")) << "a function gets the bearer token alone";

    // A 429 is not an error here. The function's status and headers are passed through, and header
    // lookup ignores case.
    const FunctionResponse limited = value(invoke(QStringLiteral("ai-insights"), event));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.header("retry-after"), "30");

    FunctionRequest get;
    get.method = "GET";
    // A GET sends neither a body nor a Content-Type.
    const FunctionResponse exported = value(invoke(QStringLiteral("export-user-data"), get));
    EXPECT_EQ(exported.body, "{\"user\":\"" + uuidStringLower(jane.id).toLatin1() + "\"}");
    EXPECT_TRUE(backend.requests().last().body.isEmpty());
    EXPECT_FALSE(backend.requests().last().hasHeader("Content-Type"));

    FunctionRequest bodiless;
    bodiless.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer forged"}};
    // A caller's own headers keep Content-Type, but the forged bearer is replaced by the session's
    // token. delete-account is not registered, so the 404 still arrives as a value.
    EXPECT_EQ(value(invoke(QStringLiteral("delete-account"), bodiless)).status, 404);
    EXPECT_EQ(backend.requests().last().header("Content-Type"), "application/json");
    EXPECT_EQ(backend.requests().last().header("Authorization"), "Bearer " + session.accessToken.toLatin1());
}

TEST_F(BackendData, EdgeFunctionsNeedASessionAndGetAFreshToken)
{
    backend.addFunction(QStringLiteral("delete-account"),
                        [](const BackendDouble::Call &) { return HttpResponse::json(200, QJsonObject{}); });
    // With no session the call fails before any request is made.
    EXPECT_EQ(error(invoke(QStringLiteral("delete-account"), {})).kind, BackendError::Kind::NotSignedIn);
    EXPECT_TRUE(backend.requests().isEmpty());

    signIn(jane);
    clock.advance(3700); // the access token has expired
    // The client refreshes exactly once, then calls the function with the new token.
    EXPECT_EQ(value(invoke(QStringLiteral("delete-account"), {})).status, 200);
    EXPECT_EQ(requestsTo("POST", "/auth/v1/token").size(), 1);
    EXPECT_EQ(backend.requests().last().header("Authorization"), "Bearer " + client.session()->accessToken.toLatin1());
}

TEST_F(BackendData, ATransferLimitCutsOffAnAnswerThatTrickles)
{
    signIn(jane);
    backend.addFunction(QStringLiteral("slow"), [](const BackendDouble::Call &) {
        HttpResponse trickled = HttpResponse::text(200, QByteArray(8, 'x'));
        trickled.trickleMs = 40;
        return trickled;
    });
    FunctionRequest request;
    // Without a transferLimitMs, the trickled answer is awaited to its end.
    EXPECT_EQ(value(invoke(QStringLiteral("slow"), request)).body, QByteArray(8, 'x')) << "no limit: it all comes";

    backend.addFunction(QStringLiteral("slower"), [](const BackendDouble::Call &) {
        HttpResponse trickled = HttpResponse::text(200, QByteArray(200, 'x'));
        trickled.trickleMs = 40;
        return trickled;
    });
    // With a 300 ms limit, the longer trickled answer is cut off and reported as a Network error
    // with TimeoutError.
    request.transferLimitMs = 300;
    const BackendError cut = error(invoke(QStringLiteral("slower"), request));
    EXPECT_EQ(cut.kind, BackendError::Kind::Network);
    EXPECT_EQ(cut.networkError, QNetworkReply::TimeoutError);
    EXPECT_EQ(cut.description(), QStringLiteral("Network error: timed out"));
}

TEST_F(BackendData, TokensTheServiceRejectsGive401)
{
    BackendSession forged = signIn(jane);
    // A valid token for Jane with one extra character appended, so the server rejects it.
    forged.accessToken = backend.accessToken(jane.id, clock.now().addSecs(600)) + QStringLiteral("x");
    client.setSession(forged);
    const BackendError e = error(execute(RestQuery(QStringLiteral("focus_sessions"))));
    EXPECT_TRUE(e.isUnauthorized());
    EXPECT_EQ(e.code, QStringLiteral("PGRST301"));
}

TEST_F(BackendData, NetworkFailuresAreErrorsWithoutAnAnswer)
{
    signIn(jane);
    // With the server not listening, the error is Network with ConnectionRefusedError and carries
    // no HTTP status.
    backend.http().stopListening();
    const BackendError refused = error(execute(RestQuery(QStringLiteral("focus_sessions"))));
    EXPECT_EQ(refused.kind, BackendError::Kind::Network);
    EXPECT_EQ(refused.networkError, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused.description(), QStringLiteral("Network error: connection refused"));

    ASSERT_TRUE(backend.http().listen());
    // Once the server listens again, the same query returns Jane's four rows.
    EXPECT_EQ(value(execute(RestQuery(QStringLiteral("focus_sessions")))).toArray().size(), 4);
}

TEST_F(BackendData, ServerErrorsCarryTheServiceText)
{
    // A plain-text 503 carries no code or message, so the description shows only the status.
    backend.http().failNext("GET", "/rest/v1/", HttpResponse::text(503, "upstream down"));
    const BackendError e = error(execute(RestQuery(QStringLiteral("focus_sessions"))));
    EXPECT_EQ(e.kind, BackendError::Kind::Http);
    EXPECT_EQ(e.httpStatus, 503);
    EXPECT_EQ(e.description(), QStringLiteral("HTTP 503"));

    signIn(jane);
    // An unparsable timestamp gives 400 with code 22007, and the description joins the status, the
    // code and the server's message.
    const BackendError badValue =
        error(execute(RestQuery(QStringLiteral("focus_sessions")).eq(QStringLiteral("start_time"), "yesterday")));
    EXPECT_EQ(badValue.httpStatus, 400);
    EXPECT_EQ(badValue.code, QStringLiteral("22007"));
    EXPECT_EQ(badValue.description(),
              QStringLiteral("HTTP 400 22007: invalid input syntax for type timestamp with time zone: \"yesterday\""));

    // A 200 whose body is an object, where a row list is read, is an InvalidReply.
    backend.http().failNext("GET", "/rest/v1/", HttpResponse::json(200, QJsonObject{}));
    EXPECT_EQ(error(execute(RestQuery(QStringLiteral("focus_sessions")))).kind, BackendError::Kind::InvalidReply);
}

TEST_F(BackendData, BadNamesAreRefusedWithoutARequest)
{
    signIn(jane);
    // An update without any filter is refused locally as InvalidRequest.
    EXPECT_EQ(error(execute(RestQuery(QStringLiteral("profiles"))
                                .update({{QStringLiteral("display_name"), QStringLiteral("x")}})))
                  .kind,
              BackendError::Kind::InvalidRequest);
    // Procedure and function names containing path parts are refused, and the empty request list
    // below confirms nothing was sent.
    EXPECT_EQ(error(rpc(QStringLiteral("../admin"), {})).kind, BackendError::Kind::InvalidRequest);
    EXPECT_EQ(error(invoke(QStringLiteral("x/../../rest/v1/profiles"), {})).kind, BackendError::Kind::InvalidRequest);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(BackendData, NoCompletionAfterItsContextIsGone)
{
    signIn(jane);
    backend.http().hold();
    bool called = false;
    {
        // context is destroyed at the end of this block while its request is still held.
        QObject context;
        client.execute(RestQuery(QStringLiteral("focus_sessions")), &context, [&](auto) { called = true; });
        ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    }
    backend.http().release();
    // A later call's completion proves the first answer has been handled.
    value(execute(RestQuery(QStringLiteral("focus_sessions"))));
    EXPECT_FALSE(called);
}

TEST_F(BackendData, ABaseAddressWithATrailingSlashStillJoinsWithOneSlash)
{
    QUrl base = backend.url();
    // A base path of "/" must not produce a doubled slash before rest/v1.
    base.setPath(QStringLiteral("/"));
    BackendClient slashed(base, backend.anonKey(), clock);
    const auto result = run<QJsonValue>(
        [&](QObject *c, auto done) { slashed.execute(RestQuery(QStringLiteral("profiles")), c, done); });
    value(result);
    EXPECT_EQ(backend.requests().last().path, "/rest/v1/profiles");

    // An edge function too; Qt's HTTP stack would merge the two slashes of a plain
    // join anyway.
    slashed.setSession(signIn(jane));
    // Only the request path matters here, so the function's result is ignored.
    run<FunctionResponse>([&](QObject *c, auto done) {
        slashed.invokeFunction(QStringLiteral("log-session-event"), FunctionRequest{}, c, done);
    });
    EXPECT_EQ(backend.requests().last().path, "/functions/v1/log-session-event");
}
