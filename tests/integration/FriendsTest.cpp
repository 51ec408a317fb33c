// The Friends page of the real program, end to end against the backend double: Jane
// signs in, opens the Friends tab of the main window and reads, as a screen reader
// does, Omar's finished session in the activity card; in Omar's profile sheet she
// gives it a reaction, which reaches the backend and shows its count; then she joins
// Omar's co-working group and the card shows both of them. And what Omar sees of
// Jane: her live status names the application she has in front and her session's
// clock.
#include "ActivityBackend.h"
#include "AsyncWait.h"
#include "GroupBackend.h"
#include "SignedInDesktop.h"
#include "SocialBackend.h"

#include "backend/BackendTimestamp.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSettings>

#include <csignal>
#include <functional>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class FriendsTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;

        social.addProfile(kJane, QStringLiteral("Jane Doe"), QStringLiteral("jane2345"));
        social.addProfile(kOmar, QStringLiteral("Omar Haddad"), QStringLiteral("omar2345"),
                          QStringLiteral("a compiler for tide tables"));
        social.makeFriends(kJane, kOmar);
        const QDateTime now = Clock::system().now();
        // Omar focuses in his own group, and has just finished a session.
        omarsGroup = groups.addGroup(kOmar, now.addSecs(-600));
        groups.addMember(omarsGroup, kOmar, now.addSecs(-600));
        backend.putRows(QStringLiteral("user_activity"), {QJsonObject{{"user_id", uuidStringLower(kOmar)},
                                                                      {"status", "focusing"},
                                                                      {"current_app", "Terminal"},
                                                                      {"current_category", "Coding"},
                                                                      {"elapsed_seconds", 1500},
                                                                      {"focus_level", 3},
                                                                      {"group_session_id", uuidStringLower(omarsGroup)},
                                                                      {"updated_at", backendTimestampText(now)}}});
        feedItem = QUuid::createUuid();
        backend.putRows(QStringLiteral("activity_feed"),
                        {QJsonObject{{"id", uuidStringLower(feedItem)},
                                     {"actor_user_id", uuidStringLower(kOmar)},
                                     {"event_type", "session_completed"},
                                     {"payload", QJsonObject{{"active_duration", 1500},
                                                             {"primary_category", "Coding"},
                                                             {"primary_app", "Terminal"}}},
                                     {"created_at", backendTimestampText(now.addSecs(-120))}}});
    }

    // Jane's row of the live status as the backend holds it; empty before her first.
    QJsonObject janesLiveStatus() const
    {
        for (const QJsonValue &row : backend.rows(QStringLiteral("user_activity"))) {
            if (parseUuid(row.toObject().value("user_id").toString()) == kJane)
                return row.toObject();
        }
        return {};
    }

    // A person at work: the pointer moves every few seconds until done holds or the
    // time is up; whether it held.
    bool workUntil(const std::function<bool()> &done, int seconds)
    {
        QDeadlineTimer until(seconds * 1000);
        for (int step = 0; !until.hasExpired(); ++step) {
            if (done())
                return true;
            desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "300"});
            spinUntil(done, 3000);
        }
        return done();
    }

    SocialBackend social = installSocialBackend(backend);
    GroupBackend groups = [this] {
        installActivityBackend(backend);
        return installGroupBackend(backend, social);
    }();
    QUuid omarsGroup;
    QUuid feedItem;
};

