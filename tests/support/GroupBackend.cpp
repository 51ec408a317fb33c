/*
 * Adds group focus sessions to the backend double: two tables closed to direct access, a minimal
 * activity table when none exists, and four remote procedures that create or join, read, leave and
 * list groups. The procedures share helpers that read memberships and keep each person's activity
 * row pointing at their group, and the returned GroupBackend lets a test seed rows directly and
 * read results. A person's current group needs three things to agree: the activity row names it,
 * the group is active, and the person's membership has no left_at. Procedures that turn a caller
 * away record why in a list shared with the handle.
 */
#include "GroupBackend.h"

#include "BackendProcedure.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <variant>

namespace tamlo::test {

// Table names and the two group status values, shared by the procedures, the seeding methods and
// tests that read rows directly.
const QString GroupBackend::kGroupSessions = QStringLiteral("group_sessions");
const QString GroupBackend::kGroupParticipants = QStringLiteral("group_participants");
const QString GroupBackend::kUserActivity = QStringLiteral("user_activity");
const QString GroupBackend::kActive = QStringLiteral("active");
const QString GroupBackend::kEnded = QStringLiteral("ended");

// Held through a shared pointer so the refuse lambda inside the installed procedures and every
// copy of the returned handle append to and read the same list.
struct GroupBackend::State
{
    // One entry per recorded refusal, as "procedure: reason", in the order they happened.
    QStringList refusals;
};

namespace {

using namespace pg;
using Access = BackendDouble::Access;

QJsonValue orNull(const std::optional<QString> &text)
{
    // Used for optional timestamps so a missing one is stored as JSON null, which the left_at and
    // ended_at checks treat as still open.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Collects every participant row of the group, present or gone, ordered by joined_at compared as
// text; the stable sort keeps insertion order for equal stamps, so in a newly created group the
// friend, joined first, stays ahead of the caller.
QList<QJsonObject> membershipsOf(const BackendDouble &db, const QUuid &group)
{
    QList<QJsonObject> out;
    for (const QJsonValue &row : db.rows(GroupBackend::kGroupParticipants)) {
        if (same(row.toObject().value(QStringLiteral("session_id")), group))
            out.append(row.toObject());
    }
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("joined_at")).toString() < b.value(QStringLiteral("joined_at")).toString();
    });
    return out;
}

// Finds any membership row, including one whose left_at is set; callers that need the person still
// there use isPresent.
std::optional<QJsonObject> membership(const BackendDouble &db, const QUuid &group, const QUuid &user)
{
    for (const QJsonObject &row : membershipsOf(db, group)) {
        if (same(row.value(QStringLiteral("user_id")), user))
            return row;
    }
    return std::nullopt;
}

bool isPresent(const BackendDouble &db, const QUuid &group, const QUuid &user)
{
    const auto row = membership(db, group, user);
    return row && row->value(QStringLiteral("left_at")).isNull();
}

bool isActive(const BackendDouble &db, const QUuid &group)
{
    const auto row = findRow(db, GroupBackend::kGroupSessions, QStringLiteral("id"), group);
    return row && row->value(QStringLiteral("status")).toString() == GroupBackend::kActive;
}

QString now(const BackendDouble &db)
{
    return SocialBackend::timestamp(db.clock().now());
}

