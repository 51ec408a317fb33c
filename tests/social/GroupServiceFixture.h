#pragma once

#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeClock.h"
#include "FakeSocialAccount.h"
#include "GroupBackend.h"
#include "ManualScheduler.h"
#include "NetworkSettle.h"
#include "SocialBackend.h"
#include "SocialFixture.h"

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
class GroupServiceTest : public SocialFixture
{
public:
    NotificationCenter center;
    GroupBackend groups = installGroupBackend(backend, social);
    GroupSessionService service{{account, clock, scheduler, center}};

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
    void settle() { settleNetwork(client); }

    QList<QUuid> participantIds() const
    {
        QList<QUuid> ids;
        for (const GroupParticipant &p : service.groupParticipants())
            ids.append(p.userId);
        return ids;
    }
};

} // namespace tamlo::test
