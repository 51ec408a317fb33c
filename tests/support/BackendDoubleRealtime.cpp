// The realtime half of the backend double: a QWebSocketServer behind the HTTP
// server's upgrade, speaking Phoenix channel frames (vsn 1.0.0) as the hosted
// realtime service does for "postgres_changes".
#include "BackendDouble.h"

#include "platform/Clock.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tamlo::test {

namespace {

// Only an upgrade request whose path equals this exactly gets past checkRealtimeUpgrade; any other
// path is answered 404 there.
const QString kRealtimePath = QStringLiteral("/realtime/v1/websocket");

// Turns the numeric value of a Change into the type name used in postgres_changes frames and in
// subscription "event" filters: 0 gives INSERT, 1 gives UPDATE, and every other value falls
// through to DELETE.
QString changeText(int change)
{
    switch (change) {
    case 0:
        return QStringLiteral("INSERT");
    case 1:
        return QStringLiteral("UPDATE");
    default:
        return QStringLiteral("DELETE");
    }
}

// Normalises a Phoenix "ref" or "join_ref" to text so replies can echo it. The string "7" stays
// "7", and the number 7 or 7.9 becomes "7" because the double is truncated. Null, a missing key or
// any other type becomes an empty string.
QString refText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return {};
}

// Converts to UTC first and prints exactly three millisecond digits and a literal Z, so a moment
// at 12:00:05.25 UTC comes out ending "T12:00:05.250Z" whatever zone it was given in.
QString timestampText(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace

// One client connection and the topics it joined.
struct BackendDouble::RealtimeConnection
{
    // One accepted phx_join on one topic; publishChange reads its subject and subscriptions to
    // decide which change frames the topic receives.
    struct Join
    {
        // The ref of the join frame; the phx_close frames that end this channel carry it back as
        // their ref.
        QString joinRef;
        QString subject;          // "sub" of the join's token; empty for the public key
        QJsonArray subscriptions; // {"id","event","schema","table"}
    };
    // Reparented to the double in onRealtimeConnection and dropped from m_realtime when it
    // disconnects.
    QWebSocket *socket = nullptr;
    // Keyed by topic, so a connection holds at most one channel per topic and a repeated join
    // replaces the entry.
    QHash<QString, Join> joins; // by topic
};

// The websocket server gets no listening socket of its own. Connections reach it only through the
// HTTP server's upgrade hook, whose first callback runs checkRealtimeUpgrade and whose second
// hands the raw TCP socket to handleConnection for the websocket handshake.
void BackendDouble::setUpRealtime()
{
    m_realtimeServer = new QWebSocketServer(QStringLiteral("backend double"), QWebSocketServer::NonSecureMode, this);
    // Each finished handshake lands in onRealtimeConnection, which takes every pending socket.
    connect(m_realtimeServer, &QWebSocketServer::newConnection, this, &BackendDouble::onRealtimeConnection);
    m_http->setUpgradeHandler([this](const HttpRequest &request) { return checkRealtimeUpgrade(request); },
                              [this](QTcpSocket *socket) {
                                  // Owned by the server until the handshake makes a QWebSocket of it,
                                  // so a connection that never finishes it goes with the double.
                                  socket->setParent(m_realtimeServer);
                                  m_realtimeServer->handleConnection(socket);
                              });
}

// Runs its checks in a fixed order, so a request failing several gets the first answer. A wrong
// path gives 404, an Upgrade header other than websocket (case ignored) gives 400, a missing
// apikey gives 401 and a wrong apikey gives 401. A vsn other than 1.0.0, including none, gives
// 400. It returns nullopt only when all of them pass.
std::optional<HttpResponse> BackendDouble::checkRealtimeUpgrade(const HttpRequest &request) const
{
    if (request.path != kRealtimePath.toLatin1())
        return HttpResponse::text(404, "not found");
    if (request.header("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
        return HttpResponse::text(400, "websocket upgrade expected");
    const auto apikey = request.queryValue(QStringLiteral("apikey"));
    if (!apikey)
        return HttpResponse::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")}});
    if (*apikey != m_anonKey)
        return HttpResponse::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});
    // This double speaks the object frames of 1.0.0 only.
    if (request.queryValue(QStringLiteral("vsn")).value_or(QString()) != u"1.0.0")
        return HttpResponse::text(400, "unsupported serializer version");
    return std::nullopt;
}

// Loops until the server's pending queue is empty. Each socket is moved under the double and gets
// a fresh record in m_realtime. On disconnect it is forgotten and deleted with deleteLater,
// because the lambda runs while the socket is still emitting disconnected.
void BackendDouble::onRealtimeConnection()
{
    while (QWebSocket *socket = m_realtimeServer->nextPendingConnection()) {
        socket->setParent(this);
        auto connection = std::make_shared<RealtimeConnection>();
        connection->socket = socket;
        m_realtime.insert(socket, connection);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onRealtimeText(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_realtime.remove(socket);
            socket->deleteLater();
        });
    }
}