// A moment this double wrote (SocialBackend::timestamp); nothing for null.
std::optional<QDateTime> moment(const QJsonValue &value)
{
    // Only the first 23 characters, date through milliseconds, are parsed and then read as UTC, so
    // anything after the milliseconds is ignored.
    if (!value.isString())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(value.toString().left(23), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    parsed.setTimeZone(QTimeZone::utc());
    // A string in another format gives nothing rather than an invalid time.
    return parsed.isValid() ? std::optional(parsed) : std::nullopt;
}

void setActivityGroupOf(BackendDouble &db, const QUuid &user, const std::optional<QUuid> &group)
{
    // The group id is stored lowercase; an empty optional stores null, which clears the person's
    // group.
    const QJsonValue value = group ? QJsonValue(uuidStringLower(*group)) : QJsonValue(QJsonValue::Null);
    // Without an activity row the person gets a fresh idle one with zero counters, so a seeded
    // person who never reported activity can still be placed in a group.
    if (!findRow(db, GroupBackend::kUserActivity, QStringLiteral("user_id"), user)) {
        db.putRows(GroupBackend::kUserActivity, {QJsonObject{{QStringLiteral("user_id"), uuidStringLower(user)},
                                                             {QStringLiteral("status"), QStringLiteral("idle")},
                                                             {QStringLiteral("current_app"), QJsonValue::Null},
                                                             {QStringLiteral("current_category"), QJsonValue::Null},
                                                             {QStringLiteral("session_start_time"), QJsonValue::Null},
                                                             {QStringLiteral("elapsed_seconds"), 0},
                                                             {QStringLiteral("location"), QJsonValue::Null},
                                                             {QStringLiteral("group_session_id"), value},
                                                             {QStringLiteral("focus_level"), 0},
                                                             {QStringLiteral("updated_at"), now(db)}}});
        return;
    }
    // An existing row keeps its other fields; only the group and updated_at change.
    changeRows(
        db, GroupBackend::kUserActivity,
        [&](const QJsonObject &o) { return same(o.value(QStringLiteral("user_id")), user); },
        [&](QJsonObject &o) {
            o.insert(QStringLiteral("group_session_id"), value);
            o.insert(QStringLiteral("updated_at"), now(db));
        });
}

void join(BackendDouble &db, const QUuid &group, const QUuid &user)
{
    // A person who was in this group before reuses their row: joined_at restarts now and left_at
    // is cleared, so later durations count from the latest join.
    if (membership(db, group, user)) {
        changeRows(
            db, GroupBackend::kGroupParticipants,
            [&](const QJsonObject &o) {
                return same(o.value(QStringLiteral("session_id")), group) &&
                       same(o.value(QStringLiteral("user_id")), user);
            },
            [&](QJsonObject &o) {
                o.insert(QStringLiteral("joined_at"), now(db));
                o.insert(QStringLiteral("left_at"), QJsonValue::Null);
            });
    } else {
        db.putRows(GroupBackend::kGroupParticipants,
                   {QJsonObject{{QStringLiteral("session_id"), uuidStringLower(group)},
                                {QStringLiteral("user_id"), uuidStringLower(user)},
                                {QStringLiteral("joined_at"), now(db)},
                                {QStringLiteral("left_at"), QJsonValue::Null}}});
    }
    // Joining always repoints the activity row, which currentGroupOf reads; without it the member
    // would not count as being in the group.
    setActivityGroupOf(db, user, group);
}

// The person leaves; the last one leaving ends the group.
void leave(BackendDouble &db, const QUuid &group, const QUuid &user)
{
    changeRows(
        db, GroupBackend::kGroupParticipants,
        [&](const QJsonObject &o) {
            return same(o.value(QStringLiteral("session_id")), group) && same(o.value(QStringLiteral("user_id")), user);
        },
        [&](QJsonObject &o) { o.insert(QStringLiteral("left_at"), now(db)); });
    // The activity row is cleared only while it still names this group, so leaving an older group
    // does not undo a newer one.
    const auto row = findRow(db, GroupBackend::kUserActivity, QStringLiteral("user_id"), user);
    if (row && same(row->value(QStringLiteral("group_session_id")), group))
        setActivityGroupOf(db, user, std::nullopt);
    const QList<QJsonObject> members = membershipsOf(db, group);
    // Example: with present members A and B, A leaving keeps the group active; B leaving
    // afterwards leaves no null left_at, so status becomes ended and ended_at is stamped.
    const bool empty = std::none_of(members.begin(), members.end(),
                                    [](const QJsonObject &m) { return m.value(QStringLiteral("left_at")).isNull(); });
    if (empty) {
        changeRows(
            db, GroupBackend::kGroupSessions,
            [&](const QJsonObject &o) { return same(o.value(QStringLiteral("id")), group); },
            [&](QJsonObject &o) {
                o.insert(QStringLiteral("status"), GroupBackend::kEnded);
                o.insert(QStringLiteral("ended_at"), now(db));
            });
    }
}

// The active group the person is present in, as their activity row names it.
std::optional<QUuid> currentGroupOf(const BackendDouble &db, const QUuid &user)
{
    const auto row = findRow(db, GroupBackend::kUserActivity, QStringLiteral("user_id"), user);
    if (!row)
        return std::nullopt;
    // A missing, unparsable or stale reference, whether to an ended group or to one the person has
    // left, counts as no group.
    const auto group = parseUuid(row->value(QStringLiteral("group_session_id")).toString());
    if (!group || !isActive(db, *group) || !isPresent(db, *group, user))
        return std::nullopt;
    return group;
}

// Empty when the id does not parse or the person has no profile; each caller chooses its own
// fallback.
QString displayNameOf(const BackendDouble &db, const QJsonValue &userId)
{
    const auto id = parseUuid(userId.toString());
    const auto profile = id ? findRow(db, SocialBackend::kProfiles, QStringLiteral("id"), *id) : std::nullopt;
    return profile ? profile->value(QStringLiteral("display_name")).toString() : QString();
}

// The group row reduced to a fixed set of five fields.
QJsonObject groupJson(const QJsonObject &row)
{
    return {{QStringLiteral("id"), row.value(QStringLiteral("id"))},
            {QStringLiteral("status"), row.value(QStringLiteral("status"))},
            {QStringLiteral("created_by"), row.value(QStringLiteral("created_by"))},
            {QStringLiteral("created_at"), row.value(QStringLiteral("created_at"))},
            {QStringLiteral("ended_at"), row.value(QStringLiteral("ended_at"))}};
}

} // namespace

