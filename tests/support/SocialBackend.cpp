#include "SocialBackend.h"

#include "BackendProcedure.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <variant>

namespace tamlo::test {

// Table names, used for addTable, the policies, the procedures and the seeding methods alike.
const QString SocialBackend::kProfiles = QStringLiteral("profiles");
const QString SocialBackend::kFriendRequests = QStringLiteral("friend_requests");
const QString SocialBackend::kFriendships = QStringLiteral("friendships");

// Shared by the procedure lambdas and the returned SocialBackend, so it lives as long as either
// does. Blocks are kept here rather than in a table: only send_friend_request consults them, and
// hasBlocked reads them.
struct SocialBackend::State
{
    // Each entry is "procedure: reason", appended by refuse for every 403, in call order.
    QStringList refusals;
    // Ordered: {A, B} means A blocked B; send_friend_request checks both orders.
    QSet<std::pair<QUuid, QUuid>> blocks; // (blocker, blocked)
};

namespace {

using namespace pg;
using Access = BackendDouble::Access;

// Status of an open request; the procedures also write "accepted", "rejected" and "blocked".
const QString kPending = QStringLiteral("pending");

// --- Rows

bool isFriendOf(const BackendDouble &backend, const QUuid &user, const QUuid &other)
{
    // Checks one direction only: a row whose user_id is user and friend_id is other. It scans
    // every friendship row.
    for (const QJsonValue &row : backend.rows(SocialBackend::kFriendships)) {
        const QJsonObject o = row.toObject();
        if (same(o.value(QStringLiteral("user_id")), user) && same(o.value(QStringLiteral("friend_id")), other))
            return true;
    }
    return false;
}

// Direction matters: a pending request from receiver to sender does not count, and answered
// requests are ignored. Returns the first match.
std::optional<QJsonObject> pendingRequest(const BackendDouble &backend, const QUuid &sender, const QUuid &receiver)
{
    for (const QJsonValue &row : backend.rows(SocialBackend::kFriendRequests)) {
        const QJsonObject o = row.toObject();
        if (same(o.value(QStringLiteral("sender_id")), sender) &&
            same(o.value(QStringLiteral("receiver_id")), receiver) &&
            o.value(QStringLiteral("status")).toString() == kPending)
            return o;
    }
    return std::nullopt;
}

void befriend(BackendDouble &backend, const QUuid &a, const QUuid &b)
{
    // Both rows get the same timestamp from the backend's clock.
    const QString now = SocialBackend::timestamp(backend.clock().now());
    // Each direction is written only if missing, so repeating the call adds no duplicate; if only
    // (a, b) exists, only (b, a) is added.
    for (const auto &[user, other] : {std::pair{a, b}, std::pair{b, a}}) {
        if (!isFriendOf(backend, user, other))
            backend.putRows(SocialBackend::kFriendships,
                            {QJsonObject{{QStringLiteral("user_id"), uuidStringLower(user)},
                                         {QStringLiteral("friend_id"), uuidStringLower(other)},
                                         {QStringLiteral("created_at"), now}}});
    }
}

void unfriend(BackendDouble &backend, const QUuid &a, const QUuid &b)
{
    // Rebuilds the table without either direction of the pair; when neither exists, the same rows
    // are written back.
    QJsonArray kept;
    for (const QJsonValue &row : backend.rows(SocialBackend::kFriendships)) {
        const QJsonObject o = row.toObject();
        const QJsonValue user = o.value(QStringLiteral("user_id")), other = o.value(QStringLiteral("friend_id"));
        if (!((same(user, a) && same(other, b)) || (same(user, b) && same(other, a))))
            kept.append(o);
    }
    backend.setRows(SocialBackend::kFriendships, kept);
}

} // namespace

// Keeps a pointer to backend, which must outlive this object.
SocialBackend::SocialBackend(BackendDouble &backend, std::shared_ptr<State> state)
    : m_backend(&backend)
    , m_state(std::move(state))
{}

QString SocialBackend::timestamp(const QDateTime &moment)
{
    // Milliseconds padded to six digits with a literal 000 and a fixed UTC offset: 09:05:03.250
    // UTC ends in "T09:05:03.250000+00:00".
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000+00:00'"));
}

SocialBackend installSocialBackend(BackendDouble &backend)
{
    auto state = std::make_shared<SocialBackend::State>();
    // The policies and procedures capture this pointer, not the reference.
    BackendDouble *db = &backend;

    // Columns, then id as the key, then a further group naming friend_code alone.
    backend.addTable(SocialBackend::kProfiles,
                     {{QStringLiteral("id"), QStringLiteral("display_name"), QStringLiteral("friend_code"),
                       QStringLiteral("building_status"), QStringLiteral("share_location")},
                      {QStringLiteral("id")},
                      {{QStringLiteral("friend_code")}}});
    backend.addTable(
        SocialBackend::kFriendRequests,
        {{QStringLiteral("id"), QStringLiteral("sender_id"), QStringLiteral("receiver_id"), QStringLiteral("status"),
          QStringLiteral("message"), QStringLiteral("created_at"), QStringLiteral("responded_at")},
         {QStringLiteral("id")}});
    // Keyed by the (user_id, friend_id) pair, so each direction is its own row.
    backend.addTable(SocialBackend::kFriendships,
                     {{QStringLiteral("user_id"), QStringLiteral("friend_id"), QStringLiteral("created_at")},
                      {QStringLiteral("user_id"), QStringLiteral("friend_id")}});
    backend.addForeignKey(QStringLiteral("friend_requests_sender_profile_fkey"), SocialBackend::kFriendRequests,
                          QStringLiteral("sender_id"), SocialBackend::kProfiles, QStringLiteral("id"));
    backend.addForeignKey(QStringLiteral("friend_requests_receiver_profile_fkey"), SocialBackend::kFriendRequests,
                          QStringLiteral("receiver_id"), SocialBackend::kProfiles, QStringLiteral("id"));
    backend.addForeignKey(QStringLiteral("friendships_friend_profile_fkey"), SocialBackend::kFriendships,
                          QStringLiteral("friend_id"), SocialBackend::kProfiles, QStringLiteral("id"));
    backend.addForeignKey(QStringLiteral("friendships_user_profile_fkey"), SocialBackend::kFriendships,
                          QStringLiteral("user_id"), SocialBackend::kProfiles, QStringLiteral("id"));

    // Profiles: one's own, one's friends', and those of people with an open request
    // between the two (the receiver sees who asked).
    backend.setPolicy(SocialBackend::kProfiles, [db](Access access, const QJsonObject &row, const QString &subject) {
        // A subject that yields no caller, or a row whose id does not parse, is denied.
        const auto caller = subjectOf(subject);
        if (!caller)
            return false;
        const auto id = parseUuid(row.value(QStringLiteral("id")).toString());
        if (!id)
            return false;
        // One's own profile allows any access; anyone else's is readable only.
        if (*id == *caller)
            return true;
        if (access != Access::Read)
            return false;
        // Friendship counts only through the caller's own row (user_id caller); an open request
        // counts in either direction.
        return isFriendOf(*db, *caller, *id) || pendingRequest(*db, *caller, *id) || pendingRequest(*db, *id, *caller);
    });
    backend.setPolicy(SocialBackend::kFriendRequests,
                      [](Access access, const QJsonObject &row, const QString &subject) {
                          const auto caller = subjectOf(subject);
                          // No access other than Read is granted here; a row is visible only to
                          // its sender or receiver.
                          return access == Access::Read && caller &&
                                 (same(row.value(QStringLiteral("sender_id")), *caller) ||
                                  same(row.value(QStringLiteral("receiver_id")), *caller));
                      });
    backend.setPolicy(SocialBackend::kFriendships, [](Access access, const QJsonObject &row, const QString &subject) {
        const auto caller = subjectOf(subject);
        // Callers see only the rows where they are user_id, that is, their side of each
        // friendship.
        return access == Access::Read && caller && same(row.value(QStringLiteral("user_id")), *caller);
    });

    const auto refuse = [state](const QString &name, const QString &why) {
        state->refusals.append(name + QStringLiteral(": ") + why);
        // 42501 is PostgreSQL's insufficient-privilege code; the reason goes both into the refusal
        // log and into the message.
        return pgError(403, QStringLiteral("42501"), QStringLiteral("not allowed: ") + why);
    };

    backend.addRpc(QStringLiteral("generate_friend_code"),
                   procedure(QStringLiteral("generate_friend_code"), {QStringLiteral("target_user_id")}, {},
                             [db, refuse](const Checked &c) {
                                 const auto target = uuidParam(c.params, QStringLiteral("target_user_id"));
                                 // A missing or malformed parameter returns the response uuidParam
                                 // built.
                                 if (const auto *answer = std::get_if<HttpResponse>(&target))
                                     return *answer;
                                 const QUuid id = std::get<QUuid>(target);
                                 // A code can only be made for oneself; anything else is refused
                                 // and logged.
                                 if (id != c.caller)
                                     return refuse(QStringLiteral("generate_friend_code"),
                                                   QStringLiteral("target_user_id is not the caller"));
                                 const auto profile = findRow(*db, SocialBackend::kProfiles, QStringLiteral("id"), id);
                                 if (!profile)
                                     return raise(QStringLiteral("profile not found"));
                                 // A null friend_code reads as an empty string here, so both cases
                                 // make a new code.
                                 QString code = profile->value(QStringLiteral("friend_code")).toString();
                                 if (code.isEmpty()) {
                                     // The first eight characters of the lowercase id: an id
                                     // starting "5b0c1d2e-" gets "5b0c1d2e". Once stored, later
                                     // calls return it unchanged.
                                     code = uuidStringLower(id).left(8);
                                     changeRows(
                                         *db, SocialBackend::kProfiles,
                                         [&](const QJsonObject &o) { return same(o.value(QStringLiteral("id")), id); },
                                         [&](QJsonObject &o) { o.insert(QStringLiteral("friend_code"), code); });
                                 }
                                 // The code comes back as a bare JSON string.
                                 return HttpResponse::json(200, code);
                             }));

    backend.addRpc(
        QStringLiteral("send_friend_request"),
        procedure(QStringLiteral("send_friend_request"), {QStringLiteral("code")}, {}, [db, state](const Checked &c) {
            const auto code = textParam(c.params, QStringLiteral("code"));
            if (const auto *answer = std::get_if<HttpResponse>(&code))
                return *answer;
            std::optional<QJsonObject> target;
            // No early exit, so if several profiles share the code, the last one wins.
            for (const QJsonValue &row : db->rows(SocialBackend::kProfiles)) {
                if (row.toObject().value(QStringLiteral("friend_code")).toString() == std::get<QString>(code))
                    target = row.toObject();
            }
            const auto reply = [](const QJsonObject &o) { return HttpResponse::json(200, o); };
            // An unknown code gives no targetId and falls into the same user_not_found reply as a
            // block.
            const auto targetId = target ? parseUuid(target->value(QStringLiteral("id")).toString()) : std::nullopt;
            // A block in either direction hides the person.
            if (!targetId || state->blocks.contains({*targetId, c.caller}) ||
                state->blocks.contains({c.caller, *targetId}))
                return reply({{QStringLiteral("error"), QStringLiteral("user_not_found")}});
            // These errors come back as 200 replies with an "error" field, checked in this order:
            // self, already friends, request already sent.
            if (*targetId == c.caller)
                return reply({{QStringLiteral("error"), QStringLiteral("cannot_add_self")}});
            if (isFriendOf(*db, c.caller, *targetId))
                return reply({{QStringLiteral("error"), QStringLiteral("already_friends")}});
            if (pendingRequest(*db, c.caller, *targetId))
                return reply({{QStringLiteral("error"), QStringLiteral("request_already_sent")}});
            const QString now = SocialBackend::timestamp(db->clock().now());
            // A pending request the other way is accepted on the spot: it is marked accepted, both
            // friendship rows are written, and the reply carries the sender's display name.
            if (const auto theirs = pendingRequest(*db, *targetId, c.caller)) {
                const QJsonValue requestId = theirs->value(QStringLiteral("id"));
                changeRows(
                    *db, SocialBackend::kFriendRequests,
                    [&](const QJsonObject &o) { return o.value(QStringLiteral("id")) == requestId; },
                    [&](QJsonObject &o) {
                        o.insert(QStringLiteral("status"), QStringLiteral("accepted"));
                        o.insert(QStringLiteral("responded_at"), now);
                    });
                befriend(*db, c.caller, *targetId);
                return reply({{QStringLiteral("status"), QStringLiteral("auto_accepted")},
                              {QStringLiteral("friend_id"), uuidStringLower(*targetId)},
                              {QStringLiteral("display_name"), target->value(QStringLiteral("display_name"))}});
            }
            // Otherwise a new pending request is added with no message and no answer time.
            db->putRows(SocialBackend::kFriendRequests,
                        {QJsonObject{{QStringLiteral("id"), uuidStringLower(newUuid())},
                                     {QStringLiteral("sender_id"), uuidStringLower(c.caller)},
                                     {QStringLiteral("receiver_id"), uuidStringLower(*targetId)},
                                     {QStringLiteral("status"), kPending},
                                     {QStringLiteral("message"), QJsonValue::Null},
                                     {QStringLiteral("created_at"), now},
                                     {QStringLiteral("responded_at"), QJsonValue::Null}}});
            return reply({{QStringLiteral("status"), QStringLiteral("request_sent")},
                          {QStringLiteral("receiver_id"), uuidStringLower(*targetId)}});
        }));

    // Only the receiver answers an open request.
    const auto answer = [db, refuse](const QString &name, const QString &status) {
        return procedure(name, {QStringLiteral("request_id")}, {}, [db, refuse, name, status](const Checked &c) {
            const auto requestId = uuidParam(c.params, QStringLiteral("request_id"));
            if (const auto *error = std::get_if<HttpResponse>(&requestId))
                return *error;
            const QUuid id = std::get<QUuid>(requestId);
            const auto request = findRow(*db, SocialBackend::kFriendRequests, QStringLiteral("id"), id);
            // A missing request and a caller who is not its receiver are refused (403, logged); a
            // request that is no longer pending is raised instead.
            if (!request)
                return refuse(name, QStringLiteral("no such request"));
            if (!same(request->value(QStringLiteral("receiver_id")), c.caller))
                return refuse(name, QStringLiteral("the caller did not receive the request"));
            if (request->value(QStringLiteral("status")).toString() != kPending)
                return raise(QStringLiteral("request is not pending"));
            changeRows(
                *db, SocialBackend::kFriendRequests,
                [&](const QJsonObject &o) { return same(o.value(QStringLiteral("id")), id); },
                [&](QJsonObject &o) {
                    o.insert(QStringLiteral("status"), status);
                    o.insert(QStringLiteral("responded_at"), SocialBackend::timestamp(db->clock().now()));
                });
            // Only acceptance creates the friendship. If sender_id does not parse, the status
            // still changes but no rows are added.
            if (status == u"accepted") {
                if (const auto sender = parseUuid(request->value(QStringLiteral("sender_id")).toString()))
                    befriend(*db, *sender, c.caller);
            }
            return done();
        });
    };
    backend.addRpc(QStringLiteral("accept_friend_request"),
                   answer(QStringLiteral("accept_friend_request"), QStringLiteral("accepted")));
    backend.addRpc(QStringLiteral("reject_friend_request"),
                   answer(QStringLiteral("reject_friend_request"), QStringLiteral("rejected")));

    backend.addRpc(
        QStringLiteral("remove_friend"),
        procedure(QStringLiteral("remove_friend"), {QStringLiteral("target_friend_id")}, {}, [db](const Checked &c) {
            const auto target = uuidParam(c.params, QStringLiteral("target_friend_id"));
            if (const auto *error = std::get_if<HttpResponse>(&target))
                return *error;
            // Deletes both directions without checking that the friendship or target exists; it
            // always reports done.
            unfriend(*db, c.caller, std::get<QUuid>(target));
            return done();
        }));

    backend.addRpc(
        QStringLiteral("block_user"),
        procedure(QStringLiteral("block_user"), {QStringLiteral("target_id")}, {}, [db, state](const Checked &c) {
            const auto target = uuidParam(c.params, QStringLiteral("target_id"));
            if (const auto *error = std::get_if<HttpResponse>(&target))
                return *error;
            const QUuid other = std::get<QUuid>(target);
            // Blocking oneself is raised, before anything is recorded.
            if (other == c.caller)
                return raise(QStringLiteral("cannot block yourself"));
            // Records the block, ends any friendship, and marks pending requests in either
            // direction "blocked". Answered requests keep their status.
            state->blocks.insert({c.caller, other});
            unfriend(*db, c.caller, other);
            const QString now = SocialBackend::timestamp(db->clock().now());
            changeRows(
                *db, SocialBackend::kFriendRequests,
                [&](const QJsonObject &o) {
                    const QJsonValue s = o.value(QStringLiteral("sender_id")),
                                     r = o.value(QStringLiteral("receiver_id"));
                    return o.value(QStringLiteral("status")).toString() == kPending &&
                           ((same(s, other) && same(r, c.caller)) || (same(s, c.caller) && same(r, other)));
                },
                [&](QJsonObject &o) {
                    o.insert(QStringLiteral("status"), QStringLiteral("blocked"));
                    o.insert(QStringLiteral("responded_at"), now);
                });
            return done();
        }));

    backend.addRpc(
        QStringLiteral("update_building_status"),
        procedure(QStringLiteral("update_building_status"), {}, {QStringLiteral("new_status")}, [db](const Checked &c) {
            const QJsonValue status = c.params.value(QStringLiteral("new_status"));
            // A string, null or absent parameter is accepted; a number or object gets a 400 with
            // PostgreSQL's invalid-text-representation code.
            if (!status.isUndefined() && !status.isNull() && !status.isString())
                return pgError(400, QStringLiteral("22P02"),
                               QStringLiteral("invalid input for text parameter new_status"));
            // The caller must have a profile; otherwise nothing changes.
            if (!findRow(*db, SocialBackend::kProfiles, QStringLiteral("id"), c.caller))
                return raise(QStringLiteral("profile not found"));
            changeRows(
                *db, SocialBackend::kProfiles,
                [&](const QJsonObject &o) { return same(o.value(QStringLiteral("id")), c.caller); },
                [&](QJsonObject &o) {
                    // Null or absent clears the status to null.
                    o.insert(QStringLiteral("building_status"),
                             status.isString() ? status : QJsonValue(QJsonValue::Null));
                });
            return done();
        }));

    // The returned object holds the same state as the registered lambdas.
    return SocialBackend(backend, std::move(state));
}

// --- Seeding and inspection

void SocialBackend::addProfile(const QUuid &id, const std::optional<QString> &displayName,
                               const std::optional<QString> &friendCode, const std::optional<QString> &buildingStatus,
                               bool shareLocation)
{
    // Turns an absent optional into a JSON null, so the column still exists in the row.
    const auto orNull = [](const std::optional<QString> &text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    m_backend->putRows(kProfiles, {QJsonObject{{QStringLiteral("id"), uuidStringLower(id)},
                                               {QStringLiteral("display_name"), orNull(displayName)},
                                               {QStringLiteral("friend_code"), orNull(friendCode)},
                                               {QStringLiteral("building_status"), orNull(buildingStatus)},
                                               {QStringLiteral("share_location"), shareLocation}}});
}

// Writes both directions directly, with no request and no policy check in this code.
void SocialBackend::makeFriends(const QUuid &a, const QUuid &b)
{
    befriend(*m_backend, a, b);
}

// Seeds a request with any status and returns its new id. responded_at stays null even when the
// status is not pending.
QUuid SocialBackend::addFriendRequest(const QUuid &sender, const QUuid &receiver, const QDateTime &createdAt,
                                      const QString &status, const std::optional<QString> &message)
{
    const QUuid id = newUuid();
    m_backend->putRows(kFriendRequests, {QJsonObject{{QStringLiteral("id"), uuidStringLower(id)},
                                                     {QStringLiteral("sender_id"), uuidStringLower(sender)},
                                                     {QStringLiteral("receiver_id"), uuidStringLower(receiver)},
                                                     {QStringLiteral("status"), status},
                                                     {QStringLiteral("message"),
                                                      message ? QJsonValue(*message) : QJsonValue(QJsonValue::Null)},
                                                     {QStringLiteral("created_at"), timestamp(createdAt)},
                                                     {QStringLiteral("responded_at"), QJsonValue::Null}}});
    return id;
}

bool SocialBackend::areFriends(const QUuid &a, const QUuid &b) const
{
    // Both directed rows are needed; a one-sided row answers false.
    return isFriendOf(*m_backend, a, b) && isFriendOf(*m_backend, b, a);
}

std::optional<QJsonObject> SocialBackend::profile(const QUuid &id) const
{
    return findRow(*m_backend, kProfiles, QStringLiteral("id"), id);
}

std::optional<QJsonObject> SocialBackend::friendRequest(const QUuid &id) const
{
    return findRow(*m_backend, kFriendRequests, QStringLiteral("id"), id);
}

// Direction matters: hasBlocked(a, b) is true only if a blocked b.
bool SocialBackend::hasBlocked(const QUuid &blocker, const QUuid &blocked) const
{
    return m_state->blocks.contains({blocker, blocked});
}

QStringList SocialBackend::refusals() const
{
    // A copy, in the order the refusals happened.
    return m_state->refusals;
}

} // namespace tamlo::test
