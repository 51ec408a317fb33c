/*
 * Checks that RestQuery turns a chained table read or write into the RestRequest it would send:
 * the method, a path under /rest/v1, the encoded query string, the headers and the body. When a
 * query is malformed, build() returns a BackendError of kind InvalidRequest instead of a request.
 * The two helpers unwrap build()'s variant for the tests. The expected query strings are exact
 * text, so parameter order matters: select comes first even when chained after a filter, then the
 * filters in call order, then order and limit.
 */
#include "backend/RestQuery.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTimeZone>

using namespace tamlo;

namespace {

// Parsed once; in query strings it appears in upper case, so every UUID filter below is compared
// against that upper-case form.
const QUuid kUser = QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14"));

// Unwraps the std::variant that build() returns. On a BackendError it records a non-fatal failure
// with the error's description and returns a default RestRequest, so the calling test goes on and
// its field comparisons fail as well.
RestRequest build(const RestQuery &query)
{
    auto built = query.build();
    if (auto *e = std::get_if<BackendError>(&built)) {
        ADD_FAILURE() << e->description().toStdString();
        return {};
    }
    return std::get<RestRequest>(built);
}

// The converse of build(): yields the error when the query was refused, and std::nullopt when it
// produced a request, which the refusal test then reports as a failure.
std::optional<BackendError> refusal(const RestQuery &query)
{
    auto built = query.build();
    if (auto *e = std::get_if<BackendError>(&built))
        return *e;
    return std::nullopt;
}

} // namespace

// A plain select() with no columns becomes select=*. A QDateTime filter is written as UTC ISO text
// with milliseconds and a Z suffix. order() packs the column, the direction and the null placement
// into one dotted value.
TEST(RestQuery, SessionFetchHasTheServiceDialect)
{
    const QDateTime since(QDate(2025, 1, 31), QTime(8, 0), QTimeZone::utc());
    const RestRequest r =
        build(RestQuery(QStringLiteral("focus_sessions"))
                  .select()
                  .eq(QStringLiteral("user_id"), kUser)
                  .gte(QStringLiteral("start_time"), since)
                  .order(QStringLiteral("start_time"), RestQuery::Order::Descending, RestQuery::Nulls::Last)
                  .limit(1000));
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, QStringLiteral("/rest/v1/focus_sessions"));
    EXPECT_EQ(r.query, "select=*&user_id=eq.6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"
                       "&start_time=gte.2025-01-31T08:00:00.000Z&order=start_time.desc.nullslast&limit=1000");
    // Reads ask for JSON and carry no body.
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_TRUE(r.body.isEmpty());
}

// Whitespace in the select text is removed, even inside the embedded resource's parentheses, while
// the alias, the ! hint and the nested column list stay as written.
TEST(RestQuery, SelectTextLosesWhiteSpaceAndKeepsEmbedding)
{
    const RestRequest r =
        build(RestQuery(QStringLiteral("friend_requests"))
                  .select(QStringLiteral("*, sender:profiles!friend_requests_sender_profile_fkey( display_name )"))
                  .eq(QStringLiteral("status"), "pending"));
    EXPECT_EQ(r.query, "select=*,sender:profiles!friend_requests_sender_profile_fkey(display_name)&status=eq.pending");
}

// Filter values are percent-encoded, so &, =, # and ? cannot start a new parameter or fragment,
// and é becomes its UTF-8 bytes %C3%A9. In the second value only + is encoded and the colons are
// left as they are.
TEST(RestQuery, ValuesAreEncodedSoTheyCannotAddParameters)
{
    const RestRequest r = build(RestQuery(QStringLiteral("profiles"))
                                    .eq(QStringLiteral("display_name"), QStringLiteral("a&id=eq.x=+ %#?/é"))
                                    .lt(QStringLiteral("created_at"), QStringLiteral("2025-01-01T00:00:00+01:00")));
    EXPECT_EQ(r.query, "select=*&display_name=eq.a%26id%3Deq.x%3D%2B%20%25%23%3F%2F%C3%A9"
                       "&created_at=lt.2025-01-01T00:00:00%2B01:00");
}

TEST(RestQuery, InListsQuoteWhatWouldChangeTheirShape)
{
    const RestRequest r =
        build(RestQuery(QStringLiteral("reactions"))
                  .in(QStringLiteral("feed_item_id"),
                      {kUser, QStringLiteral("a,b"), QStringLiteral("(x)"), QStringLiteral("say \"hi\""),
                       QStringLiteral("back\\slash"), QStringLiteral(""), QStringLiteral("null"), 7, true}));
    EXPECT_EQ(r.query, "select=*&feed_item_id=in.(6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14,%22a,b%22,%22(x)%22,"
                       "%22say%20%5C%22hi%5C%22%22,%22back%5C%5Cslash%22,%22%22,%22null%22,7,true)");
}