GroupBackend::GroupBackend(BackendDouble &backend, std::shared_ptr<State> state)
    : m_backend(&backend)
    , m_state(std::move(state))
{}

// Registers the tables, policies and procedures on the given backend and returns a handle over it;
// the procedures reach the backend through the raw pointer db.
GroupBackend installGroupBackend(BackendDouble &backend, const SocialBackend &social)
{
    auto state = std::make_shared<GroupBackend::State>();
    BackendDouble *db = &backend;

    backend.addTable(GroupBackend::kGroupSessions,
                     {{QStringLiteral("id"), QStringLiteral("status"), QStringLiteral("created_by"),
                       QStringLiteral("created_at"), QStringLiteral("ended_at")}});
    // Participants are keyed by session and user together, the same pair every participant update
    // here matches on.
    backend.addTable(GroupBackend::kGroupParticipants, {{QStringLiteral("session_id"), QStringLiteral("user_id"),
                                                         QStringLiteral("joined_at"), QStringLiteral("left_at")},
                                                        {QStringLiteral("session_id"), QStringLiteral("user_id")}});
    // Only the procedures see groups.
    const auto nobody = [](Access, const QJsonObject &, const QString &) { return false; };
    backend.setPolicy(GroupBackend::kGroupSessions, nobody);
    backend.setPolicy(GroupBackend::kGroupParticipants, nobody);

    // The live-activity part declares the activity table in full; this is what
    // groups need of it when it is not there.
    if (!backend.hasTable(GroupBackend::kUserActivity)) {
        // The columns match those setActivityGroupOf fills when it creates a row.
        backend.addTable(
            GroupBackend::kUserActivity,
            {{QStringLiteral("user_id"), QStringLiteral("status"), QStringLiteral("current_app"),
              QStringLiteral("current_category"), QStringLiteral("session_start_time"),
              QStringLiteral("elapsed_seconds"), QStringLiteral("location"), QStringLiteral("group_session_id"),
              QStringLiteral("focus_level"), QStringLiteral("updated_at")},
             {QStringLiteral("user_id")}});
        // Each person may read and write their own activity row, friends may only read it, and a
        // subject or row owner that does not parse as an id is denied.
        backend.setPolicy(
            GroupBackend::kUserActivity, [social](Access access, const QJsonObject &row, const QString &subject) {
                const auto caller = subjectOf(subject);
                const auto owner = parseUuid(row.value(QStringLiteral("user_id")).toString());
                if (!caller || !owner)
                    return false;
                return *caller == *owner || (access == Access::Read && social.areFriends(*caller, *owner));
            });
    }

    // Records why a procedure turned the caller away; self-joins, bad parameters, already_in_group
    // and negative paging are answered without a record.
    const auto refuse = [state](const QString &name, const QString &why) {
        state->refusals.append(name + QStringLiteral(": ") + why);
    };

    // Puts the caller with a friend. Outcomes, failures included, come back as status 200 with
    // either a status or an error field.
    backend.addRpc(QStringLiteral("join_group_session"),
                   procedure(QStringLiteral("join_group_session"), {QStringLiteral("target_user_id")}, {},
                             [db, social, refuse](const Checked &c) {
                                 // A missing or malformed id yields a ready response, which is
                                 // returned unchanged.
                                 const auto target = uuidParam(c.params, QStringLiteral("target_user_id"));
                                 if (const auto *answer = std::get_if<HttpResponse>(&target))
                                     return *answer;
                                 const QUuid friendId = std::get<QUuid>(target);
                                 const auto reply = [](const QJsonObject &o) { return HttpResponse::json(200, o); };
                                 if (friendId == c.caller)
                                     return reply({{QStringLiteral("error"), QStringLiteral("cannot_join_self")}});
                                 if (!social.areFriends(c.caller, friendId)) {
                                     refuse(QStringLiteral("join_group_session"),
                                            QStringLiteral("target is not a friend"));
                                     return reply({{QStringLiteral("error"), QStringLiteral("not_friends")}});
                                 }
                                 const auto mine = currentGroupOf(*db, c.caller);
                                 const auto theirs = currentGroupOf(*db, friendId);
                                 // Already together: nothing changes and the shared group id is
                                 // returned.
                                 if (theirs && mine == theirs)
                                     return reply({{QStringLiteral("error"), QStringLiteral("already_in_group")},
                                                   {QStringLiteral("group_id"), uuidStringLower(*theirs)}});
                                 // The caller leaves their own group before moving, which ends it
                                 // when they were its last present member.
                                 if (mine)
                                     leave(*db, *mine, c.caller);
                                 // The friend's group takes the caller in, with the caller as its
                                 // latest joiner.
                                 if (theirs) {
                                     join(*db, *theirs, c.caller);
                                     return reply({{QStringLiteral("status"), QStringLiteral("joined")},
                                                   {QStringLiteral("group_id"), uuidStringLower(*theirs)}});
                                 }
                                 // Neither is reachable in a group, so a new active group is
                                 // created by the caller; the friend joins before the caller and
                                 // both activity rows then name it. Example: A, alone in G,
                                 // targets friend B, who is in no group: A leaves G, G ends, and
                                 // new group H holds B then A, answered as created.
                                 const QUuid group = newUuid();
                                 db->putRows(GroupBackend::kGroupSessions,
                                             {QJsonObject{{QStringLiteral("id"), uuidStringLower(group)},
                                                          {QStringLiteral("status"), GroupBackend::kActive},
                                                          {QStringLiteral("created_by"), uuidStringLower(c.caller)},
                                                          {QStringLiteral("created_at"), now(*db)},
                                                          {QStringLiteral("ended_at"), QJsonValue::Null}}});
                                 join(*db, group, friendId);
                                 join(*db, group, c.caller);
                                 return reply({{QStringLiteral("status"), QStringLiteral("created")},
                                               {QStringLiteral("group_id"), uuidStringLower(group)}});
                             }));

    // Shows a group to anyone with a membership row, even one who has left; a missing group and a
    // non-member get the same not_a_member answer.
    backend.addRpc(
        QStringLiteral("get_group_state"),
        procedure(QStringLiteral("get_group_state"), {QStringLiteral("p_group_id")}, {},
                  [db, refuse](const Checked &c) {
                      const auto param = uuidParam(c.params, QStringLiteral("p_group_id"));
                      if (const auto *answer = std::get_if<HttpResponse>(&param))
                          return *answer;
                      const QUuid id = std::get<QUuid>(param);
                      const auto group = findRow(*db, GroupBackend::kGroupSessions, QStringLiteral("id"), id);
                      if (!group || !membership(*db, id, c.caller)) {
                          refuse(QStringLiteral("get_group_state"), QStringLiteral("the caller is not a member"));
                          return HttpResponse::json(
                              200, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_a_member")}});
                      }
                      // Lists all members, those gone included, in joined_at order; display_name
                      // is null when no profile name is found.
                      QJsonArray participants;
                      for (const QJsonObject &m : membershipsOf(*db, id)) {
                          const QString name = displayNameOf(*db, m.value(QStringLiteral("user_id")));
                          participants.append(
                              QJsonObject{{QStringLiteral("user_id"), m.value(QStringLiteral("user_id"))},
                                          {QStringLiteral("joined_at"), m.value(QStringLiteral("joined_at"))},
                                          {QStringLiteral("left_at"), m.value(QStringLiteral("left_at"))},
                                          {QStringLiteral("display_name"),
                                           name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name)}});
                      }
                      return HttpResponse::json(200, QJsonObject{{QStringLiteral("group"), groupJson(*group)},
                                                                 {QStringLiteral("participants"), participants}});
                  }));

    backend.addRpc(QStringLiteral("leave_group_session"),
                   procedure(QStringLiteral("leave_group_session"), {QStringLiteral("group_id")}, {},
                             [db, refuse](const Checked &c) {
                                 const auto param = uuidParam(c.params, QStringLiteral("group_id"));
                                 if (const auto *answer = std::get_if<HttpResponse>(&param))
                                     return *answer;
                                 const QUuid id = std::get<QUuid>(param);
                                 // Only a present member may leave; the group's status is not
                                 // checked here.
                                 if (!isPresent(*db, id, c.caller)) {
                                     refuse(QStringLiteral("leave_group_session"),
                                            QStringLiteral("the caller is not in the group"));
                                     return raise(QStringLiteral("not a member of this group"));
                                 }
                                 leave(*db, id, c.caller);
                                 return done();
                             }));

    // Lists every group the caller ever had a membership in, newest created_at first, paged by
    // p_offset and p_limit.
    backend.addRpc(
        QStringLiteral("get_group_session_history"),
        procedure(QStringLiteral("get_group_session_history"), {QStringLiteral("p_limit"), QStringLiteral("p_offset")},
                  {}, [db](const Checked &c) {
                      const auto limit = integerParam(c.params, QStringLiteral("p_limit"));
                      if (const auto *answer = std::get_if<HttpResponse>(&limit))
                          return *answer;
                      const auto offset = integerParam(c.params, QStringLiteral("p_offset"));
                      if (const auto *answer = std::get_if<HttpResponse>(&offset))
                          return *answer;
                      // Negative values are rejected; a zero limit, or an offset past the end,
                      // gives an empty array.
                      if (std::get<qint64>(limit) < 0 || std::get<qint64>(offset) < 0)
                          return raise(QStringLiteral("limit and offset must not be negative"));
                      QList<QJsonObject> groups;
                      for (const QJsonValue &row : db->rows(GroupBackend::kGroupSessions)) {
                          // Rows whose id does not parse are skipped, so the later parse of the
                          // same id in the paging loop always succeeds.
                          const auto id = parseUuid(row.toObject().value(QStringLiteral("id")).toString());
                          if (id && membership(*db, *id, c.caller))
                              groups.append(row.toObject());
                      }
                      // Sorted by created_at text, descending; ties keep table order.
                      std::stable_sort(groups.begin(), groups.end(), [](const QJsonObject &a, const QJsonObject &b) {
                          return a.value(QStringLiteral("created_at")).toString() >
                                 b.value(QStringLiteral("created_at")).toString();
                      });
                      // One clock reading serves every open duration in this answer, so they are
                      // measured to the same instant.
                      const QDateTime current = db->clock().now();
                      QJsonArray rows;
                      // Example: with five groups, offset 1 and limit 2, the second and third
                      // newest are returned.
                      for (qsizetype i = std::get<qint64>(offset);
                           i < groups.size() && rows.size() < std::get<qint64>(limit); ++i) {
                          const QJsonObject &g = groups.at(i);
                          const auto id = parseUuid(g.value(QStringLiteral("id")).toString());
                          QJsonArray participants;
                          for (const QJsonObject &m : membershipsOf(*db, *id)) {
                              const QString name = displayNameOf(*db, m.value(QStringLiteral("user_id")));
                              // A member's stay ends when they left or, if still there, when the
                              // group ended; with neither set it is measured to now. Example:
                              // joined at 10:00:00.000, no left_at, group ended at 10:25:00.000
                              // gives duration_seconds 1500.
                              const QJsonValue end = !m.value(QStringLiteral("left_at")).isNull()
                                                         ? m.value(QStringLiteral("left_at"))
                                                         : g.value(QStringLiteral("ended_at"));
                              const auto endAt = moment(end);
                              const auto joinedAt = moment(m.value(QStringLiteral("joined_at")));
                              // Unlike get_group_state, a missing name becomes "User" here, and an
                              // unparsable joined_at gives a null duration.
                              participants.append(QJsonObject{
                                  {QStringLiteral("user_id"), m.value(QStringLiteral("user_id"))},
                                  {QStringLiteral("display_name"), name.isEmpty() ? QStringLiteral("User") : name},
                                  {QStringLiteral("joined_at"), m.value(QStringLiteral("joined_at"))},
                                  {QStringLiteral("left_at"), m.value(QStringLiteral("left_at"))},
                                  {QStringLiteral("duration_seconds"),
                                   joinedAt ? QJsonValue(qint64(joinedAt->secsTo(endAt.value_or(current))))
                                            : QJsonValue(QJsonValue::Null)}});
                          }
                          // Each history row names the group id session_id, where
                          // get_group_state's group object uses id.
                          QJsonObject row{{QStringLiteral("session_id"), g.value(QStringLiteral("id"))},
                                          {QStringLiteral("status"), g.value(QStringLiteral("status"))},
                                          {QStringLiteral("created_by"), g.value(QStringLiteral("created_by"))},
                                          {QStringLiteral("created_at"), g.value(QStringLiteral("created_at"))},
                                          {QStringLiteral("ended_at"), g.value(QStringLiteral("ended_at"))},
                                          {QStringLiteral("participants"), participants}};
                          rows.append(row);
                      }
                      return HttpResponse::json(200, rows);
                  }));

    // The handle shares the refusal list with the procedures registered above.
    return GroupBackend(backend, std::move(state));
}

