/*
 * Keeps one WebSocket to the backend's realtime service, speaking the Phoenix channel protocol,
 * and carries named channels over it that subscribe to Postgres change events. Channels are
 * created by the client as its QObject children and ask it to join and leave; the client sends
 * frames with push and matches each reply by its ref, with a timeout per frame. A connection goes
 * connectSocket, then onOpened (heartbeats start and waiting channels join), then onClosed
 * (pending replies fail, channels turn Errored, and a reconnect with a doubling wait is planned).
 * Session changes either renew tokens, retry channels that gave up, or end every channel.
 * Completions always run queued through later.
 */
#include "backend/RealtimeClient.h"

#include "backend/BackendClient.h"
#include "backend/RestQuery.h"
#include "platform/Log.h"

#include <algorithm>

#include <QJsonDocument>
#include <QMetaObject>
#include <QWebSocket>

namespace tamlo {

namespace {

// Heartbeats go to this topic without a reply handler; their answer is matched through
// m_pendingHeartbeat, not m_pending.
const QString kPhoenixTopic = QStringLiteral("phoenix");

// Maps the event filter to the text the service expects; the final return covers a value outside
// the enum.
QString eventText(RealtimeChannel::ChangeEvent event)
{
    switch (event) {
    case RealtimeChannel::ChangeEvent::All:
        return QStringLiteral("*");
    case RealtimeChannel::ChangeEvent::Insert:
        return QStringLiteral("INSERT");
    case RealtimeChannel::ChangeEvent::Update:
        return QStringLiteral("UPDATE");
    case RealtimeChannel::ChangeEvent::Delete:
        return QStringLiteral("DELETE");
    }
    return QStringLiteral("*");
}

// Runs f on the main thread after the current call returned, unless context is gone.
template <typename F> void later(QObject *context, F f)
{
    // With a null context nothing is queued and f never runs.
    if (context)
        QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// Phoenix refs are texts; a server may echo them as numbers.
QString refText(const QJsonValue &value)
{
    // A number is read back through qint64 so that 7 gives "7", the same text nextRef produced.
    // Anything else gives an empty text, which matches no pending ref.
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return {};
}

} // namespace

// --- Channel

RealtimeChannel::RealtimeChannel(RealtimeClient &client, const QString &name)
    : QObject(&client)
    , m_client(client)
    , m_name(name)
{}

RealtimeChannel::~RealtimeChannel() = default;

void RealtimeChannel::onPostgresChanges(ChangeEvent event, const QString &schema, const QString &table)
{
    // Filters are read only when sendJoin builds the join config, so they must be added before
    // subscribe. One added while joined takes effect at the next join.
    m_postgresChanges.append(QJsonObject{{QStringLiteral("event"), eventText(event)},
                                         {QStringLiteral("schema"), schema},
                                         {QStringLiteral("table"), table}});
}

void RealtimeChannel::subscribe(QObject *context, BackendCompletion<BackendDone> completion)
{
    // A channel that has been left, or is being left, cannot be joined again; the caller gets an
    // invalidRequest error.
    if (m_ended || m_state == State::Leaving) {
        later(context, [completion = std::move(completion)] {
            completion(BackendError::invalidRequest(QStringLiteral("the channel has been left")));
        });
        return;
    }
    if (m_state == State::Joined) {
        later(context, [completion = std::move(completion)] { completion(BackendDone{}); });
        return;
    }
    // The waiter is added before any join starts, so whichever path reaches deliverOutcome first
    // answers it.
    m_subscribeWaiters.append({context, std::move(completion)});
    if (m_wantsJoin) {
        // A join or a rejoin is already on its way; this waiter gets its outcome. A
        // connection waiting out its backoff is tried again now.
        m_client.reconnectNow();
        return;
    }
    // A fresh subscribe starts the retry count anew and clears a previous give-up.
    m_wantsJoin = true;
    m_gaveUp = false;
    m_retries = 0;
    setState(State::Joining);
    m_client.requestJoin(this);
}

void RealtimeChannel::unsubscribe(QObject *context, std::function<void()> completion)
{
    // The completion is optional; requestJoin leaves duplicates this way, without one.
    if (completion)
        m_leaveWaiters.append({context, std::move(completion)});
    if (m_state == State::Leaving)
        return;
    // For a channel already ended, finishLeaving only answers the new leave waiter; its wasEnded
    // check keeps channelFinished from running twice.
    if (m_ended) {
        finishLeaving();
        return;
    }
    m_wantsJoin = false;
    m_rejoinTimer.reset();
    // Subscribers still waiting learn that the join was cancelled before the leave goes out.
    deliverOutcome(BackendError::network(QNetworkReply::OperationCanceledError));
    m_client.requestLeave(this);
}

void RealtimeChannel::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void RealtimeChannel::deliverOutcome(const BackendResult<BackendDone> &outcome)
{
    // The list is swapped out first, so each waiter gets exactly one outcome; later subscribers
    // wait for the next one.
    const QList<SubscribeWaiter> waiters = std::exchange(m_subscribeWaiters, {});
    for (const SubscribeWaiter &waiter : waiters)
        later(waiter.context, [completion = waiter.completion, outcome] { completion(outcome); });
}

void RealtimeChannel::finishLeaving()
{
    const bool wasEnded = m_ended;
    m_ended = true;
    m_wantsJoin = false;
    m_gaveUp = false;
    m_rejoinTimer.reset();
    m_joinRef.clear();
    // Bumping the attempt makes any join answer still on its way return without effect.
    ++m_joinAttempt;
    setState(State::Closed);
    const QList<LeaveWaiter> waiters = std::exchange(m_leaveWaiters, {});
    for (const LeaveWaiter &waiter : waiters)
        later(waiter.context, waiter.completion);
    // Only the first finish hands the channel back to the client, which removes and deletes it.
    if (!wasEnded)
        m_client.channelFinished(this);
}

// --- Client

RealtimeClient::RealtimeClient(BackendClient &client, Scheduler &scheduler, RealtimeOptions options, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_scheduler(scheduler)
    , m_options(options)
{
    // Session changes may end or rejoin channels; any answer from the backend may cut a long
    // reconnect wait short.
    connect(&m_client, &BackendClient::sessionChanged, this, &RealtimeClient::onSessionChanged);
    connect(&m_client, &BackendClient::serviceAnswered, this, &RealtimeClient::onServiceAnswered);
}

RealtimeClient::~RealtimeClient()
{
    if (m_socket) {
        // Disconnecting first keeps the abort's state change from reaching this object's handlers
        // while it is being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// There is at most one per BackendClient, found as its direct child and owned by it. The scheduler
// given on a later call is ignored.
RealtimeClient &RealtimeClient::of(BackendClient &client, Scheduler &scheduler)
{
    if (auto *existing = client.findChild<RealtimeClient *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new RealtimeClient(client, scheduler, {}, &client);
}

QUrl RealtimeClient::endpointUrl() const
{
    QUrl url = m_client.baseUrl();
    // An "https" base becomes "wss" and any other scheme "ws". The path is appended, so a base
    // path "/api" becomes "/api/realtime/v1/websocket".
    url.setScheme(url.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(url.path() + QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QString::fromLatin1("apikey=" + encodeQueryValue(m_client.anonKey()) + "&vsn=1.0.0"),
                 QUrl::StrictMode);
    return url;
}

RealtimeChannel *RealtimeClient::channel(const QString &name)
{
    // The new channel is not joined until its subscribe. It stays listed until channelFinished.
    auto *channel = new RealtimeChannel(*this, name);
    m_channels.append(channel);
    return channel;
}

bool RealtimeClient::isReconnectPending() const
{
    return m_reconnectTimer && m_reconnectTimer->isActive();
}

void RealtimeClient::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

QString RealtimeClient::nextRef()
{
    // Refs count up from 1 and are shared by joins, leaves, tokens and heartbeats, so each pending
    // reply has its own key.
    return QString::number(++m_ref);
}

// Routes incoming frames by topic: only a channel holding a join ref and Joining, Joined or
// Leaving receives them, and the first such match wins.
RealtimeChannel *RealtimeClient::openChannel(const QString &topic) const
{
    for (RealtimeChannel *channel : m_channels) {
        if (channel->topic() != topic || channel->m_joinRef.isEmpty())
            continue;
        const auto state = channel->m_state;
        if (state == RealtimeChannel::State::Joining || state == RealtimeChannel::State::Joined ||
            state == RealtimeChannel::State::Leaving)
            return channel;
    }
    return nullptr;
}

bool RealtimeClient::isTopicBusy(const QString &topic, const RealtimeChannel *except) const
{
    for (const RealtimeChannel *channel : m_channels) {
        // A leave of the topic still on its way holds back a new join until channelFinished wakes
        // it.
        if (channel != except && channel->topic() == topic && channel->m_state == RealtimeChannel::State::Leaving)
            return true;
    }
    return false;
}

// --- Joining and leaving

void RealtimeClient::requestJoin(RealtimeChannel *channel)
{
    // The service keeps one channel per topic and connection: an open one of the same
    // topic is left first, and this one joins when that leave is over.
    for (RealtimeChannel *other : QList<RealtimeChannel *>(m_channels)) {
        // The duplicate goes through unsubscribe, so its own waiting subscribers are told of the
        // cancel.
        if (other != channel && other->topic() == channel->topic() && !other->m_ended &&
            other->m_state != RealtimeChannel::State::Leaving && other->m_state != RealtimeChannel::State::Closed) {
            TAMLO_DEBUG(QStringLiteral("[Realtime] leaving a duplicate of %1").arg(channel->topic()));
            other->unsubscribe(this);
        }
    }
    // If the duplicate finished at once, because the service never knew it or there is no
    // connection, the topic is free and this join goes ahead. Otherwise channelFinished sends it
    // later.
    if (isTopicBusy(channel->topic(), channel))
        return;
    // While connecting, or while a reconnect wait runs, nothing is sent here; onOpened joins every
    // channel still waiting.
    if (m_status == Status::Connected)
        sendJoin(channel);
    else if (m_status == Status::Disconnected && !isReconnectPending())
        connectSocket();
}

void RealtimeClient::sendJoin(RealtimeChannel *channel)
{
    // The attempt and ref are set before the asynchronous session call. A leave or close in
    // between bumps the attempt, and the callback then returns.
    const quint64 attempt = ++channel->m_joinAttempt;
    channel->m_joinRef = nextRef();
    // A fresh token: the service checks it at the join and closes channels whose token expired.
    m_client.currentSession(
        this, [this, guard = QPointer<RealtimeChannel>(channel), attempt](BackendResult<BackendSession> result) {
            RealtimeChannel *joining = guard.data();
            if (!joining || joining->m_joinAttempt != attempt || joining->m_state != RealtimeChannel::State::Joining ||
                m_status != Status::Connected)
                return;
            // The token comes from the fresh session, else the held one, else the anon key; a user
            // is known only in the first two cases.
            QString token = m_client.anonKey();
            std::optional<QString> user;
            if (const auto *session = std::get_if<BackendSession>(&result)) {
                token = session->accessToken;
                user = session->user.idString();
            } else if (const auto &held = m_client.session()) {
                token = held->accessToken;
                user = held->user.idString();
            }
            // Recorded so that onSessionChanged can tell when a different person, or none, is
            // signed in.
            if (user)
                m_joinedAs = user;
            const QJsonObject config{{QStringLiteral("broadcast"),
                                      QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
                                     {QStringLiteral("presence"), QJsonObject{{QStringLiteral("key"), QString()}}},
                                     {QStringLiteral("postgres_changes"), joining->m_postgresChanges},
                                     {QStringLiteral("private"), false}};
            TAMLO_DEBUG(QStringLiteral("[Realtime] joining %1").arg(joining->topic()));
            // The join ref doubles as the frame's ref, so the join's reply and later frames naming
            // this join share one text.
            push(
                joining->topic(), QStringLiteral("phx_join"),
                {{QStringLiteral("config"), config}, {QStringLiteral("access_token"), token}}, joining->m_joinRef,
                [this, guard, attempt](const QString &status, const QJsonObject &response) {
                    if (RealtimeChannel *answered = guard.data())
                        joinAnswered(answered, attempt, status, response);
                },
                joining->m_joinRef);
        });
}

void RealtimeClient::joinAnswered(RealtimeChannel *channel, quint64 attempt, const QString &status,
                                  const QJsonObject &response)
{
    // Answers to an earlier attempt, or to a channel no longer joining, are dropped.
    if (channel->m_joinAttempt != attempt || channel->m_state != RealtimeChannel::State::Joining)
        return;
    if (status == u"ok") {
        TAMLO_DEBUG(QStringLiteral("[Realtime] joined %1").arg(channel->topic()));
        channel->m_retries = 0;
        channel->setState(RealtimeChannel::State::Joined);
        channel->deliverOutcome(BackendDone{});
        return;
    }
    // A "closed" status comes from onClosed or closeSocket failing pending replies; it keeps this
    // default error.
    BackendError error = BackendError::network(QNetworkReply::RemoteHostClosedError);
    if (status == u"timeout") {
        error = BackendError::network(QNetworkReply::TimeoutError);
        // The service may still have joined: leave, so that the rejoin is the only one.
        if (m_status == Status::Connected)
            push(channel->topic(), QStringLiteral("phx_leave"), {}, channel->m_joinRef);
    } else if (status != u"closed") {
        // Any other status, such as an error, becomes a refusal carrying the service's reason, or
        // else the status text.
        error = BackendError::of(BackendError::Kind::ChannelRefused,
                                 response.value(QStringLiteral("reason")).toString(status));
    }
    TAMLO_DEBUG(QStringLiteral("[Realtime] join of %1 failed: %2").arg(channel->topic(), error.description()));
    // Without a join ref, openChannel no longer routes frames here, and onOpened may join it
    // again.
    channel->m_joinRef.clear();
    ++channel->m_joinAttempt;
    channel->setState(RealtimeChannel::State::Errored);
    channel->deliverOutcome(error);
    // After a dropped connection the reconnect joins again.
    if (status != u"closed")
        scheduleRejoin(channel);
}

void RealtimeClient::scheduleRejoin(RealtimeChannel *channel)
{
    if (!channel->m_wantsJoin)
        return;
    // Example with maxRetryAttempts 3: failures 1 to 3 each schedule a rejoin, and the fourth
    // gives up until onSessionChanged revives the channel.
    if (channel->m_retries >= m_options.maxRetryAttempts) {
        TAMLO_DEBUG(QStringLiteral("[Realtime] gave up joining %1 until the session changes").arg(channel->topic()));
        channel->m_wantsJoin = false;
        channel->m_gaveUp = true;
        channel->deliverOutcome(BackendError::network(QNetworkReply::OperationCanceledError));
        return;
    }
    ++channel->m_retries;
    // The handle lives in the channel's m_rejoinTimer, which unsubscribe, finishLeaving and
    // onOpened reset.
    channel->m_rejoinTimer = m_scheduler.schedule(m_options.reconnectDelay, false, channel, [this, channel] {
        // An unsubscribe, or a reconnect that already rejoined, may have happened during the wait.
        if (!channel->m_wantsJoin || channel->m_state != RealtimeChannel::State::Errored)
            return;
        channel->setState(RealtimeChannel::State::Joining);
        requestJoin(channel);
    });
}

void RealtimeClient::requestLeave(RealtimeChannel *channel)
{
    const bool knownToService = !channel->m_joinRef.isEmpty() && (channel->m_state == RealtimeChannel::State::Joined ||
                                                                  channel->m_state == RealtimeChannel::State::Joining);
    ++channel->m_joinAttempt; // a join answer still on its way no longer counts
    // Without a live connection, or for a join never sent, there is nothing to leave on the
    // service, so the leave ends at once.
    if (!knownToService || m_status != Status::Connected) {
        channel->finishLeaving();
        return;
    }
    TAMLO_DEBUG(QStringLiteral("[Realtime] leaving %1").arg(channel->topic()));
    channel->setState(RealtimeChannel::State::Leaving);
    // Any reply status ends the leave, including a timeout or the "closed" given when the
    // connection goes.
    push(channel->topic(), QStringLiteral("phx_leave"), {}, channel->m_joinRef,
         [guard = QPointer<RealtimeChannel>(channel)](const QString &, const QJsonObject &) {
             if (guard)
                 guard->finishLeaving();
         });
}

void RealtimeClient::channelFinished(RealtimeChannel *channel)
{
    m_channels.removeOne(channel);
    // Deferred because this is reached from the channel's own finishLeaving.
    channel->deleteLater();
    // A channel of the same topic may have waited for this leave.
    for (RealtimeChannel *other : QList<RealtimeChannel *>(m_channels)) {
        // A Joining channel without a join ref is one that requestJoin held back while this topic
        // was busy; only the first such channel is woken.
        if (other->topic() == channel->topic() && other->m_wantsJoin &&
            other->m_state == RealtimeChannel::State::Joining && other->m_joinRef.isEmpty()) {
            if (m_status == Status::Connected)
                sendJoin(other);
            else if (m_status == Status::Disconnected && !m_closing && !isReconnectPending())
                connectSocket();
            break;
        }
    }
    // The last channel gone closes the socket and clears every reconnect state.
    if (m_channels.isEmpty())
        closeSocket();
}

void RealtimeClient::endAllChannels()
{
    const QList<RealtimeChannel *> channels = m_channels;
    for (RealtimeChannel *channel : channels) {
        // Every channel stops wanting a join before any finishes. Otherwise channelFinished would
        // wake one of the others to join again.
        channel->m_wantsJoin = false;
        channel->deliverOutcome(BackendError::network(QNetworkReply::OperationCanceledError));
    }
    for (RealtimeChannel *channel : channels)
        channel->finishLeaving();
    closeSocket();
}

// --- The connection

void RealtimeClient::connectSocket()
{
    // Only from Disconnected, so at most one socket is being opened. Each handler checks its
    // socket against m_socket to ignore a replaced one.
    if (m_status != Status::Disconnected)
        return;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == m_socket)
            onOpened();
    });
    connect(socket, &QWebSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        if (socket == m_socket && state == QAbstractSocket::UnconnectedState)
            QMetaObject::invokeMethod(
                this,
                [this, socket] {
                    if (socket == m_socket)
                        onClosed();
                },
                Qt::QueuedConnection);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == m_socket)
            onText(text);
    });
    setStatus(Status::Connecting);
    // A connect that outlasts the timeout is handled like a close, so the same reconnect backoff
    // applies.
    m_connectTimeout = m_scheduler.schedule(m_options.timeout, false, this, [this, socket] {
        if (socket == m_socket && m_status == Status::Connecting) {
            TAMLO_DEBUG(QStringLiteral("[Realtime] connecting timed out"));
            onClosed();
        }
    });
    TAMLO_DEBUG(QStringLiteral("[Realtime] connecting"));
    socket->open(endpointUrl());
}

void RealtimeClient::onOpened()
{
    TAMLO_DEBUG(QStringLiteral("[Realtime] connected"));
    // A working connection ends any backoff and its count.
    m_connectTimeout.reset();
    m_reconnectTimer.reset();
    m_reconnectAttempts = 0;
    m_mayReconnectEarly = false;
    m_pendingHeartbeat.reset();
    setStatus(Status::Connected);
    m_heartbeatTimer = m_scheduler.schedule(m_options.heartbeatInterval, true, this, [this] { heartbeat(); });
    for (RealtimeChannel *channel : QList<RealtimeChannel *>(m_channels)) {
        const bool waiting =
            channel->m_state == RealtimeChannel::State::Joining || channel->m_state == RealtimeChannel::State::Errored;
        // Joins each channel that wants one, is Joining or Errored, holds no join ref, and whose
        // topic has no leave on its way. A pending rejoin timer is dropped because the join
        // happens now.
        if (!channel->m_wantsJoin || !waiting || !channel->m_joinRef.isEmpty() ||
            isTopicBusy(channel->topic(), channel))
            continue;
        channel->m_rejoinTimer.reset();
        channel->setState(RealtimeChannel::State::Joining);
        sendJoin(channel);
    }
}

void RealtimeClient::onClosed()
{
    // Both the connect timeout and the socket's state change can lead here; the second call finds
    // no socket and returns.
    if (!m_socket)
        return;
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    TAMLO_DEBUG(QStringLiteral("[Realtime] disconnected"));
    m_connectTimeout.reset();
    m_heartbeatTimer.reset();
    m_pendingHeartbeat.reset();
    setStatus(Status::Disconnected);

    m_closing = true;
    // Answers that will not come now: joins fail, leaves are over.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &entry : pending) {
        if (entry->onReply)
            entry->onReply(QStringLiteral("closed"), {});
    }
    // Joined channels are joined no more, and joins not sent yet learn that there is
    // no connection; the reconnect joins them again.
    for (RealtimeChannel *channel : QList<RealtimeChannel *>(m_channels)) {
        // This covers channels whose join was never sent, such as one still waiting for its
        // session, and channels that were joined.
        if (channel->m_state != RealtimeChannel::State::Joining && channel->m_state != RealtimeChannel::State::Joined)
            continue;
        channel->m_joinRef.clear();
        ++channel->m_joinAttempt;
        channel->setState(RealtimeChannel::State::Errored);
        channel->deliverOutcome(BackendError::network(QNetworkReply::RemoteHostClosedError));
    }
    m_closing = false;

    QList<RealtimeChannel *> waiting;
    for (RealtimeChannel *channel : m_channels) {
        if (channel->m_wantsJoin)
            waiting.append(channel);
    }
    // Without a channel that wants a join there is nothing to reconnect for, so the connection
    // stays down and the count starts over.
    if (waiting.isEmpty()) {
        m_reconnectAttempts = 0;
        return;
    }
    // However long the service stays away, a wanted channel is never given up: the
    // wait grows instead.
    ++m_reconnectAttempts;
    const Scheduler::Duration wait = reconnectWait(m_reconnectAttempts);
    // An early reconnect is allowed only once the wait has grown past the base delay. With a 1 s
    // delay, attempt 1 waits 1 s and does not allow it; attempt 2 waits 2 s and does.
    m_mayReconnectEarly = wait > m_options.reconnectDelay;
    TAMLO_DEBUG(QStringLiteral("[Realtime] reconnecting in %1 ms").arg(wait.count()));
    m_reconnectTimer = m_scheduler.schedule(wait, false, this, [this] {
        if (m_status == Status::Disconnected)
            connectSocket();
    });
}

Scheduler::Duration RealtimeClient::reconnectWait(int attempt) const
{
    Scheduler::Duration wait = m_options.reconnectDelay;
    // Attempt 1 gets the base delay, and each further attempt doubles it up to the cap. With a 1 s
    // delay and a 10 s cap, attempt 4 waits 8 s and attempt 5 waits 10 s. The cap check also stops
    // the doubling for large attempt counts.
    for (int step = 1; step < attempt && wait < m_options.maxReconnectDelay; ++step)
        wait *= 2;
    return std::min(wait, m_options.maxReconnectDelay);
}

void RealtimeClient::reconnectNow()
{
    // Has an effect only while a reconnect wait runs; it never starts a connection on its own.
    if (m_status != Status::Disconnected || !isReconnectPending())
        return;
    m_reconnectTimer.reset();
    m_mayReconnectEarly = false;
    connectSocket();
}

void RealtimeClient::onServiceAnswered()
{
    // The backend answers again: a long backoff is cut short, once per wait, so that a
    // service whose realtime part stays down is not asked on every other call.
    if (m_mayReconnectEarly)
        reconnectNow();
}

void RealtimeClient::closeSocket()
{
    // A deliberate close: backoff, heartbeat state and the joined-as user are all forgotten.
    m_reconnectTimer.reset();
    m_connectTimeout.reset();
    m_heartbeatTimer.reset();
    m_pendingHeartbeat.reset();
    m_reconnectAttempts = 0;
    m_mayReconnectEarly = false;
    m_joinedAs.reset();
    if (QWebSocket *socket = std::exchange(m_socket, nullptr)) {
        TAMLO_DEBUG(QStringLiteral("[Realtime] closing the connection"));
        // Disconnected before close, so the state change cannot reach onClosed and schedule a
        // reconnect.
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    const auto pending = std::exchange(m_pending, {});
    for (const auto &entry : pending) {
        if (entry->onReply)
            entry->onReply(QStringLiteral("closed"), {});
    }
    setStatus(Status::Disconnected);
}

void RealtimeClient::heartbeat()
{
    if (m_status != Status::Connected)
        return;
    // Only one heartbeat is outstanding at a time. If it is still unanswered when the timer fires
    // again, the close is queued so it runs outside the timer callback.
    if (m_pendingHeartbeat) {
        // The last heartbeat went unanswered for a whole interval: the connection is dead.
        TAMLO_DEBUG(QStringLiteral("[Realtime] heartbeat unanswered"));
        QMetaObject::invokeMethod(
            this, [this] { onClosed(); }, Qt::QueuedConnection);
        return;
    }
    m_pendingHeartbeat = push(kPhoenixTopic, QStringLiteral("heartbeat"), {}, {});
}

QString RealtimeClient::push(const QString &topic, const QString &event, const QJsonObject &payload,
                             const QString &joinRef, ReplyHandler onReply, QString ref)
{
    // A ref given by the caller is kept, as sendJoin does with the join ref.
    if (ref.isEmpty())
        ref = nextRef();
    QJsonObject frame{{QStringLiteral("topic"), topic},
                      {QStringLiteral("event"), event},
                      {QStringLiteral("payload"), payload},
                      {QStringLiteral("ref"), ref}};
    if (!joinRef.isEmpty())
        frame.insert(QStringLiteral("join_ref"), joinRef);
    // Only frames with a handler are tracked. The timeout removes the entry and reports "timeout",
    // so a late reply finds nothing and is ignored.
    if (onReply) {
        auto pending = std::make_shared<Pending>();
        pending->onReply = std::move(onReply);
        pending->timeout = m_scheduler.schedule(m_options.timeout, false, this, [this, ref] {
            const std::shared_ptr<Pending> entry = m_pending.take(ref);
            if (!entry)
                return;
            entry->onReply(QStringLiteral("timeout"), {});
        });
        m_pending.insert(ref, pending);
    }
    // Without a socket the frame is not sent, but a tracked handler still waits for its timeout or
    // a close.
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    return ref;
}

void RealtimeClient::onText(const QString &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        TAMLO_DEBUG(QStringLiteral("[Realtime] ignored a frame that is not a JSON object"));
        return;
    }
    const QJsonObject frame = document.object();
    const QString topic = frame.value(QStringLiteral("topic")).toString();
    const QString event = frame.value(QStringLiteral("event")).toString();
    const QJsonObject payload = frame.value(QStringLiteral("payload")).toObject();
    const QString ref = refText(frame.value(QStringLiteral("ref")));

    if (event == u"phx_reply") {
        // The heartbeat's answer is checked first; it only clears the wait.
        if (m_pendingHeartbeat && ref == *m_pendingHeartbeat) {
            m_pendingHeartbeat.reset();
            return;
        }
        const std::shared_ptr<Pending> entry = m_pending.take(ref);
        if (!entry)
            return;
        // The timer is dropped so the handler runs exactly once.
        entry->timeout.reset();
        entry->onReply(payload.value(QStringLiteral("status")).toString(),
                       payload.value(QStringLiteral("response")).toObject());
        return;
    }

    RealtimeChannel *channel = openChannel(topic);
    if (!channel)
        return;
    if (event == u"postgres_changes") {
        // Changes arriving before the join is confirmed are dropped.
        if (channel->m_state == RealtimeChannel::State::Joined)
            emit channel->postgresChange(payload.value(QStringLiteral("data")).toObject());
    } else if (event == u"phx_error" || event == u"phx_close") {
        // The service names the join it closes; an earlier join of the topic is over already.
        const QString joinRef = refText(frame.value(QStringLiteral("join_ref")));
        // The join is named by "join_ref", else by "ref". A close of an earlier join of the same
        // topic leaves the current one alone.
        const QString closedJoin = joinRef.isEmpty() ? ref : joinRef;
        if (channel->m_state == RealtimeChannel::State::Leaving ||
            (!closedJoin.isEmpty() && closedJoin != channel->m_joinRef))
            return; // the leave's own answer ends it
        TAMLO_DEBUG(QStringLiteral("[Realtime] %1 on %2").arg(event, topic));
        channel->m_joinRef.clear();
        ++channel->m_joinAttempt;
        channel->setState(RealtimeChannel::State::Errored);
        // The event name is the error text; the rejoin counts against the retry limit like a
        // refused join.
        channel->deliverOutcome(BackendError::of(BackendError::Kind::ChannelRefused, event));
        scheduleRejoin(channel);
    } else if (event == u"system" && payload.value(QStringLiteral("status")).toString() == u"error") {
        TAMLO_DEBUG(
            QStringLiteral("[Realtime] %1: %2").arg(topic, payload.value(QStringLiteral("message")).toString()));
    }
}

void RealtimeClient::onSessionChanged()
{
    const auto &session = m_client.session();
    const std::optional<QString> user = session ? std::optional<QString>(session->user.idString()) : std::nullopt;
    // A differing user includes a sign-out. When nobody was recorded, as with a join made only
    // with the anon key, a new session ends nothing.
    if (m_joinedAs && user != m_joinedAs) {
        // The channels were joined as someone who is no longer signed in.
        TAMLO_DEBUG(QStringLiteral("[Realtime] the session is gone; ending every channel"));
        m_joinedAs.reset();
        endAllChannels();
        return;
    }
    if (!session)
        return;
    // While disconnected, a new session only cuts a pending reconnect wait short.
    if (m_status == Status::Disconnected) {
        // A new token often follows the network's return: try at once.
        reconnectNow();
        return;
    }
    // While connecting, nothing is done; onOpened joins with a fresh session.
    if (m_status != Status::Connected)
        return;
    m_joinedAs = user;
    for (RealtimeChannel *channel : QList<RealtimeChannel *>(m_channels)) {
        if (channel->m_state == RealtimeChannel::State::Joined) {
            // Joined channels get the new token without a reply handler, so no answer is awaited.
            push(channel->topic(), QStringLiteral("access_token"),
                 {{QStringLiteral("access_token"), session->accessToken}}, channel->m_joinRef);
        } else if (channel->m_gaveUp && !channel->m_ended && channel->m_state == RealtimeChannel::State::Errored) {
            // Its joins were refused with the old token; the new one may be taken.
            channel->m_gaveUp = false;
            // The retry count restarts, so the channel gets the full number of rejoins with the
            // new token.
            channel->m_wantsJoin = true;
            channel->m_retries = 0;
            channel->setState(RealtimeChannel::State::Joining);
            requestJoin(channel);
        }
    }
}

} // namespace tamlo

#include "moc_RealtimeClient.cpp"