// Counts only open connections, since entries leave the map when their socket emits disconnected.
int BackendDouble::realtimeConnectionCount() const
{
    return int(m_realtime.size());
}

// Gathers the joined topics of every connection. A topic joined by two connections therefore
// appears twice, and sorting lets tests compare against a fixed list.
QStringList BackendDouble::realtimeJoinedTopics() const
{
    QStringList topics;
    for (const auto &connection : m_realtime) {
        for (auto it = connection->joins.constBegin(); it != connection->joins.constEnd(); ++it)
            topics.append(it.key());
    }
    topics.sort();
    return topics;
}

// Returns the inbound frames recorded by onRealtimeText whose event matches, in arrival order.
// Refused and ignored frames are included, since a frame is recorded before any handling.
QList<BackendDouble::RealtimeFrame> BackendDouble::realtimeFrames(const QString &event) const
{
    QList<RealtimeFrame> out;
    for (const RealtimeFrame &frame : m_realtimeFrames) {
        if (frame.event == event)
            out.append(frame);
    }
    return out;
}

// The keys are copied first because the disconnected handler removes entries from m_realtime.
void BackendDouble::dropRealtimeConnections()
{
    const auto sockets = m_realtime.keys();
    for (QWebSocket *socket : sockets)
        socket->abort();
}

// Sends to every open connection, whether or not it joined the frame's topic.
void BackendDouble::sendRealtimeFrame(const QJsonObject &frame)
{
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    for (const auto &connection : m_realtime)
        connection->socket->sendTextMessage(text);
}