// --- Seeding and inspection

QUuid GroupBackend::addGroup(const QUuid &createdBy, const QDateTime &createdAt, const QString &status,
                             const std::optional<QDateTime> &endedAt)
{
    // Seeding writes the row directly, bypassing the procedures, so the group has no members and
    // no activity row names it until the test adds them; a missing endedAt is stored as null.
    const QUuid id = newUuid();
    m_backend->putRows(
        kGroupSessions,
        {QJsonObject{{QStringLiteral("id"), uuidStringLower(id)},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("created_by"), uuidStringLower(createdBy)},
                     {QStringLiteral("created_at"), SocialBackend::timestamp(createdAt)},
                     {QStringLiteral("ended_at"),
                      orNull(endedAt ? std::optional(SocialBackend::timestamp(*endedAt)) : std::nullopt)}}});
    return id;
}

void GroupBackend::addMember(const QUuid &group, const QUuid &user, const QDateTime &joinedAt,
                             const std::optional<QDateTime> &leftAt)
{
    // Writes a membership with the given times and nothing else; the activity row is untouched, so
    // currentGroupOf sees the person in the group only after setActivityGroup names it.
    m_backend->putRows(
        kGroupParticipants,
        {QJsonObject{{QStringLiteral("session_id"), uuidStringLower(group)},
                     {QStringLiteral("user_id"), uuidStringLower(user)},
                     {QStringLiteral("joined_at"), SocialBackend::timestamp(joinedAt)},
                     {QStringLiteral("left_at"),
                      orNull(leftAt ? std::optional(SocialBackend::timestamp(*leftAt)) : std::nullopt)}}});
}

