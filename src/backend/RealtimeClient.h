#pragma once

#include "backend/BackendResult.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace tamlo {

class BackendClient;
class RealtimeClient;

// The realtime connection's settings.
struct RealtimeOptions
{
    Scheduler::Duration heartbeatInterval = seconds(25); // a heartbeat on "phoenix"
    Scheduler::Duration reconnectDelay = seconds(7);     // before rejoining, and before the first reconnect
    Scheduler::Duration maxReconnectDelay = seconds(60); // the reconnect wait doubles up to this
    Scheduler::Duration timeout = seconds(10);           // opening, joining, leaving
    int maxRetryAttempts = 5;                            // refused rejoins in a row before it waits
};

// One channel of the realtime service: the topic "realtime:<name>" with the row
// changes it asks for. Made by RealtimeClient::channel and owned by that client;
// once left (or ended by a lost session) the client deletes it, so holders keep a
// QPointer. Main thread only.
class RealtimeChannel : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Closed,  // not joined: new, left or ended
        Joining, // a join is on its way (or waits for the connection)
        Joined,
        Leaving,
        Errored, // the join failed or the connection dropped; a rejoin follows unless it gave up
    };
    enum class ChangeEvent { All, Insert, Update, Delete };

    ~RealtimeChannel() override;

    const QString &name() const { return m_name; }
    QString topic() const { return QStringLiteral("realtime:") + m_name; }
    State state() const { return m_state; }
    // Left or ended: it joins no more.
    bool isEnded() const { return m_ended; }

    // Asks for the row changes (event, "*" for all) of one table; before subscribe.
    void onPostgresChanges(ChangeEvent event, const QString &schema, const QString &table);

    // Connects if needed and joins with the session's access token (the public key
    // while nobody is signed in). The completion gets the outcome of the first
    // attempt: joined, refused (ChannelRefused), timed out or unreachable (Network).
    // After a dropped connection the channel joins again with the reconnect, however
    // long the service stays away. After a refused or unanswered join it rejoins on
    // its own after the reconnect delay, at most maxRetryAttempts times in a row;
    // then it waits for the next change of the sign-in session.
    void subscribe(QObject *context, BackendCompletion<BackendDone> completion);

    // Leaves the topic and ends the channel. The completion runs once the service
    // confirmed, the timeout passed or there was no connection to leave; a
    // subscription still waiting for its outcome gets a cancellation.
    void unsubscribe(QObject *context, std::function<void()> completion = {});

signals:
    // A row change: the payload's "data" ("type", "schema", "table", "record",
    // "old_record", "commit_timestamp").
    void postgresChange(const QJsonObject &change);
    void stateChanged();

private:
    friend class RealtimeClient;

    struct SubscribeWaiter
    {
        QPointer<QObject> context;
        BackendCompletion<BackendDone> completion;
    };
    struct LeaveWaiter
    {
        QPointer<QObject> context;
        std::function<void()> completion;
    };

    RealtimeChannel(RealtimeClient &client, const QString &name);

    void setState(State state);
    void deliverOutcome(const BackendResult<BackendDone> &outcome);
    void finishLeaving();

    RealtimeClient &m_client;
    QString m_name;
    State m_state = State::Closed;
    QJsonArray m_postgresChanges;
    bool m_wantsJoin = false; // subscribed and not left: join (again) when possible
    bool m_gaveUp = false;    // the rejoins were refused in a row: join again on a new session
    bool m_ended = false;
    QString m_joinRef; // the ref of the join that is on its way or succeeded
    quint64 m_joinAttempt = 0;
    int m_retries = 0;
    std::unique_ptr<ScheduledTask> m_rejoinTimer;
    QList<SubscribeWaiter> m_subscribeWaiters;
    QList<LeaveWaiter> m_leaveWaiters;
};

