#pragma once

#include "social/GroupSession.h"
#include "social/GroupSessionHistoryItem.h"
#include "social/GroupSessionServiceInterface.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class Clock;
class NotificationCenter;
class ScheduledTask;
class Scheduler;
class SocialAccountInterface;

// The person's place in co-working group sessions: the group they are in, the
// people present in it and their past group sessions, all kept by the backend's
// group procedures. Joins a friend's group, leaves the group, refreshes it every
// kPollInterval while it is "active", and leaves it whenever a focus session has
// been saved, so a membership ends with the person's next saved session.
//
// Every operation reads the backend client and the person from the account seam
// when it runs and does nothing without what it needs. A failure is never shown
// nor retried: the history and a join keep what was there, a leave keeps the group,
// a group-state load or sync clears the group.
//
// stop() advances the epoch: replies and tasks started before it are dropped, so a
// sign-out or account switch never shows the previous person's group. A join or a
// leave (when sent and when answered) advances the membership: a group-state reply
// to a request sent before it is dropped, so a poll answered late never brings back
// a group the person has just left. Completions
// run once the operation has ended (also when it did nothing or its reply was
// dropped), after the call returned, never once the service is gone. Main thread only.
class GroupSessionService final : public QObject, public GroupSessionServiceInterface
{
    Q_OBJECT

public:
    static constexpr double kPollInterval = 15; // seconds between refreshes of an active group
    static constexpr int kHistoryLimit = 50;    // the history asks for the first page only

    using Done = GroupSessionServiceInterface::Done;
    using JoinDone = std::function<void(bool joined)>;

    struct Services
    {
        SocialAccountInterface &account;
        const Clock &clock;
        Scheduler &scheduler;
        NotificationCenter &notifications;
    };

    explicit GroupSessionService(Services services, QObject *parent = nullptr);
    ~GroupSessionService() override;

    // --- Published state (each change emits its signal, also for an equal value).
    // A change of group publishes activeGroup first, then groupParticipants.

    const std::optional<GroupSession> &activeGroup() const { return m_activeGroup; }
    // The people present in activeGroup (those who have not left).
    const QList<GroupParticipant> &groupParticipants() const { return m_groupParticipants; }
    // Past group sessions in the backend's order.
    const QList<GroupSessionHistoryItem> &groupHistory() const { return m_groupHistory; }

    // --- Lifecycle

    // Observes saved sessions (each one leaves the active group), starts the poll
    // and loads the history without waiting. A second start first undoes the first.
    void start() override;
    // Stops the poll and the observer, drops replies still on their way and clears
    // the published state. Nothing is sent: the group is not left on the backend.
    void stop() override;
    bool isStarted() const { return m_sessionSavedObserver.has_value(); }
    bool isPolling() const;
    // Advanced by every stop.
    quint64 epoch() const { return m_epoch; }
    // Advanced by every join and leave, when sent and when answered.
    quint64 membership() const { return m_membership; }

    // --- Operations

    // The person's group as their "user_activity" row names it; clears the group
    // when there is no row, no group in it or the read fails.
    void syncGroupState(Done done = {}) override;
    // The first kHistoryLimit past sessions; a failure keeps the list shown.
    void loadGroupHistory(Done done = {});
    // Joins the group of the friend targetUserId; done gets true when the backend
    // named a group. When that group cannot be loaded, a local group of the person
    // and the friend stands in until the next refresh.
    void joinSession(const QUuid &targetUserId, JoinDone done = {});
    // Leaves the active group, then reloads the history; a failure keeps the group.
    void leaveGroup(Done done = {});
    // Publishes the group groupId and its present participants; clears the group
    // when the load fails, is refused or names no group.
    void loadGroup(const QUuid &groupId, Done done = {});
    // Refreshes an "active" group every kPollInterval (first one interval from now);
    // replaces an earlier timer.
    void startPolling();

    // Publishes a group and its present participants, or the history, as the backend
    // gave them (the operations above, and views shown with fixed data).
    void setGroup(std::optional<GroupSession> group, QList<GroupParticipant> participants);
    void setGroupHistory(QList<GroupSessionHistoryItem> history);

signals:
    void activeGroupChanged();
    void groupParticipantsChanged();
    void groupHistoryChanged();

private:
    void pollTick();
    void onSessionSaved();
    void tearDown();
    // Runs task after the current call, unless a stop comes first.
    void launch(std::function<void()> task);
    void finishLater(Done done);
    bool isCurrent(quint64 epoch) const { return epoch == m_epoch; }
    NotificationCenter &notificationCenter() const;

    void clearGroup() { setGroup(std::nullopt, {}); }

    SocialAccountInterface &m_account;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    NotificationCenter &m_notifications;

    std::optional<GroupSession> m_activeGroup;
    QList<GroupParticipant> m_groupParticipants;
    QList<GroupSessionHistoryItem> m_groupHistory;
    std::optional<quint64> m_sessionSavedObserver;
    std::unique_ptr<ScheduledTask> m_pollTimer;
    quint64 m_epoch = 0;
    quint64 m_membership = 0;
};

} // namespace tamlo
