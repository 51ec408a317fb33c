/*
 * Sets up, inside a BackendDouble, the tables, foreign keys, row policies and the toggle_reaction
 * call that live activity and the feed use, plus helpers that seed profiles and friendships. The
 * policies and the call read the friendships and activity_feed rows at the moment of each check,
 * so a friendship added later takes effect at once. Ids are compared as lowercase UUID text, which
 * idOf makes from row values. The lambdas keep references to the backend and its clock, so both
 * must outlive every use of the installed tables.
 */
#include "ActivityBackend.h"

#include "BackendDouble.h"
#include "BackendProcedure.h"
#include "SocialBackend.h"

#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QJsonArray>

namespace tamlo::test {

namespace {

using pg::pgError;

// The only values toggle_reaction accepts for p_reaction_type; any other string gets a P0001
// error.
const QStringList kReactionKinds = {QStringLiteral("fire"), QStringLiteral("clap"), QStringLiteral("strength"),
                                    QStringLiteral("rocket")};

// Parses the column as a UUID and returns it in lowercase form, so rows written in upper or mixed
// case still match. A missing or unparseable value yields an empty string.
QString idOf(const QJsonObject &row, const QString &column)
{
    const auto id = parseUuid(row.value(column).toString());
    return id ? uuidStringLower(*id) : QString();
}

// True only when both texts parse as UUIDs and either name the same person or subject has a
// friendship row pointing to userText. An empty or malformed subject, as for an anonymous caller,
// gets false.
bool isSelfOrFriend(const BackendDouble &backend, const QString &subject, const QString &userText)
{
    const auto me = parseUuid(subject);
    const auto other = parseUuid(userText);
    if (!me || !other)
        return false;
    return *me == *other || areFriends(backend, *me, *other);
}

} // namespace

// Delegates to SocialBackend so that the double writes timestamps in the same format
// SocialBackend::timestamp gives.
QString backendTimestampText(const QDateTime &moment)
{
    return SocialBackend::timestamp(moment);
}

// Puts one profile row with a lowercase id, a null friend code and building status, and location
// sharing off, so tests choose only the name.
void addProfile(BackendDouble &backend, const QUuid &id, const QString &displayName)
{
    backend.putRows(QStringLiteral("profiles"), {QJsonObject{{QStringLiteral("id"), uuidStringLower(id)},
                                                             {QStringLiteral("display_name"), displayName},
                                                             {QStringLiteral("friend_code"), QJsonValue::Null},
                                                             {QStringLiteral("building_status"), QJsonValue::Null},
                                                             {QStringLiteral("share_location"), false}}});
}

void addFriendship(BackendDouble &backend, const QUuid &a, const QUuid &b)
{
    backend.putRows(QStringLiteral("friendships"), {QJsonObject{{QStringLiteral("user_id"), uuidStringLower(a)},
                                                                {QStringLiteral("friend_id"), uuidStringLower(b)}},
                                                    QJsonObject{{QStringLiteral("user_id"), uuidStringLower(b)},
                                                                {QStringLiteral("friend_id"), uuidStringLower(a)}}});
}

// Looks only at the a-to-b direction in a linear scan. Because addFriendship writes both
// directions, it makes this true either way round.
bool areFriends(const BackendDouble &backend, const QUuid &a, const QUuid &b)
{
    const QString user = uuidStringLower(a), other = uuidStringLower(b);
    for (const QJsonValue &value : backend.rows(QStringLiteral("friendships"))) {
        const QJsonObject row = value.toObject();
        if (idOf(row, QStringLiteral("user_id")) == user && idOf(row, QStringLiteral("friend_id")) == other)
            return true;
    }
    return false;
}

void installActivityBackend(BackendDouble &backend)
{
    using Access = BackendDouble::Access;
    // Held by reference and read inside the lambdas at each write, so rows carry the fake clock's
    // time at that write, not at installation.
    const Clock &clock = backend.clock();

    // The friends part declares these itself; here only what live activity needs of them.
    if (!backend.hasTable(QStringLiteral("profiles"))) {
        backend.addTable(QStringLiteral("profiles"),
                         {{QStringLiteral("id"), QStringLiteral("display_name"), QStringLiteral("friend_code"),
                           QStringLiteral("building_status"), QStringLiteral("share_location")}});
    }
    if (!backend.hasTable(QStringLiteral("friendships"))) {
        backend.addTable(QStringLiteral("friendships"), {{QStringLiteral("user_id"), QStringLiteral("friend_id")},
                                                         {QStringLiteral("user_id"), QStringLiteral("friend_id")}});
        // Declares that friend_id refers to profiles.id, so profiles for both people are added
        // before addFriendship.
        backend.addForeignKey(QStringLiteral("friendships_friend_profile_fkey"), QStringLiteral("friendships"),
                              QStringLiteral("friend_id"), QStringLiteral("profiles"), QStringLiteral("id"));
        backend.setOwnerScoped(QStringLiteral("friendships"));
    }

    BackendDouble::TableSpec activity;
    activity.columns = {QStringLiteral("user_id"),
                        QStringLiteral("status"),
                        QStringLiteral("current_app"),
                        QStringLiteral("current_category"),
                        QStringLiteral("session_start_time"),
                        QStringLiteral("elapsed_seconds"),
                        QStringLiteral("location"),
                        QStringLiteral("group_session_id"),
                        QStringLiteral("focus_level"),
                        QStringLiteral("updated_at")};
    // Keyed on user_id alone, so each person has at most one activity row.
    activity.primaryKey = {QStringLiteral("user_id")};
    activity.onWrite = [&clock](QJsonObject &row) {
        row.insert(QStringLiteral("updated_at"), backendTimestampText(clock.now()));
    };
    backend.addTable(QStringLiteral("user_activity"), activity);
    // Reads are allowed through self or friendship. Every other access needs a signed-in subject
    // equal to the row's owner. The subject is compared as given against the lowercased row id, so
    // it matches only in lowercase form.
    backend.setPolicy(QStringLiteral("user_activity"),
                      [&backend](Access access, const QJsonObject &row, const QString &subject) {
                          if (access == Access::Read)
                              return isSelfOrFriend(backend, subject, row.value(QStringLiteral("user_id")).toString());
                          return !subject.isEmpty() && idOf(row, QStringLiteral("user_id")) == subject;
                      });

    BackendDouble::TableSpec feed;
    feed.columns = {QStringLiteral("id"), QStringLiteral("actor_user_id"), QStringLiteral("event_type"),
                    QStringLiteral("payload"), QStringLiteral("created_at")};
    // Fills in a fresh lowercase id and the fake clock's current time. The reactions table reuses
    // this same function below.
    feed.defaults = [&clock](QJsonObject &row) {
        row.insert(QStringLiteral("id"), uuidStringLower(newUuid()));
        row.insert(QStringLiteral("created_at"), backendTimestampText(clock.now()));
    };
    backend.addTable(QStringLiteral("activity_feed"), feed);
    backend.addForeignKey(QStringLiteral("activity_feed_actor_user_id_fkey"), QStringLiteral("activity_feed"),
                          QStringLiteral("actor_user_id"), QStringLiteral("profiles"), QStringLiteral("id"));
    // Apart from reading, only Insert by the actor passes, so feed items cannot be updated or
    // deleted under this policy.
    backend.setPolicy(QStringLiteral("activity_feed"), [&backend](Access access, const QJsonObject &row,
                                                                  const QString &subject) {
        if (access == Access::Read)
            return isSelfOrFriend(backend, subject, row.value(QStringLiteral("actor_user_id")).toString());
        return access == Access::Insert && !subject.isEmpty() && idOf(row, QStringLiteral("actor_user_id")) == subject;
    });

    BackendDouble::TableSpec reactions;
    reactions.columns = {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("feed_item_id"),
                         QStringLiteral("reaction_type"), QStringLiteral("created_at")};
    // One person may hold several kinds on one item, but each kind only once.
    reactions.uniqueKeys = {
        {QStringLiteral("user_id"), QStringLiteral("feed_item_id"), QStringLiteral("reaction_type")}};
    reactions.defaults = feed.defaults;
    backend.addTable(QStringLiteral("reactions"), reactions);
    // A reaction is as readable as the item it is on.
    const auto itemReadable = [&backend](const QString &subject, const QString &itemId) {
        for (const QJsonValue &value : backend.rows(QStringLiteral("activity_feed"))) {
            const QJsonObject item = value.toObject();
            // An item id that matches no feed row counts as unreadable, so reactions on unknown
            // items stay hidden.
            if (idOf(item, QStringLiteral("id")) == itemId)
                return isSelfOrFriend(backend, subject, item.value(QStringLiteral("actor_user_id")).toString());
        }
        return false;
    };
    backend.setPolicy(QStringLiteral("reactions"),
                      [itemReadable](Access access, const QJsonObject &row, const QString &subject) {
                          if (access == Access::Read)
                              return itemReadable(subject, idOf(row, QStringLiteral("feed_item_id")));
                          return !subject.isEmpty() && idOf(row, QStringLiteral("user_id")) == subject;
                      });

    // The checks run in a fixed order: no caller (401); wrong parameter names or types, or an
    // extra key (404, as for an unknown signature); a bad UUID (22P02); an unknown kind; then an
    // item the caller cannot read, which is reported as not found.
    backend.addRpc(
        QStringLiteral("toggle_reaction"), [&backend, &clock, itemReadable](const BackendDouble::Call &call) {
            if (call.subject.isEmpty())
                return pgError(401, QStringLiteral("42501"),
                               QStringLiteral("permission denied for function toggle_reaction"));
            const QJsonObject params = call.payload.toObject();
            const QJsonValue itemValue = params.value(QStringLiteral("p_feed_item_id"));
            const QJsonValue kindValue = params.value(QStringLiteral("p_reaction_type"));
            if (!itemValue.isString() || !kindValue.isString() || params.size() != 2)
                return pgError(
                    404, QStringLiteral("PGRST202"),
                    QStringLiteral("Could not find the function public.toggle_reaction with the given parameters"));
            const auto item = parseUuid(itemValue.toString());
            if (!item)
                return pgError(400, QStringLiteral("22P02"),
                               QStringLiteral("invalid input syntax for type uuid: \"%1\"").arg(itemValue.toString()));
            const QString kind = kindValue.toString();
            if (!kReactionKinds.contains(kind))
                return pgError(400, QStringLiteral("P0001"), QStringLiteral("invalid reaction type"));
            const QString itemId = uuidStringLower(*item);
            if (!itemReadable(call.subject, itemId))
                return pgError(400, QStringLiteral("P0001"), QStringLiteral("feed item not found"));
            const auto mine = [&](const QJsonObject &row) {
                return idOf(row, QStringLiteral("user_id")) == call.subject &&
                       idOf(row, QStringLiteral("feed_item_id")) == itemId &&
                       row.value(QStringLiteral("reaction_type")).toString() == kind;
            };
            QString action = QStringLiteral("removed");
            // Toggles the reaction: a matching row is deleted and reported as removed, and when
            // nothing was deleted a new row is inserted. For example, two calls with the same item
            // and "fire" first add a row and then remove it, leaving none.
            if (backend.removeRows(QStringLiteral("reactions"), mine) == 0) {
                action = QStringLiteral("added");
                backend.putRows(QStringLiteral("reactions"),
                                {QJsonObject{{QStringLiteral("id"), uuidStringLower(newUuid())},
                                             {QStringLiteral("user_id"), call.subject},
                                             {QStringLiteral("feed_item_id"), itemId},
                                             {QStringLiteral("reaction_type"), kind},
                                             {QStringLiteral("created_at"), backendTimestampText(clock.now())}}});
            }
            return HttpResponse::json(
                200, QJsonObject{{QStringLiteral("action"), action}, {QStringLiteral("reaction_type"), kind}});
        });
}

} // namespace tamlo::test
