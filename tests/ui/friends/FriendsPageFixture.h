#pragma once

#include "ActivityBackend.h"
#include "FakeClipboard.h"
#include "GroupBackend.h"
#include "NetworkSettle.h"
#include "social/SocialFixture.h"

#include "platform/NotificationCenter.h"
#include "social/FriendService.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "ui/friends/FriendsPageViewModel.h"

#include <QJsonObject>

#include <memory>

namespace tamlo::test {

// The Friends page's view model over the real friend, live-activity and group
// services against the backend double, Jane signed in. Jane ("jane2345", building
// "a sailing app", sharing her place) is friends with Omar; Lena ("lena2345") has
// sent her a request; Theo ("theo2345") is a stranger.
class FriendsPageFixture : public SocialFixture
{
public:
    NotificationCenter center;
    GroupBackend groups = [this] {
        installActivityBackend(backend);
        return installGroupBackend(backend, social);
    }();
    FriendService friendService{account, scheduler};
    RealtimeActivityService activityService{{account, clock, scheduler, center}};
    GroupSessionService groupService{{account, clock, scheduler, center}};
    FakeClipboard clipboard;
    QUuid lenasRequest;
    std::unique_ptr<FriendsPageViewModel> page;

    FriendsPageFixture()
    {
        social.addProfile(jane.id, QStringLiteral("Jane"), QStringLiteral("jane2345"), QStringLiteral("a sailing app"),
                          true);
        social.addProfile(omar.id, QStringLiteral("Omar"), QStringLiteral("omar2345"), QStringLiteral("a compiler"));
        social.addProfile(lena.id, QStringLiteral("Lena"), QStringLiteral("lena2345"));
        social.addProfile(theo.id, QStringLiteral("Theo"), QStringLiteral("theo2345"));
        social.makeFriends(jane.id, omar.id);
        lenasRequest = social.addFriendRequest(lena.id, jane.id, at(8, 0));
        signIn(jane);
        activityService.setFriendService(&friendService);
        page = makePage();
    }

    std::unique_ptr<FriendsPageViewModel> makePage()
    {
        return std::make_unique<FriendsPageViewModel>(FriendsPageViewModel::Services{
            friendService, &groupService, &activityService, nullptr, &account, clipboard, clock, scheduler});
    }

    // Shows the page and waits until its loading has finished.
    void appear()
    {
        page->appear();
        ASSERT_TRUE(spinUntil([this] { return page->hasLoaded(); })) << "the page never finished loading";
    }

    // Runs the event loop until nothing is queued and no request is on its way.
    void drain() { settleNetwork(client); }

    // Sends the typed code with the Add button's action and waits for the answer.
    void addFriend(const QString &typed)
    {
        page->setFriendCodeInput(typed);
        const qsizetype before = backend.requests().size();
        page->addFriend();
        drain();
        ASSERT_GE(backend.requests().size(), before);
    }

    QList<QJsonObject> sendCalls()
    {
        QList<QJsonObject> out;
        for (const HttpRequest &r : backend.http().requestsTo("POST", "/rest/v1/rpc/send_friend_request"))
            out.append(r.json().toObject());
        return out;
    }

    // A friend's live status as the backend holds it, written secondsAgo before now.
    void putActivity(const QUuid &user, const QString &status, double secondsAgo, qint64 elapsed = 600)
    {
        backend.removeRows(QStringLiteral("user_activity"), [&](const QJsonObject &row) {
            return parseUuid(row.value(QStringLiteral("user_id")).toString()) == user;
        });
        backend.putRows(
            QStringLiteral("user_activity"),
            {QJsonObject{{QStringLiteral("user_id"), uuidStringLower(user)},
                         {QStringLiteral("status"), status},
                         {QStringLiteral("current_app"), QStringLiteral("Xcode")},
                         {QStringLiteral("current_category"), QStringLiteral("Coding")},
                         {QStringLiteral("elapsed_seconds"), elapsed},
                         {QStringLiteral("focus_level"), 2},
                         {QStringLiteral("group_session_id"), QJsonValue::Null},
                         {QStringLiteral("updated_at"), backendTimestampText(addSeconds(clock.now(), -secondsAgo))}}});
    }

    // A feed event by actor; gives its id.
    QUuid putFeedItem(const QUuid &actor)
    {
        const QUuid id = newUuid();
        backend.putRows(QStringLiteral("activity_feed"),
                        {QJsonObject{{QStringLiteral("id"), uuidStringLower(id)},
                                     {QStringLiteral("actor_user_id"), uuidStringLower(actor)},
                                     {QStringLiteral("event_type"), QStringLiteral("session_completed")},
                                     {QStringLiteral("payload"), QJsonObject{}},
                                     {QStringLiteral("created_at"), backendTimestampText(clock.now())}}});
        return id;
    }

    static HttpResponse serverError() { return HttpResponse::empty(503); }

protected:
    void TearDown() override
    {
        // The page never makes the services name anyone but the signed-in person.
        EXPECT_TRUE(social.refusals().isEmpty()) << social.refusals().join(u'\n').toStdString();
        EXPECT_TRUE(groups.refusals().isEmpty()) << groups.refusals().join(u'\n').toStdString();
    }
};

} // namespace tamlo::test
