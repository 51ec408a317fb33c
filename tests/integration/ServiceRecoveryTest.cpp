// Services that recover, end to end against the backend double: the realtime channel
// joins again after the backend was away for two minutes; on a desktop whose
// network report says offline throughout, a finished session still reaches the
// backend; a SIGTERM after a session uploads it, writes its feed event and tells
// friends the person is offline before the program ends; and while the quit waits
// for a slow upload no session starts, so the statuses after the quit are "idle"
// and then "offline".
#include "ActivityBackend.h"
#include "AsyncWait.h"
#include "SignedInDesktop.h"
#include "SocialBackend.h"

#include "platform/Uuid.h"
#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTimer>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class ServiceRecoveryTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        social.addProfile(kJane, QStringLiteral("Jane Doe"), QStringLiteral("jane2345"));
        social.addProfile(kOmar, QStringLiteral("Omar Haddad"), QStringLiteral("omar2345"));
        social.makeFriends(kJane, kOmar);
        desktop.addApplication("alpha", "Alpha Notes");
        skipOnboarding();
    }

    // A person at work: the pointer moves every few seconds for that long.
    void work(int seconds)
    {
        QDeadlineTimer until(seconds * 1000);
        int step = 0;
        while (!until.hasExpired()) {
            desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "300"});
            ++step;
            spinUntil([] { return false; }, 3000);
        }
    }

    // Runs the event loop (the backend double lives in this process) for that long.
    static void wait(int seconds)
    {
        spinUntil([] { return false; }, seconds * 1000);
    }

    // Jane signs in, and works in Alpha Notes (open already) until friends see her
    // focusing; an empty text, or what went wrong.
    QString workUntilFriendsSeeFocusing(RunningProgram &tamlo)
    {
        if (!desktop.trayIcon())
            return QStringLiteral("no tray icon: ") + tamlo.output();
        if (QString problem = signIn(tamlo); !problem.isEmpty())
            return problem;
        if (!desktop.activate("alpha"))
            return QStringLiteral("Alpha Notes did not come to the front");
        work(75);
        if (!spinUntil([&] { return janesStatusWrites().contains("focusing"); }, 30000))
            return QStringLiteral("friends never saw Jane focusing: ") + tamlo.output();
        return {};
    }

    // The statuses of Jane's row as they reached the backend, from the first'th write on.
    QStringList janesStatusWrites(qsizetype first = 0)
    {
        QStringList statuses;
        const QList<HttpRequest> writes = backend.http().requestsTo("POST", "/rest/v1/user_activity");
        for (qsizetype i = first; i < writes.size(); ++i) {
            const QJsonValue body = writes[i].json();
            const QJsonObject row = body.isArray() ? body.toArray().first().toObject() : body.toObject();
            if (parseUuid(row.value("user_id").toString()) == kJane)
                statuses << row.value("status").toString();
        }
        return statuses;
    }

    QJsonArray janesRows(const QString &table) const
    {
        QJsonArray rows;
        for (const QJsonValue &row : backend.rows(table)) {
            const QJsonObject object = row.toObject();
            const QString owner =
                object.value(object.contains("actor_user_id") ? "actor_user_id" : "user_id").toString();
            if (parseUuid(owner) == kJane)
                rows.append(row);
        }
        return rows;
    }

    SocialBackend social = [this] {
        installActivityBackend(backend);
        return installSocialBackend(backend);
    }();
};

} // namespace

TEST_F(ServiceRecoveryTest, TheRealtimeChannelJoinsAgainAfterTheBackendWasAwayForTwoMinutes)
{
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();
    const auto joins = [this] { return backend.realtimeFrames(QStringLiteral("phx_join")).size(); };
    ASSERT_TRUE(spinUntil([&] { return joins() >= 1; }, 30000)) << tamlo.output().toStdString();

    // Two minutes without the backend.
    const qsizetype joinsBefore = joins();
    backend.http().stopListening();
    backend.dropRealtimeConnections();
    wait(120);
    ASSERT_TRUE(backend.http().listen());

    // The channel joins again on its own, within a minute and a half.
    EXPECT_TRUE(spinUntil([&] { return joins() > joinsBefore; }, 90000)) << tamlo.output().toStdString();
    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}

TEST_F(ServiceRecoveryTest, OnADesktopThatReportsOfflineThroughoutAFinishedSessionReachesTheBackend)
{
    if (const std::optional<QString> problem = desktop.startLogind())
        return desktopMissing(*problem);
    // Connected, but with no route out: the desktop calls that offline.
    if (const std::optional<QString> problem = desktop.startNetworkManager(QStringLiteral("local")))
        return desktopMissing(*problem);
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    ASSERT_TRUE(desktop.activate("alpha"));
    work(75);
    // The computer announces a power-off: the session ends and is saved, then queued,
    // as the desktop says there is no network.
    ASSERT_TRUE(desktop.sendLogind("shutdown"));
    ASSERT_TRUE(tamlo.waitFor("Session qualifies for save")) << tamlo.output().toStdString();
    ASSERT_TRUE(tamlo.waitFor("[Sync] Offline - queuing for later")) << tamlo.output().toStdString();

    // The backend answers the program's other calls, so the queue drains well before
    // the five-minute timer.
    EXPECT_TRUE(spinUntil([&] { return !janesRows(FocusSessionDTO::kTable).isEmpty(); }, 90000))
        << tamlo.output().toStdString();
    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}

TEST_F(ServiceRecoveryTest, ASigtermAfterASessionUploadsItWritesItsEventAndSaysOffline)
{
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    const QString working = workUntilFriendsSeeFocusing(tamlo);
    ASSERT_TRUE(working.isEmpty()) << working.toStdString();
    ASSERT_TRUE(janesRows(FocusSessionDTO::kTable).isEmpty());

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();

    // Before it ended, the program uploaded the session, wrote its feed event and
    // told friends it is offline, in that order.
    EXPECT_EQ(janesRows(FocusSessionDTO::kTable).size(), 1) << tamlo.output().toStdString();
    const QJsonArray activity = janesRows("user_activity");
    ASSERT_EQ(activity.size(), 1);
    EXPECT_EQ(activity[0].toObject().value("status").toString(), "offline") << tamlo.output().toStdString();
    bool completed = false;
    for (const QJsonValue &event : janesRows("activity_feed"))
        completed = completed || event.toObject().value("event_type").toString() == "session_completed";
    EXPECT_TRUE(completed) << tamlo.output().toStdString();
}

// Mended fault: the quit runs the event loop while it waits for the network, and the
// engine's tick started a session then: friends got "focusing" after the session's
// "idle", just before "offline".
TEST_F(ServiceRecoveryTest, WhileTheQuitWaitsForASlowUploadNoSessionStarts)
{
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    const QString working = workUntilFriendsSeeFocusing(tamlo);
    ASSERT_TRUE(working.isEmpty()) << working.toStdString();

    // The session's upload is answered after a second and a half, several ticks of
    // the engine, while the person is still at work.
    const qsizetype before = backend.http().requestsTo("POST", "/rest/v1/user_activity").size();
    backend.http().holdNext("POST", "/rest/v1/focus_sessions");
    QTimer::singleShot(1500, &backend, [this] { backend.http().release(); });
    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();

    EXPECT_EQ(janesRows(FocusSessionDTO::kTable).size(), 1) << tamlo.output().toStdString();
    EXPECT_EQ(janesStatusWrites(before).join(", "), "idle, offline") << tamlo.output().toStdString();
}