// Writes map to POST for insert and upsert and PATCH for update, with return=minimal unless
// select() is chained, which gives return=representation plus a select parameter. Unlike reads, a
// write without select() has no select=*. Upsert adds resolution=merge-duplicates, and its
// conflict columns become a comma-joined on_conflict.
TEST(RestQuery, WritesCarryTheirPreferences)
{
    const QJsonObject row{{QStringLiteral("id"), QStringLiteral("x")}};
    struct Case
    {
        RestQuery query;
        QByteArray method, query_, prefer;
    };
    const Case cases[] = {
        {RestQuery(QStringLiteral("t")).insert(row), "POST", "", "return=minimal"},
        {RestQuery(QStringLiteral("t")).insert(QJsonArray{row, row}).select(), "POST", "select=*",
         "return=representation"},
        {RestQuery(QStringLiteral("t")).upsert(row), "POST", "", "resolution=merge-duplicates,return=minimal"},
        {RestQuery(QStringLiteral("t")).upsert(row, {QStringLiteral("user_id"), QStringLiteral("day")}), "POST",
         "on_conflict=user_id,day", "resolution=merge-duplicates,return=minimal"},
        {RestQuery(QStringLiteral("t")).update(row).eq(QStringLiteral("id"), kUser), "PATCH",
         "id=eq.6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14", "return=minimal"},
        {RestQuery(QStringLiteral("t")).update(row).eq(QStringLiteral("id"), 1).select(QStringLiteral("id")), "PATCH",
         "select=id&id=eq.1", "return=representation"},
    };
    for (const Case &c : cases) {
        const RestRequest r = build(c.query);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.query, c.query_);
        EXPECT_EQ(r.header("Prefer"), c.prefer);
        // Every write sends its row or rows as a JSON body.
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_FALSE(r.body.isEmpty());
    }
}

// single() switches the Accept header to the single-object media type; the query itself is not
// checked here.
TEST(RestQuery, SingleAsksForAnObject)
{
    const RestRequest r = build(RestQuery(QStringLiteral("profiles"))
                                    .select(QStringLiteral("share_location"))
                                    .eq(QStringLiteral("id"), kUser)
                                    .single());
    EXPECT_EQ(r.header("Accept"), "application/vnd.pgrst.object+json");
}

// Refused cases: a table name holding ? or / or nothing, a filter column holding = or &, an order
// column that already carries a direction, a negative limit, an update with no filter or an empty
// row, a filter on an insert, an insert array of non-objects, two writes on one query, a conflict
// column holding a comma, and a limit on an update.
TEST(RestQuery, UnsafeOrMalformedQueriesAreRefusedBeforeSending)
{
    const QJsonObject row{{QStringLiteral("a"), 1}};
    const RestQuery cases[] = {
        RestQuery(QStringLiteral("focus_sessions?select=*")),
        RestQuery(QStringLiteral("rpc/x")),
        RestQuery(QStringLiteral("")),
        RestQuery(QStringLiteral("t")).eq(QStringLiteral("a=b"), 1),
        RestQuery(QStringLiteral("t")).eq(QStringLiteral("user_id&x"), 1),
        RestQuery(QStringLiteral("t")).order(QStringLiteral("a.desc")),
        RestQuery(QStringLiteral("t")).limit(-1),
        RestQuery(QStringLiteral("t")).update(row),                           // would touch every row
        RestQuery(QStringLiteral("t")).update({}).eq(QStringLiteral("a"), 1), // nothing to set
        RestQuery(QStringLiteral("t")).insert(row).eq(QStringLiteral("a"), 1),
        RestQuery(QStringLiteral("t")).insert(QJsonArray{1, 2}),
        RestQuery(QStringLiteral("t")).insert(row).update(row),
        RestQuery(QStringLiteral("t")).upsert(row, {QStringLiteral("a,b")}),
        RestQuery(QStringLiteral("t")).update(row).eq(QStringLiteral("a"), 1).limit(1),
    };
    for (const RestQuery &q : cases) {
        const auto e = refusal(q);
        // ASSERT stops at the first case that built, because e would be empty in the next line.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, BackendError::Kind::InvalidRequest);
    }
}