void GroupBackend::setActivityGroup(const QUuid &user, const std::optional<QUuid> &group)
{
    // Uses the same helper as the procedures, so an idle activity row is created if none exists.
    setActivityGroupOf(*m_backend, user, group);
}

std::optional<QJsonObject> GroupBackend::group(const QUuid &id) const
{
    return findRow(*m_backend, kGroupSessions, QStringLiteral("id"), id);
}

QList<QUuid> GroupBackend::presentMembers(const QUuid &group) const
{
    // Returns members with no left_at, in joined_at order; a row whose user_id does not parse is
    // skipped.
    QList<QUuid> out;
    for (const QJsonObject &m : membershipsOf(*m_backend, group)) {
        if (m.value(QStringLiteral("left_at")).isNull()) {
            if (const auto id = parseUuid(m.value(QStringLiteral("user_id")).toString()))
                out.append(*id);
        }
    }
    return out;
}

std::optional<QJsonObject> GroupBackend::activityRow(const QUuid &user) const
{
    return findRow(*m_backend, kUserActivity, QStringLiteral("user_id"), user);
}

std::optional<QUuid> GroupBackend::activityGroup(const QUuid &user) const
{
    // Reads the group as stored, without currentGroupOf's checks that it is active and the person
    // present; a null or unparsable value gives nothing.
    const auto row = activityRow(user);
    return row ? parseUuid(row->value(QStringLiteral("group_session_id")).toString()) : std::nullopt;
}

QStringList GroupBackend::refusals() const
{
    // Returns a copy of the shared list as it stands at the time of the call.
    return m_state->refusals;
}

} // namespace tamlo::test