// The client of the backend's realtime service: one WebSocket to
// "<backend>/realtime/v1/websocket?apikey=<key>&vsn=1.0.0" speaking Phoenix channel
// frames ({"topic","event","payload","ref","join_ref"}), shared by every channel.
//
// It connects on the first subscription and closes when the last channel has left.
// While open it sends a heartbeat on "phoenix" every heartbeatInterval; a heartbeat
// still unanswered at the next one counts as a dead connection. A connection that
// drops is reopened after reconnectDelay, and while it stays unreachable the wait
// doubles up to maxReconnectDelay; it keeps trying as long as a channel wants to
// be joined, and its channels join again once it is open. An answer of the
// backend to any other call, or a change of the sign-in session, cuts a long wait
// short. A renewed access token is handed to the joined channels (and channels
// whose joins were refused try again); when the session is lost, or another person
// signs in, the connection closes and every channel ends, since they were joined
// as someone who is gone.
//
// Every wait goes through the Scheduler. Completions run on the main thread after
// the starting call returned. Nothing logs the address's query or a token.
class RealtimeClient : public QObject
{
    Q_OBJECT
public:
    enum class Status { Disconnected, Connecting, Connected };

    RealtimeClient(BackendClient &client, Scheduler &scheduler, RealtimeOptions options = {},
                   QObject *parent = nullptr);
    ~RealtimeClient() override;

    // The one realtime client of a backend client, made on first use as its child.
    static RealtimeClient &of(BackendClient &client, Scheduler &scheduler);

    // The service address (ws or wss after the backend's http or https).
    QUrl endpointUrl() const;
    const RealtimeOptions &options() const { return m_options; }

    // A new channel on "realtime:<name>". Joining it leaves any other open channel of
    // the same topic first, as the service keeps one per topic and connection.
    RealtimeChannel *channel(const QString &name);
    QList<RealtimeChannel *> channels() const { return m_channels; }

    Status status() const { return m_status; }
    // A heartbeat is waiting for its answer.
    bool isHeartbeatPending() const { return m_pendingHeartbeat.has_value(); }

signals:
    void statusChanged();

private:
    friend class RealtimeChannel;

    using ReplyHandler = std::function<void(const QString &status, const QJsonObject &response)>;
    struct Pending
    {
        ReplyHandler onReply;
        std::unique_ptr<ScheduledTask> timeout;
    };

    // Channel requests.
    void requestJoin(RealtimeChannel *channel);
    void requestLeave(RealtimeChannel *channel);
    void channelFinished(RealtimeChannel *channel);

    void connectSocket();
    void closeSocket();
    void onOpened();
    void onClosed();
    void onText(const QString &text);
    void onSessionChanged();
    void heartbeat();
    void sendJoin(RealtimeChannel *channel);
    void joinAnswered(RealtimeChannel *channel, quint64 attempt, const QString &status, const QJsonObject &response);
    void scheduleRejoin(RealtimeChannel *channel);
    void endAllChannels();
    void setStatus(Status status);
    bool isReconnectPending() const;
    // The wait before the given reconnect attempt (1 for the first after a drop).
    Scheduler::Duration reconnectWait(int attempt) const;
    // Reconnects at once instead of waiting out the backoff.
    void reconnectNow();
    void onServiceAnswered();

    // Sends a frame; the reply (or "timeout", or "closed" when the connection drops)
    // goes to onReply.
    QString push(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef,
                 ReplyHandler onReply = {}, QString ref = {});
    QString nextRef();
    RealtimeChannel *openChannel(const QString &topic) const;
    bool isTopicBusy(const QString &topic, const RealtimeChannel *except) const;

    BackendClient &m_client;
    Scheduler &m_scheduler;
    RealtimeOptions m_options;
    QWebSocket *m_socket = nullptr;
    Status m_status = Status::Disconnected;
    std::unique_ptr<ScheduledTask> m_heartbeatTimer;
    std::unique_ptr<ScheduledTask> m_connectTimeout;
    std::unique_ptr<ScheduledTask> m_reconnectTimer;
    std::optional<QString> m_pendingHeartbeat;
    int m_reconnectAttempts = 0;
    bool m_mayReconnectEarly = false; // the pending reconnect waits longer than reconnectDelay
    bool m_closing = false;           // onClosed is settling the channels
    quint64 m_ref = 0;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    QList<RealtimeChannel *> m_channels;
    std::optional<QString> m_joinedAs; // the user whose token the channels joined with
};

} // namespace tamlo
