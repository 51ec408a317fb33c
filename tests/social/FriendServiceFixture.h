#pragma once

#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeClock.h"
#include "FakeSocialAccount.h"
#include "ManualScheduler.h"
#include "QtText.h"
#include "SocialBackend.h"
#include "SocialFixture.h"

#include "backend/BackendClient.h"
#include "backend/BackendSession.h"
#include "platform/Uuid.h"
#include "social/FriendService.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tamlo::test {

// Counts the change signals of the friend service's published properties while it lives.
struct PublishedCounts
{
    explicit PublishedCounts(FriendService &service)
    {
        const auto count = [this, &service](int &counter, auto signal) {
            QObject::connect(&service, signal, &context, [&counter] { ++counter; });
        };
        count(friends, &FriendService::friendsChanged);
        count(pendingRequests, &FriendService::pendingRequestsChanged);
        count(myFriendCode, &FriendService::myFriendCodeChanged);
        count(myBuildingStatus, &FriendService::myBuildingStatusChanged);
        count(shareLocation, &FriendService::shareLocationChanged);
        count(isLoading, &FriendService::isLoadingChanged);
        count(errorMessage, &FriendService::errorMessageChanged);
    }

    QObject context;

    int total() const
    {
        return friends + pendingRequests + myFriendCode + myBuildingStatus + shareLocation + isLoading + errorMessage;
    }

    int friends = 0;
    int pendingRequests = 0;
    int myFriendCode = 0;
    int myBuildingStatus = 0;
    int shareLocation = 0;
    int isLoading = 0;
    int errorMessage = 0;
};

// The friend service against the social backend double, Jane signed in. Jane is
// friends with Omar and has a pending request from Lena; Theo is a stranger.
class FriendServiceTest : public SocialFixture
{
public: // case tables outside the fixture prepare the backend through it
    FriendService service{account, scheduler};
    QUuid lenasRequest;

protected:
    void TearDown() override
    {
        // The service never names anyone but the signed-in person.
        EXPECT_TRUE(social.refusals().isEmpty()) << social.refusals().join(u'\n').toStdString();
    }

public:
    FriendServiceTest()
    {
        social.addProfile(jane.id, QStringLiteral("Jane"), QStringLiteral("jane2345"), QStringLiteral("a sailing app"),
                          true);
        social.addProfile(omar.id, QStringLiteral("Omar"), QStringLiteral("omar2345"), QStringLiteral("a compiler"));
        social.addProfile(lena.id, QStringLiteral("Lena"), QStringLiteral("lena2345"));
        social.addProfile(theo.id, QStringLiteral("Theo"), QStringLiteral("theo2345"));
        social.makeFriends(jane.id, omar.id);
        lenasRequest =
            social.addFriendRequest(lena.id, jane.id, at(8, 0), QStringLiteral("pending"), QStringLiteral("hi!"));
        signIn(jane);
    }

    std::optional<SendFriendRequestResponse> send(const QString &code)
    {
        std::optional<std::optional<SendFriendRequestResponse>> reply;
        service.sendRequest(code, [&reply](std::optional<SendFriendRequestResponse> r) { reply = std::move(r); });
        EXPECT_TRUE(spinUntil([&reply] { return reply.has_value(); })) << "sendRequest never finished";
        return reply.value_or(std::nullopt);
    }

    // Saves a building status and waits; whether the backend took it.
    std::optional<bool> saveBuildingStatus(const std::optional<QString> &status)
    {
        std::optional<bool> saved;
        service.updateBuildingStatus(status, [&saved](bool s) { saved = s; });
        EXPECT_TRUE(spinUntil([&saved] { return saved.has_value(); })) << "updateBuildingStatus never finished";
        return saved;
    }

    void loadAll()
    {
        run([this](FriendService::Done done) { service.loadAll(std::move(done)); });
    }

    // What the service asked of the backend: "GET friendships", "POST rpc/send_friend_request", ...
    QStringList calls() const
    {
        QStringList out;
        for (const HttpRequest &r : backend.requests()) {
            if (r.path.startsWith("/rest/v1/"))
                out.append(QString::fromLatin1(r.method + ' ' + r.path.mid(9)));
        }
        return out;
    }

    QStringList friendNames() const
    {
        QStringList names;
        for (const FriendProfile &p : service.friends())
            names.append(p.displayName);
        return names;
    }

    QList<QUuid> requestSenders() const
    {
        QList<QUuid> ids;
        for (const FriendRequest &r : service.pendingRequests())
            ids.append(r.senderId);
        return ids;
    }
};

} // namespace tamlo::test
