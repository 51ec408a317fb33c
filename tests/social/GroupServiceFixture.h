#pragma once

#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeClock.h"
#include "FakeSocialAccount.h"
#include "GroupBackend.h"
#include "ManualScheduler.h"
#include "SocialBackend.h"

#include "backend/BackendClient.h"
#include "backend/BackendSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"
#include "social/GroupSessionService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

namespace tamlo::test {

// The group service against the backend double, Jane signed in. Jane is friends
// with Omar and Lena; Theo is a stranger.
class GroupServiceTest : public ::testing::Test
{
public:
    const BackendDouble::User jane{QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14")),
                                   QStringLiteral("jane@example.com")};
    const BackendDouble::User omar{QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e")),
                                   QStringLiteral("omar@example.com")};
    const BackendDouble::User lena{QUuid::fromString(QStringLiteral("c3a1e0f2-7b64-4d2a-8e19-5f0b3c2d1a98")),
                                   QStringLiteral("lena@example.com")};
    const BackendDouble::User theo{QUuid::fromString(QStringLiteral("9e8d7c6b-5a49-4382-a716-0f1e2d3c4b5a")),
                                   QStringLiteral("theo@example.com")};

    FakeClock clock;
    ManualScheduler scheduler{clock};
    NotificationCenter center;
    BackendDouble backend{clock};
    SocialBackend social = installSocialBackend(backend);
    GroupBackend groups = installGroupBackend(backend, social);
    BackendClient client{backend.url(), backend.anonKey(), clock};
    FakeSocialAccount account;
    GroupSessionService service{{account, clock, scheduler, &center}};

    GroupServiceTest()
    {
        social.addProfile(jane.id, QStringLiteral("Jane"), QStringLiteral("jane2345"));
        social.addProfile(omar.id, QStringLiteral("Omar"), QStringLiteral("omar2345"));
        social.addProfile(lena.id, QStringLiteral("Lena"), QStringLiteral("lena2345"));
        social.addProfile(theo.id, QStringLiteral("Theo"), QStringLiteral("theo2345"));
        social.makeFriends(jane.id, omar.id);
        social.makeFriends(jane.id, lena.id);
        signIn(jane);
    }

    static QDateTime at(int hour, int minute)
    {
        return QDateTime(QDate(2026, 3, 10), QTime(hour, minute), QTimeZone::utc());
    }

    void signIn(const BackendDouble::User &user)
    {
        client.setSession(BackendSession::fromReply(backend.issueSession(user), clock.now()));
        account.client = &client;
        account.userId = uuidString(user.id);
    }

    // Starts an operation and waits until its completion has run.
    void run(const std::function<void(GroupSessionService::Done)> &start)
    {
        bool finished = false;
        start([&finished] { finished = true; });
        ASSERT_TRUE(spinUntil([&finished] { return finished; })) << "the operation never finished";
    }

    std::optional<bool> join(const QUuid &friendId)
    {
        std::optional<bool> joined;
        service.joinSession(friendId, [&joined](bool j) { joined = j; });
        EXPECT_TRUE(spinUntil([&joined] { return joined.has_value(); })) << "joinSession never finished";
        return joined;
    }

    void loadGroup(const QUuid &id)
    {
        run([&](GroupSessionService::Done done) { service.loadGroup(id, std::move(done)); });
    }

    // The group procedures called, in order: "join_group_session", ...
    QStringList procedures() const
    {
        QStringList out;
        for (const HttpRequest &r : backend.requests()) {
            if (r.path.startsWith("/rest/v1/rpc/"))
                out.append(QString::fromLatin1(r.path.mid(13)));
        }
        return out;
    }

    // The parameters of every call of procedure.
    QList<QJsonObject> callsOf(const QString &procedure) const
    {
        QList<QJsonObject> out;
        for (const HttpRequest &r : backend.requests()) {
            if (r.path == "/rest/v1/rpc/" + procedure.toLatin1())
                out.append(r.json().toObject());
        }
        return out;
    }

    // Runs the event loop until nothing is queued and no request is on its way.
    void settle()
    {
        auto *network = client.findChild<QNetworkAccessManager *>();
        int quiet = 0;
        spinUntil([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            bool busy = false;
            for (QNetworkReply *reply : network->findChildren<QNetworkReply *>())
                busy = busy || !reply->isFinished();
            quiet = busy ? 0 : quiet + 1;
            return quiet >= 5;
        });
    }

    QList<QUuid> participantIds() const
    {
        QList<QUuid> ids;
        for (const GroupParticipant &p : service.groupParticipants())
            ids.append(p.userId);
        return ids;
    }
};

} // namespace tamlo::test