TEST_F(FriendsTest, TheFeedTakesAReactionAndAGroupShowsBothCards)
{
    {
        // The first run is behind Jane.
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("onboarding_completed_v2", true);
    }
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    // The main window's Friends tab.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(showing("push button", "Open Dashboard"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(showing("push button", "Open Dashboard")));
    // The sidebar's Friends tab, selected as a screen reader user does.
    const AccessibleQuery friendsTab = showing("page tab", "Friends");
    ASSERT_TRUE(reader->waitFor(friendsTab, 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(friendsTab)) << reader->lastError().toStdString();
    EXPECT_TRUE(reader->waitFor(friendsTab, 10000, [](const AccessibleNode &node) { return node.selected; }));
    ASSERT_TRUE(reader->waitFor(showing("label", "Co-work Sessions"), 20000)) << reader->dump().toStdString();

    // Omar's finished session in the activity card, named in a few words.
    ASSERT_TRUE(reader->waitFor(showing("label", "Completed a session"), 30000)) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Omar Haddad")));
    const QString sentence = QStringLiteral("Completed a 25m session (Coding in Terminal)");
    EXPECT_FALSE(reader->findFirst(showing("label", sentence)));

    // His profile sheet: the same event with its reaction pills; a fire reaction
    // reaches the backend and shows its count.
    const AccessibleQuery omarsRow{QStringLiteral("push button"), QStringLiteral("Omar Haddad"), {}, true};
    ASSERT_TRUE(reader->waitFor(omarsRow, 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(omarsRow)) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("push button", "fire"), 20000)) << reader->dump().toStdString();
    // The sheet's feed tells the event in its sentence.
    EXPECT_TRUE(reader->findFirst(showing("label", sentence))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Current activity")));
    EXPECT_TRUE(reader->findFirst(showing("push button", "Remove friend")));
    ASSERT_TRUE(reader->doAction(showing("push button", "fire"))) << reader->lastError().toStdString();
    EXPECT_TRUE(reader->waitFor(showing("push button", "fire, 1, yours"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(spinUntil(
        [this] { return !backend.http().requestsTo("POST", "/rest/v1/rpc/toggle_reaction").isEmpty(); }, 20000));
    const QJsonObject toggle =
        backend.http().requestsTo("POST", "/rest/v1/rpc/toggle_reaction").constFirst().json().toObject();
    EXPECT_EQ(parseUuid(toggle.value("p_feed_item_id").toString()), feedItem);
    EXPECT_EQ(toggle.value("p_reaction_type").toString(), "fire");
    ASSERT_TRUE(reader->doAction(showing("push button", "Close")));
    ASSERT_TRUE(reader->waitForNone(showing("push button", "Remove friend"), 20000));

    // Co-working with Omar: the card shows Jane's own card and Omar's.
    const AccessibleQuery cowork = showing("push button", "Co-work with Omar Haddad");
    ASSERT_TRUE(reader->waitFor(cowork, 40000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(cowork)) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("label", "2 people in session"), 30000)) << reader->dump().toStdString();
    // On a busy machine the screen reader may learn of the header's labels one by one.
    EXPECT_TRUE(reader->waitFor(showing("label", "Co-working Session"), 20000)) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "You")));
    EXPECT_TRUE(reader->findFirst({{}, QStringLiteral("Omar Haddad"), {}, true}));
    EXPECT_TRUE(reader->findFirst(showing("label", "Coding"))) << reader->dump().toStdString();
    EXPECT_EQ(groups.presentMembers(omarsGroup), (QList<QUuid>{kOmar, kJane}));

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
    EXPECT_TRUE(social.refusals().isEmpty()) << social.refusals().join('\n').toStdString();
    EXPECT_TRUE(groups.refusals().isEmpty()) << groups.refusals().join('\n').toStdString();
}

// Omar sees what Jane's program wrote last: the application she has in front (her
// main window is the program's own) and the session's clock, the seconds from its
// start to that write (nothing paused it), although the program's own window counts
// at half weight towards her focus level.
TEST_F(FriendsTest, FriendsSeeTheApplicationInFrontAndTheSessionsClock)
{
    skipOnboarding();
    desktop.addApplication("alpha", "Alpha Notes");
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    const QString signedIn = signInAtStart(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    // At work in the notes: the session starts, and Omar sees it there.
    ASSERT_TRUE(desktop.activate("alpha"));
    const auto shows = [this](const char *app) {
        const QJsonObject row = janesLiveStatus();
        return row.value("status").toString() == "focusing" && row.value("current_app").toString() == app;
    };
    ASSERT_TRUE(workUntil([&] { return shows("Alpha Notes"); }, 120))
        << QJsonDocument(janesLiveStatus()).toJson().toStdString() << tamlo.output().toStdString();
    EXPECT_EQ(janesLiveStatus().value("current_category").toString(), "Writing");

    // Jane opens her main window and works on; the next status her program sends
    // (once a minute while she focuses) names it.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(showing("push button", "Open Dashboard"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(showing("push button", "Open Dashboard")));
    ASSERT_TRUE(workUntil([&] { return shows("Tamlo"); }, 150))
        << QJsonDocument(janesLiveStatus()).toJson().toStdString();
    const QJsonObject row = janesLiveStatus();
    EXPECT_EQ(row.value("current_category").toString(), "Tamlo");
    const std::optional<QDateTime> start = parseBackendTimestamp(row.value("session_start_time").toString());
    const std::optional<QDateTime> written = parseBackendTimestamp(row.value("updated_at").toString());
    ASSERT_TRUE(start && written) << QJsonDocument(row).toJson().toStdString();
    // A write of the minute's status: the timers share a grid of seconds, which runs
    // what is due within half a second, so it leaves about a minute after the tick that
    // started the session (measured 59.84 s on a loaded machine), never much before.
    const double sinceStart = secondsBetween(*start, *written);
    EXPECT_GE(sinceStart, 59);
    EXPECT_NEAR(row.value("elapsed_seconds").toDouble(), sinceStart, 3) << QJsonDocument(row).toJson().toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}

} // namespace