// Each frame that parses as a JSON object is recorded before any check. Every path after that ends
// by emitting realtimeFrameReceived, so tests can wait on the signal and then inspect
// realtimeFrames. Replies are phx_reply frames that echo the incoming topic and ref.
void BackendDouble::onRealtimeText(QWebSocket *socket, const QString &text)
{
    // A socket already removed by its disconnected handler has no record, and its late frames are
    // dropped without being recorded.
    const auto connection = m_realtime.value(socket);
    if (!connection)
        return;
    const auto send = [socket](const QJsonObject &frame) {
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    };
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        // The service closes a connection that does not speak its serializer.
        socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
        return;
    }
    const QJsonObject frame = document.object();
    const QString topic = frame.value(QStringLiteral("topic")).toString();
    const QString event = frame.value(QStringLiteral("event")).toString();
    const QJsonObject payload = frame.value(QStringLiteral("payload")).toObject();
    const QString ref = refText(frame.value(QStringLiteral("ref")));
    m_realtimeFrames.append({topic, event, payload, ref, refText(frame.value(QStringLiteral("join_ref")))});

    const auto reply = [&](const QString &status, const QJsonObject &response) {
        send({{QStringLiteral("topic"), topic},
              {QStringLiteral("event"), QStringLiteral("phx_reply")},
              {QStringLiteral("payload"),
               QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("response"), response}}},
              {QStringLiteral("ref"), ref}});
    };
    // Wraps the reason in an error-status reply, the form the client sees for refused joins and
    // unmatched topics.
    const auto refuse = [&](const QString &reason) {
        reply(QStringLiteral("error"), {{QStringLiteral("reason"), reason}});
    };

    // Frames on the "phoenix" topic concern the connection rather than a channel. A heartbeat gets
    // an ok reply only while m_realtimeAnswersHeartbeats is set, and other events on this topic
    // are recorded but never answered.
    if (topic == u"phoenix") {
        if (event == u"heartbeat" && m_realtimeAnswersHeartbeats)
            reply(QStringLiteral("ok"), {});
        emit realtimeFrameReceived();
        return;
    }

    // The test switches are checked first. With m_realtimeIgnoresJoins set the join gets no reply
    // at all, and a non-empty m_realtimeJoinError refuses it with that reason before the token or
    // config is looked at.
    if (event == u"phx_join") {
        if (m_realtimeIgnoresJoins) {
            emit realtimeFrameReceived();
            return;
        }
        if (!m_realtimeJoinError.isEmpty()) {
            refuse(m_realtimeJoinError);
            emit realtimeFrameReceived();
            return;
        }
        RealtimeConnection::Join join;
        join.joinRef = ref;
        // A token equal to the anon key, or no string token at all, leaves the subject empty,
        // which an owner-scoped policy never lets read a row. Any other token must pass verify, or
        // the join is refused with "Invalid token".
        const QJsonValue token = payload.value(QStringLiteral("access_token"));
        if (token.isString() && token.toString() != m_anonKey) {
            const auto claims = verify(token.toString());
            if (!claims) {
                refuse(QStringLiteral("Invalid token"));
                emit realtimeFrameReceived();
                return;
            }
            join.subject = claims->value(QStringLiteral("sub")).toString();
        }
        // Each entry must name a known event (* or one of the three types), the public schema and
        // a table added to the double. One bad entry refuses the whole join and stores nothing,
        // although ids already handed to earlier entries stay used up.
        const QJsonArray changes =
            payload.value(QStringLiteral("config")).toObject().value(QStringLiteral("postgres_changes")).toArray();
        for (const QJsonValue &value : changes) {
            const QJsonObject change = value.toObject();
            const QString changeEvent = change.value(QStringLiteral("event")).toString();
            const QString schema = change.value(QStringLiteral("schema")).toString();
            const QString table = change.value(QStringLiteral("table")).toString();
            const bool knownEvent =
                changeEvent == u"*" || changeEvent == u"INSERT" || changeEvent == u"UPDATE" || changeEvent == u"DELETE";
            if (!knownEvent || schema != u"public" || !m_tables.contains(table)) {
                refuse(QStringLiteral("Unable to subscribe to changes with given parameters"));
                emit realtimeFrameReceived();
                return;
            }
            // The stored subscription is the client's own object plus its id. The ok reply returns
            // these objects, so the client can match the ids that later change frames carry.
            QJsonObject subscription = change;
            subscription.insert(QStringLiteral("id"), m_nextSubscriptionId++);
            join.subscriptions.append(subscription);
        }
        // One channel per topic and connection: a second join closes the first.
        if (const auto old = connection->joins.constFind(topic); old != connection->joins.constEnd()) {
            // The close carries the replaced join's ref, so the client can tell which channel
            // instance ended.
            send({{QStringLiteral("topic"), topic},
                  {QStringLiteral("event"), QStringLiteral("phx_close")},
                  {QStringLiteral("payload"), QJsonObject()},
                  {QStringLiteral("ref"), old->joinRef}});
        }
        connection->joins.insert(topic, join);
        reply(QStringLiteral("ok"), {{QStringLiteral("postgres_changes"), join.subscriptions}});
        // The "channel" field is the topic without its first nine characters. The ref is null
        // because this frame answers no request.
        send({{QStringLiteral("topic"), topic},
              {QStringLiteral("event"), QStringLiteral("system")},
              {QStringLiteral("payload"),
               QJsonObject{{QStringLiteral("channel"), topic.mid(9)},
                           {QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                           {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
                           {QStringLiteral("status"), QStringLiteral("ok")}}},
              {QStringLiteral("ref"), QJsonValue::Null}});
        emit realtimeFrameReceived();
        return;
    }

    // Any other event on a topic this connection has not joined is refused as "unmatched topic".
    const auto joined = connection->joins.find(topic);
    if (joined == connection->joins.end()) {
        refuse(QStringLiteral("unmatched topic"));
        emit realtimeFrameReceived();
        return;
    }
    // The channel is removed before the answers go out: first an ok reply, then a phx_close
    // carrying the join's ref. Later events on the topic are refused as unmatched.
    if (event == u"phx_leave") {
        const QString joinRef = joined->joinRef;
        connection->joins.erase(joined);
        reply(QStringLiteral("ok"), {});
        send({{QStringLiteral("topic"), topic},
              {QStringLiteral("event"), QStringLiteral("phx_close")},
              {QStringLiteral("payload"), QJsonObject()},
              {QStringLiteral("ref"), joinRef}});
    } else if (event == u"access_token") {
        // A token that fails verification is ignored and the channel keeps its old subject, with
        // no reply either way. Events other than leave and access_token on a joined topic are only
        // recorded.
        const auto claims = verify(payload.value(QStringLiteral("access_token")).toString());
        if (claims)
            joined->subject = claims->value(QStringLiteral("sub")).toString();
    }
    emit realtimeFrameReceived();
}

// Sends one postgres_changes frame per joined topic that has at least one matching subscription
// and whose subject may read the row. For example, a topic subscribed with id 4 for INSERT and id
// 5 for * on the same table gets ids [4,5] for an insert and [5] for an update or delete. A topic
// with no match gets nothing.
void BackendDouble::publishChange(const QString &table, Change change, const QJsonObject &record,
                                  const QJsonObject &oldRecord)
{
    // Changes to tables never added to the double are dropped.
    const auto found = m_tables.constFind(table);
    if (found == m_tables.constEnd())
        return;
    const QString type = changeText(int(change));
    // Deletes are judged by the row that was there.
    const QJsonObject visible = change == Change::Delete ? oldRecord : record;
    for (const auto &connection : std::as_const(m_realtime)) {
        for (auto it = connection->joins.constBegin(); it != connection->joins.constEnd(); ++it) {
            QJsonArray ids;
            for (const QJsonValue &value : it->subscriptions) {
                const QJsonObject subscription = value.toObject();
                const QString event = subscription.value(QStringLiteral("event")).toString();
                if (subscription.value(QStringLiteral("table")).toString() == table && (event == u"*" || event == type))
                    ids.append(subscription.value(QStringLiteral("id")));
            }
            // The read policy is judged separately for each channel with the join's subject and an
            // empty role, so the same change can reach one user and not another.
            if (ids.isEmpty() || !allowed(*found, Access::Read, visible, Claims{it->subject, QString()}))
                continue;
            // Carries both record and old_record exactly as given, whatever the change type, with
            // a commit timestamp taken from the double's clock.
            const QJsonObject data{{QStringLiteral("schema"), QStringLiteral("public")},
                                   {QStringLiteral("table"), table},
                                   {QStringLiteral("commit_timestamp"), timestampText(m_clock.now())},
                                   {QStringLiteral("type"), type},
                                   {QStringLiteral("record"), record},
                                   {QStringLiteral("old_record"), oldRecord},
                                   {QStringLiteral("errors"), QJsonValue::Null}};
            const QJsonObject frame{
                {QStringLiteral("topic"), it.key()},
                {QStringLiteral("event"), QStringLiteral("postgres_changes")},
                {QStringLiteral("payload"), QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("ids"), ids}}},
                {QStringLiteral("ref"), QJsonValue::Null}};
            connection->socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        }
    }
}

} // namespace tamlo::test
